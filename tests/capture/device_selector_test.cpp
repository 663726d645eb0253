/*
 * Tests how CDeviceSelector lists the devices of each kind, asks through the scripted interface,
 * stores DeviceType and SelectedDevice in the "Capture" section and builds the device again from
 * that stored choice. Fake kinds write every construction, destruction and call to a shared
 * journal, so tests can check the order in which devices live and die. Other tests use the
 * built-in kinds, above all the file image source, whose own settings travel with the choice. Each
 * test keeps its settings in the private store of CCaptureTestEnv, and DemoFileSourceTest starts
 * from a stored file source as the demo sets it up.
 */
#include "capture/device_selector.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_section.h"
#include "capture/capture_test_env.h"
#include "capture/file_image_device.h"
#include "capture/file_image_settings.h"

namespace korvan {
namespace {

// The general text, and on a line of its own what a station without a camera must do.
constexpr const char* kOpenError =
    "There was an error while initializing capture device.\n"
    "no camera chosen yet: use the Devices button or import Capture settings";

// What the fake devices did, in order.
std::vector<std::string> journal;

// A kind with `kCount` devices whose selection data is the device number.
template <int kType, int kCount>
class CFakeKindDevice final : public CCaptureDevice {
 public:
  // Entries read as the action and the kind, such as "new 5".
  CFakeKindDevice() { Note("new"); }
  ~CFakeKindDevice() override { Note("delete"); }
  // Appends kCount items, each named by kind and number and carrying its number as selection data;
  // kind 10 with a count of zero adds none.
  int Enumerate(std::vector<DeviceListItem>& list) override {
    for (int i = 0; i < kCount; ++i) {
      list.push_back({"kind " + std::to_string(kType) + " #" + std::to_string(i), kType, i});
    }
    Note("enumerate");
    return kCount;
  }
  // Expects an int; std::any_cast throws std::bad_any_cast for any other type.
  void SetDeviceInfo(const std::any& data) override {
    Note("info " + std::to_string(std::any_cast<int>(data)));
  }
  // Ignores the interface and always succeeds, as do Load and Save.
  bool Open(ICaptureUi*) override {
    Note("open");
    ready_ = true;
    return true;
  }
  bool Load() override {
    Note("load");
    return true;
  }
  bool Save() override {
    Note("save");
    return true;
  }

 private:
  // Static and writing to one global, so entries from every kind keep their relative order.
  static void Note(const std::string& what) {
    journal.push_back(what + " " + std::to_string(kType));
  }
};

// The factory that each DeviceKind holds as a function pointer.
template <typename Device>
std::unique_ptr<CCaptureDevice> Make() {
  return std::make_unique<Device>();
}

// Two capture drivers, one pipeline device, none of the third kind.
constexpr std::array kFakeKinds{
    DeviceKind{1, &Make<CFakeKindDevice<1, 2>>},
    DeviceKind{5, &Make<CFakeKindDevice<5, 1>>},
    DeviceKind{10, &Make<CFakeKindDevice<10, 0>>},
};

class DeviceSelectorTest : public ::testing::Test {
 protected:
  // The journal is global, so it must be emptied before each test.
  void SetUp() override { journal.clear(); }

  // Opens the section lazily and keeps key_ open for the rest of the test.
  CSettingsKey& Section() {
    if (!key_.IsOpen()) CreateSettingsSection(key_, App().appTitle, "Capture");
    return key_;
  }
  std::optional<std::uint32_t> Stored(const char* name) {
    std::uint32_t value = 0;
    // A missing value and a failed read both come back as std::nullopt.
    if (Section().QueryDword(name, value) != kSettingsOk) return std::nullopt;
    return value;
  }
  // A failed ASSERT here ends only this helper; the caller goes on.
  void ExpectOpenError() {
    ASSERT_FALSE(ui_.messages.empty());
    EXPECT_EQ(ui_.messages.back().text, kOpenError);
    EXPECT_EQ(ui_.messages.back().caption, "Warning");
    EXPECT_EQ(ui_.messages.back().seconds, 10);
  }

