#include "capture/device_selector.h"

#include <string>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "capture/capture_ui.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Capture";
// Seconds the "cannot open" message stays up unless confirmed.
constexpr int kOpenErrorSeconds = 10;

// The stored choice of device; -1 as the type marks a camera never set up.
struct StoredChoice {
  int type = -1;
  int selected = -1;
};

constexpr SettingsField<StoredChoice> kChoiceFields[] = {
    NumberField<&StoredChoice::selected>("SelectedDevice"),
    NumberField<&StoredChoice::type>("DeviceType"),
};

}  // namespace

CDeviceSelector::CDeviceSelector(std::span<const DeviceKind> kinds) : kinds_(kinds) {}

CDeviceSelector::~CDeviceSelector() = default;

bool CDeviceSelector::LoadAndOpen(ICaptureUi* parent) {
  type_ = -1;
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  StoredChoice choice{type_, selected_};
  LoadFields<StoredChoice>(snapshot, kChoiceFields, choice);
  type_ = choice.type;
  selected_ = choice.selected;

  if (type_ == -1) {  // first start of this camera
    ChooseDevice(parent);
    Destroy();
  }
  if (type_ == -1) type_ = kDeviceTypeNone;  // the selection was cancelled
  Create(type_);
  if (device_) device_->Load();
  OpenDevice(parent);
  return true;
}

std::vector<DeviceListItem> CDeviceSelector::BuildDeviceList() const {
  std::vector<DeviceListItem> list;
  for (const DeviceKind& kind : kinds_) {
    // Enumeration does not depend on a device's state: a temporary object lists its kind.
    if (auto lister = kind.create()) lister->Enumerate(list);
  }
  return list;
}

int CDeviceSelector::CurrentIndex(const std::vector<DeviceListItem>& list) const {
  const auto count = static_cast<int>(list.size());
  // The stored index is a position in a list rebuilt at every start, so it is trusted only
  // while it still names the kind in use.
  if (selected_ >= 0 && selected_ < count &&
      (type_ == -1 || list[static_cast<std::size_t>(selected_)].type == type_)) {
    return selected_;
  }
  for (int i = 0; i < count; ++i) {
    if (list[static_cast<std::size_t>(i)].type == type_) return i;
  }
  return kNoDeviceSelected;
}

bool CDeviceSelector::ChooseDevice(ICaptureUi* parent) {
  if (parent == nullptr) return false;
  const std::vector<DeviceListItem> list = BuildDeviceList();
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const DeviceListItem& item : list) names.push_back(item.name);

  const int current = CurrentIndex(list);
  int index = parent->SelectDevice(names, current);
  if (index == kSelectionCancelled) return false;
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) index = kNoDeviceSelected;

  if (index != kNoDeviceSelected && index == current && device_ != nullptr) {
    // The device in use was confirmed: its settings stay (the list item carries only the
    // kind's defaults) and so does the open device.
    selected_ = index;
    SaveSelection();
    if (!device_->IsReady()) OpenDevice(parent);
    return true;
  }

  selected_ = index;
  Destroy();
  type_ = index == kNoDeviceSelected ? kDeviceTypeNone : list[static_cast<std::size_t>(index)].type;
  Create(type_);
  if (device_ && type_ != kDeviceTypeNone) {
    device_->SetDeviceInfo(list[static_cast<std::size_t>(index)].data);
  }
  SaveSelection();
  OpenDevice(parent);
  return true;
}

bool CDeviceSelector::ChooseAndSetUpDevice(ICaptureUi* parent) {
  if (!ChooseDevice(parent)) return false;
  if (HasSourceDialog()) SourceDialog(parent);
  if (HasFormatDialog()) FormatDialog(parent);
  // The main window sizes its pictures from the device right after this.
  RefreshFormat(parent);
  return true;
}

void CDeviceSelector::Create(int type) { device_ = CreateCaptureDevice(kinds_, type); }

void CDeviceSelector::Destroy() { device_.reset(); }

bool CDeviceSelector::SaveSelection() {
  const StoredChoice choice{type_, selected_};
  bool ok = WriteSettingsSection(App().appTitle, kSection, SaveFields<StoredChoice>(kChoiceFields, choice)) ==
            kSettingsOk;
  if (device_) ok = device_->Save() && ok;
  return ok;
}

void CDeviceSelector::OpenDevice(ICaptureUi* parent) {
  if (device_ && device_->Open(parent)) return;
  ShowCaptureDeviceError(parent, Problem().Line());
}

void ShowCaptureDeviceError(ICaptureUi* parent, const std::string& problem) {
  std::string text = Translate("There was an error while initializing capture device.", "Global");
  if (!problem.empty()) text += "\n" + problem;
  const std::string caption = Translate("Warning", "Global");
  if (parent != nullptr) {
    parent->ShowTimedMessage(text, caption, kOpenErrorSeconds);
  } else {
    ShowMessage(text, kMbOk | kMbIconWarning, false);
  }
}

int CDeviceSelector::GetWidth() const { return device_ ? device_->GetWidth() : 0; }
int CDeviceSelector::GetHeight() const { return device_ ? device_->GetHeight() : 0; }
bool CDeviceSelector::IsReady() const { return device_ && device_->IsReady(); }
bool CDeviceSelector::MayComeLater() const { return device_ && device_->MayComeLater(); }

CaptureProblem CDeviceSelector::Problem() const {
  return device_ ? device_->Problem() : CaptureProblem{{}, kNoCameraChosenCause};
}
bool CDeviceSelector::HasSourceDialog() const { return device_ && device_->HasSourceDialog(); }
bool CDeviceSelector::HasFormatDialog() const { return device_ && device_->HasFormatDialog(); }

bool CDeviceSelector::SourceDialog(ICaptureUi* parent) {
  return device_ && device_->SourceDialog(parent);
}

bool CDeviceSelector::FormatDialog(ICaptureUi* parent) {
  return device_ && device_->FormatDialog(parent);
}

bool CDeviceSelector::RefreshFormat(ICaptureUi* parent) {
  return device_ && device_->RefreshFormat(parent);
}

}  // namespace korvan