  test::CCaptureTestEnv env_;
  test::CFakeCaptureUi ui_;
  CSettingsKey key_;
};

TEST_F(DeviceSelectorTest, FirstStartAsksStoresAndReopensTheChoice) {
  CDeviceSelector selector(kFakeKinds);
  ui_.selectAnswer = 2;  // the pipeline device
  ASSERT_TRUE(selector.LoadAndOpen(&ui_));

  // Rows run kind by kind in array order; kind 10 adds none.
  EXPECT_EQ(ui_.shownNames, (std::vector<std::string>{"kind 1 #0", "kind 1 #1", "kind 5 #0"}));
  // -1 because nothing was stored yet.
  EXPECT_EQ(ui_.shownCurrent, -1);
  EXPECT_EQ(selector.Type(), 5);
  // Selected() is the list row (2), while the device itself received its own number within the
  // kind, 0.
  EXPECT_EQ(selector.Selected(), 2);
  EXPECT_EQ(Stored("DeviceType"), 5u);
  EXPECT_EQ(Stored("SelectedDevice"), 2u);
  EXPECT_TRUE(selector.IsReady());
  EXPECT_TRUE(ui_.messages.empty());
  const std::vector<std::string> expected{
      "new 1", "enumerate 1", "delete 1", "new 5", "enumerate 5", "delete 5",
      "new 10", "enumerate 10", "delete 10",
      "new 5", "info 0 5", "save 5", "open 5", "delete 5",  // chosen, stored, opened, let go
      "new 5", "load 5", "open 5"};                       // made again from the stored choice
  EXPECT_EQ(journal, expected);
}

TEST_F(DeviceSelectorTest, BuiltInKindsAreListedInOrderAndTheFileSourceIsChosen) {
  // Cameras present on this machine come first; the FTP and file items close the list.
  std::vector<DeviceListItem> list;
  // Builds the same list the selector shows by enumerating each built-in kind in order; each
  // temporary device is destroyed at the end of its statement.
  for (const DeviceKind& kind : BuiltInDeviceKinds()) CreateCaptureDevice(BuiltInDeviceKinds(), kind.type)->Enumerate(list);
  ASSERT_GE(list.size(), 3u);
  CDeviceSelector selector;
  // The last row, the file source.
  ui_.selectAnswer = static_cast<int>(list.size()) - 1;
  ASSERT_TRUE(selector.LoadAndOpen(&ui_));
  ASSERT_EQ(ui_.shownNames.size(), list.size());
  EXPECT_EQ(ui_.shownNames[list.size() - 3], "DS Network camera or pipeline ");
  EXPECT_EQ(ui_.shownNames[list.size() - 2], "FTP Image Capture Version: 1.0.0");
  EXPECT_EQ(ui_.shownNames.back(), "FILE Image Capture Version: 1.0.0");
  EXPECT_EQ(selector.Type(), kDeviceTypeFileImage);
  EXPECT_NE(dynamic_cast<CFileImageDevice*>(selector.Device()), nullptr);
  EXPECT_TRUE(selector.IsReady());
  EXPECT_TRUE(selector.HasSourceDialog());
  EXPECT_TRUE(selector.HasFormatDialog());
  EXPECT_EQ(Stored("DeviceType"), 11u);
  std::string name;
  // 1024 is the largest length read.
  EXPECT_EQ(Section().QueryString("FILEImage", name, 1024), kSettingsOk)
      << "the device's own settings are stored with the choice";
  EXPECT_EQ(name, "image.jpg");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(DeviceSelectorTest, CancelledFirstStartLeavesNoUsableDevice) {
  CDeviceSelector selector;
  // The default answer is kSelectionCancelled.
  ASSERT_TRUE(selector.LoadAndOpen(&ui_));
  EXPECT_EQ(ui_.selectCalls, 1);
  EXPECT_EQ(selector.Type(), kDeviceTypeNone);
  ASSERT_NE(selector.Device(), nullptr);
  EXPECT_FALSE(selector.IsReady());
  // The placeholder device refuses to start and grabs only faults.
  EXPECT_FALSE(selector.Device()->Start(&ui_));
  CCameraFrame frame;
  EXPECT_EQ(selector.Device()->Grab(frame), kGrabFault);
  ASSERT_EQ(ui_.messages.size(), 1u);
  ExpectOpenError();
  EXPECT_FALSE(Stored("DeviceType").has_value()) << "the next start asks again";
}

TEST_F(DeviceSelectorTest, OkWithoutASelectionStoresTheEmptyDevice) {
  CDeviceSelector selector;
  // OK without a pick differs from cancelling: type 0 and an index of 0xFFFFFFFF are stored, so
  // the next start does not ask.
  ui_.selectAnswer = kNoDeviceSelected;
  ASSERT_TRUE(selector.LoadAndOpen(&ui_));
  EXPECT_EQ(selector.Type(), kDeviceTypeNone);
  EXPECT_EQ(Stored("DeviceType"), 0u);
  EXPECT_EQ(Stored("SelectedDevice"), 0xFFFFFFFFu);
  EXPECT_FALSE(selector.IsReady());
  ExpectOpenError();
}

TEST_F(DeviceSelectorTest, StoredKindsThisStationLacksGiveNoDevice) {
  // Kinds missing from the built-in list; each pass uses a fresh interface so the counts start at
  // zero.
  for (const std::uint32_t type : {2u, 99u}) {
    SCOPED_TRACE(type);
    Section().SetDword("DeviceType", type);
    test::CFakeCaptureUi ui;
    CDeviceSelector selector;
    ASSERT_TRUE(selector.LoadAndOpen(&ui));
    EXPECT_EQ(ui.selectCalls, 0);
    EXPECT_EQ(selector.Device(), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kOpenError);
    EXPECT_FALSE(selector.IsReady());
    // Without a device every query gives zero or false instead of failing.
    EXPECT_EQ(selector.GetWidth(), 0);
    EXPECT_EQ(selector.GetHeight(), 0);
    EXPECT_FALSE(selector.HasSourceDialog());
    EXPECT_FALSE(selector.HasFormatDialog());
    EXPECT_FALSE(selector.SourceDialog(&ui));
    EXPECT_FALSE(selector.FormatDialog(&ui));
    EXPECT_FALSE(selector.RefreshFormat(&ui));
  }
}

TEST_F(DeviceSelectorTest, StoredFileSourceComesBackWithItsSettings) {
  Section().SetDword("DeviceType", 11);
  Section().SetDword("SelectedDevice", 0);
  Section().SetDword("FILESizeX", 640);
  Section().SetDword("FILESizeY", 480);
  CDeviceSelector selector;
  ASSERT_TRUE(selector.LoadAndOpen(&ui_));
  EXPECT_EQ(ui_.selectCalls, 0);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(selector.IsReady());
  // The stored FILESize values are read only by RefreshFormat.
  EXPECT_EQ(selector.GetWidth(), 0) << "the size is learned when asked for";
  EXPECT_TRUE(selector.RefreshFormat(&ui_));
  EXPECT_EQ(selector.GetWidth(), 640);
  EXPECT_EQ(selector.GetHeight(), 480);
}

TEST_F(DeviceSelectorTest, ChoosingAnotherDeviceReplacesAndStoresIt) {
  Section().SetDword("DeviceType", 1);
  Section().SetDword("SelectedDevice", 1);
  CDeviceSelector selector(kFakeKinds);
  ASSERT_TRUE(selector.LoadAndOpen(&ui_));
  CCaptureDevice* before = selector.Device();
  journal.clear();

  // The default answer cancels; the dialog still opens on the stored row 1.
  selector.ChooseDevice(&ui_);  // cancelled
  EXPECT_EQ(ui_.shownCurrent, 1);
  EXPECT_EQ(selector.Device(), before);
  EXPECT_EQ(Stored("SelectedDevice"), 1u);

  ui_.selectAnswer = 0;
  selector.ChooseDevice(&ui_);
  EXPECT_EQ(selector.Type(), 1);
  EXPECT_EQ(selector.Selected(), 0);
  EXPECT_EQ(Stored("SelectedDevice"), 0u);
  ASSERT_GE(journal.size(), 5u);
  // The old device is deleted before the new one is made, then it gets its data, is saved and is
  // opened.
  const std::vector<std::string> tail(journal.end() - 5, journal.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"delete 1", "new 1", "info 0 1", "save 1", "open 1"}));
}

TEST_F(DeviceSelectorTest, TheSelectionOpensOnTheDeviceInUse) {
  // Fake kinds: items 0 and 1 are capture drivers, item 2 the pipeline device.
  struct Case {
    const char* what;
    std::optional<std::uint32_t> type;
    std::optional<std::uint32_t> selected;
    int shown;
  };
  // Rows 0 and 1 are kind 1, row 2 is kind 5. A stored index that falls on another kind's row, or
  // past the list, gives way to the first row of the stored kind.
  const Case cases[] = {
      {"stored index of the kind in use", 1u, 1u, 1},
      {"kind stored without an index", 5u, std::nullopt, 2},
      {"index shifted onto another kind", 1u, 2u, 0},
      {"index beyond the list", 5u, 9u, 2},
      {"kind without devices now", 10u, 0u, kNoDeviceSelected},
      {"no device", 0u, 0xFFFFFFFFu, kNoDeviceSelected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The section outlives the loop, so both values are cleared to leave only what this case sets.
    Section().DeleteValue("DeviceType");
    Section().DeleteValue("SelectedDevice");
    if (c.type) Section().SetDword("DeviceType", *c.type);
    if (c.selected) Section().SetDword("SelectedDevice", *c.selected);
    test::CFakeCaptureUi ui;
    CDeviceSelector selector(kFakeKinds);
    ASSERT_TRUE(selector.LoadAndOpen(&ui));
    // Each fresh interface cancels, so ChooseDevice returns false.
    EXPECT_FALSE(selector.ChooseDevice(&ui));
    EXPECT_EQ(ui.selectCalls, 1);
    EXPECT_EQ(ui.shownCurrent, c.shown);
  }
}

// The file source as the demo sets it up: the kind stored with its settings, no list index.
class DemoFileSourceTest : public DeviceSelectorTest {
 protected:
  void SetUp() override {
    DeviceSelectorTest::SetUp();
    demo_.fileName = env_.Files().File("demo.jpg");
    demo_.deleteAfterLoad = false;
    demo_.refreshType = FileRefreshType::kAtTimes;
    demo_.refreshMs = 1500;
    demo_.sizeX = 640;
    demo_.sizeY = 480;
    // Only the kind is stored, with no SelectedDevice, as the demo leaves it.
    Section().SetDword("DeviceType", kDeviceTypeFileImage);
    ASSERT_TRUE(SaveFileImageSettings(demo_));
    ASSERT_TRUE(selector_.LoadAndOpen(&ui_));
    // Makes the 640x480 size known before the tests compare it.
    ASSERT_TRUE(selector_.RefreshFormat(&ui_));
    device_ = selector_.Device();
    ASSERT_NE(dynamic_cast<CFileImageDevice*>(device_), nullptr);
    // The file source closes the list of the built-in kinds.
    std::vector<DeviceListItem> list;
    for (const DeviceKind& kind : BuiltInDeviceKinds()) CreateCaptureDevice(BuiltInDeviceKinds(), kind.type)->Enumerate(list);
    // Computed from the built-in kinds the same way the selector's list is.
    fileRow_ = static_cast<int>(list.size()) - 1;
  }

  FileImageSettings StoredFileSettings() {
    FileImageSettings stored;
    // A name that a load leaving it untouched would show.
    stored.fileName = "unset";
    LoadFileImageSettings(stored);
    return stored;
  }
  const FileImageSettings& DeviceSettings() const {
    // The reference dynamic_cast throws std::bad_cast if the device is not a file source.
    return dynamic_cast<const CFileImageDevice&>(*selector_.Device()).Settings();
  }
  // The open device, its settings and the store are those of the demo.
  void ExpectDemoKept() {
    EXPECT_EQ(selector_.Device(), device_) << "the open device was replaced";
    EXPECT_TRUE(selector_.IsReady());
    EXPECT_EQ(selector_.Type(), kDeviceTypeFileImage);
    EXPECT_EQ(DeviceSettings(), demo_);
    EXPECT_EQ(StoredFileSettings(), demo_);
    EXPECT_EQ(Stored("DeviceType"), 11u);
    EXPECT_EQ(selector_.GetWidth(), 640);
    EXPECT_EQ(selector_.GetHeight(), 480);
  }

  FileImageSettings demo_;
  CDeviceSelector selector_;
  CCaptureDevice* device_ = nullptr;
  int fileRow_ = 0;
};

TEST_F(DemoFileSourceTest, ConfirmingTheSourceInUseKeepsItOpenWithItsSettings) {
  ui_.selectAnswer = fileRow_;
  EXPECT_TRUE(selector_.ChooseDevice(&ui_));
  EXPECT_EQ(ui_.shownCurrent, fileRow_) << "the file source is pre-selected";
  ExpectDemoKept();
  // Confirming the row now stores it, where the demo had stored none.
  EXPECT_EQ(Stored("SelectedDevice"), static_cast<std::uint32_t>(fileRow_));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(DemoFileSourceTest, CancelledSelectionChangesNothingAndAsksNothingMore) {
  EXPECT_FALSE(selector_.ChooseAndSetUpDevice(&ui_));
  ExpectDemoKept();
  EXPECT_FALSE(Stored("SelectedDevice").has_value());
  EXPECT_FALSE(ui_.offeredFile.has_value());
  // -99 is the fake's untouched value, so no resolution dialog opened.
  EXPECT_EQ(ui_.offeredEntry, -99);
}

TEST_F(DemoFileSourceTest, SettingUpTheSourceInUseOffersItsOwnSettings) {
  ui_.selectAnswer = fileRow_;
  // Both settings dialogs closed with "OK" and nothing changed.
  ui_.fileAnswer = demo_;
  ui_.resolutionAnswer = 5;
  // Both dialogs open on the device already in use instead of a new one.
  EXPECT_TRUE(selector_.ChooseAndSetUpDevice(&ui_));
  EXPECT_EQ(ui_.offeredFile, demo_);
  EXPECT_EQ(ui_.offeredEntry, 5) << "640 x 480";
  ExpectDemoKept();

  // Cancelled settings dialogs keep the settings too.
  ui_.fileAnswer.reset();
  ui_.resolutionAnswer.reset();
  EXPECT_TRUE(selector_.ChooseAndSetUpDevice(&ui_));
  ExpectDemoKept();

  // Edits reach the open device and the store.
  FileImageSettings edited = demo_;
  edited.fileName = "incoming/door.jpg";
  edited.refreshMs = 12000;
  ui_.fileAnswer = edited;
  ui_.resolutionAnswer = 3;
  EXPECT_TRUE(selector_.ChooseAndSetUpDevice(&ui_));
  // Resolution entry 3 rewrites the size to 320x240, so the expected settings are changed after
  // the call.
  edited.sizeX = 320;
  edited.sizeY = 240;
  // The same device pointer shows the edits reached the open device without replacing it.
  EXPECT_EQ(selector_.Device(), device_);
  EXPECT_EQ(DeviceSettings(), edited);
  EXPECT_EQ(StoredFileSettings(), edited);
  EXPECT_EQ(selector_.GetWidth(), 320);
}

TEST_F(DeviceSelectorTest, ChoosingTheFileSourceSetsItUpAtOnce) {
  // A one-device fake kind followed by the real file source.
  const std::array kinds{
      DeviceKind{1, &Make<CFakeKindDevice<1, 1>>},
      DeviceKind{kDeviceTypeFileImage, &Make<CFileImageDevice>},
  };
  Section().SetDword("DeviceType", 1);
  Section().SetDword("SelectedDevice", 0);
  CDeviceSelector selector(kinds);
  ASSERT_TRUE(selector.LoadAndOpen(&ui_));

  ui_.selectAnswer = 1;
  FileImageSettings chosen;
  chosen.fileName = "/srv/camera/door.jpg";
  chosen.deleteAfterLoad = false;
  ui_.fileAnswer = chosen;
  ui_.resolutionAnswer = 5;
  EXPECT_TRUE(selector.ChooseAndSetUpDevice(&ui_));
  EXPECT_EQ(ui_.shownCurrent, 0);
  // The fresh device's defaults are offered, and its default entry 3 stands for 320x240.
  EXPECT_EQ(ui_.offeredFile, FileImageSettings{}) << "a new source starts from its defaults";
  EXPECT_EQ(ui_.offeredEntry, 3) << "320 x 240";
  EXPECT_EQ(selector.Type(), kDeviceTypeFileImage);
  EXPECT_TRUE(selector.IsReady());
  EXPECT_EQ(selector.GetWidth(), 640) << "the frame size is known at once";
  EXPECT_EQ(selector.GetHeight(), 480);
  EXPECT_EQ(Stored("DeviceType"), 11u);
  EXPECT_EQ(Stored("SelectedDevice"), 1u);
  FileImageSettings stored;
  ASSERT_TRUE(LoadFileImageSettings(stored));
  // The chosen entry 5 fills in 640x480 before the settings are stored.
  chosen.sizeX = 640;
  chosen.sizeY = 480;
  EXPECT_EQ(stored, chosen);
}

TEST_F(DeviceSelectorTest, UnreachableSettingsGiveNoDevice) {
  const std::string notADirectory = env_.Files().File("store-is-a-file");
  ASSERT_TRUE(test::WriteTextFile(notADirectory, "x"));
  // The settings directory names a plain file, so no store can be opened while the override lives.
  test::CScopedEnv store("KORVAN_SETTINGS_DIR", notADirectory);
  CDeviceSelector selector;
  // The store fails before any list is built, so no device is made and no dialog opens.
  EXPECT_FALSE(selector.LoadAndOpen(&ui_));
  EXPECT_EQ(selector.Device(), nullptr);
  EXPECT_EQ(ui_.selectCalls, 0);
}

}  // namespace
}  // namespace korvan
