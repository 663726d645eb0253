/*
 * Drives the image settings dialog through its named controls, found with test::Control. It checks
 * that the dialog shows an ImageSettings value, reads edits back through EditedSettings and stores
 * them only on OK. The colour and bitmap file choosers are replaced by lambdas, so each test
 * decides what the user picked and sees what the dialog offered. Each test gets its own
 * CStampTestEnv for files and captured messages.
 */
#include "image/dialogs/image_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/dialog_controls.h"
#include "image/dialogs/colour_swatch.h"
#include "image/stamp_test_env.h"

namespace korvan {
namespace {

using test::Control;

// Going through QAbstractButton lets the same check serve check boxes and radio buttons.
bool Checked(const QWidget& dialog, const char* name) {
  return Control<QAbstractButton>(dialog, name)->isChecked();
}

// Every on/off setting and radio group has a value to show. Colours keep red in the low byte, so
// 0x400000 is blue 64.
ImageSettings Unusual() {
  ImageSettings settings;
  settings.stampEnable = true;
  settings.stampTransparent = false;
  settings.dateOrder = DateOrder::kMonthDayYear;
  settings.digitSize = DigitSize::kNormal;
  settings.textColour = 0x0080FF;  // orange: red 255, green 128
  settings.backColour = 0x400000;  // dark blue
  settings.logoFile = "/srv/logo.bmp";
  settings.overlayEnable = true;
  settings.overlayTransparent = true;
  settings.logoColumn = LogoColumn::kCenter;
  settings.logoRow = LogoRow::kBottom;
  return settings;
}

class ImageSettingsDialogTest : public ::testing::Test {
 protected:
  test::CStampTestEnv env_;
};

TEST_F(ImageSettingsDialogTest, ShowsEverySettingUnderItsTexts) {
  CImageSettingsDialog dialog(Unusual());
  EXPECT_EQ(dialog.windowTitle(), "Image Settings");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 660);
  const std::pair<const char*, const char*> texts[] = {
      {"ctl1080", "Enable"},       {"ctl1085", "Transparent"},   {"ctl1081", "dd/mm/yyyy"},
      {"ctl1082", "mm/dd/yyyy"},   {"ctl1088", "Small digits"},  {"ctl1089", "Normal digits"},
      {"ctl1083", "Text color"},   {"ctl1084", "Bk. color"},     {"ctl1086", "Enable"},
      {"ctl1087", "Transparent"},  {"ctl1138", "Left"},          {"ctl1139", "Center"},
      {"ctl1140", "Right"},        {"ctl1141", "Top"},           {"ctl1142", "Center"},
      {"ctl1143", "Bottom"},       {"ctl1", "OK"},               {"ctl2", "Cancel"}};
  // Each button is found by object name and must carry its English text; OK and Cancel are ctl1
  // and ctl2.
  for (const auto& [name, text] : texts) EXPECT_EQ(Control<QAbstractButton>(dialog, name)->text(), text) << name;
  bool hasFileLabel = false;
  // The file label is matched by its text among all labels.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) hasFileLabel = hasFileLabel || label->text() == "BMP file:";
  EXPECT_TRUE(hasFileLabel);

  // Each setting from Unusual must appear on exactly its matching control, and every other button
  // of its group must be off.
  for (const char* on : {"ctl1080", "ctl1082", "ctl1089", "ctl1086", "ctl1087", "ctl1139", "ctl1143"}) {
    EXPECT_TRUE(Checked(dialog, on)) << on;
  }
  for (const char* off : {"ctl1085", "ctl1081", "ctl1088", "ctl1138", "ctl1140", "ctl1141", "ctl1142"}) {
    EXPECT_FALSE(Checked(dialog, off)) << off;
  }
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1027")->text(), "/srv/logo.bmp");
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1027")->maxLength(), 511);
  EXPECT_EQ(Control<CColourSwatch>(dialog, "ctl1091")->Colour(), QColor(255, 128, 0));
  EXPECT_EQ(Control<CColourSwatch>(dialog, "ctl1092")->Colour(), QColor(0, 0, 64));
  EXPECT_EQ(dialog.EditedSettings(), Unusual()) << "nothing edited yet";
}

// Sets one button in each of the date, column and row groups. The digit group starts on small
// digits here and must stay there. EditedSettings then reports each group's checked button.
TEST_F(ImageSettingsDialogTest, EditsComeBackAndTheFourChoicesStayApart) {
  CImageSettingsDialog dialog(ImageSettings{});
  Control<QCheckBox>(dialog, "ctl1080")->setChecked(true);
  Control<QCheckBox>(dialog, "ctl1085")->setChecked(false);
  Control<QRadioButton>(dialog, "ctl1082")->setChecked(true);
  Control<QRadioButton>(dialog, "ctl1138")->setChecked(true);
  Control<QRadioButton>(dialog, "ctl1142")->setChecked(true);
  Control<QLineEdit>(dialog, "ctl1027")->setText("other.bmp");
  // Each choice only switches its own partner off.
  EXPECT_TRUE(Checked(dialog, "ctl1088"));
  EXPECT_FALSE(Checked(dialog, "ctl1081"));

  const ImageSettings edited = dialog.EditedSettings();
  EXPECT_TRUE(edited.stampEnable);
  EXPECT_FALSE(edited.stampTransparent);
  EXPECT_EQ(edited.dateOrder, DateOrder::kMonthDayYear);
  EXPECT_EQ(edited.digitSize, DigitSize::kSmall);
  EXPECT_EQ(edited.logoColumn, LogoColumn::kLeft);
  EXPECT_EQ(edited.logoRow, LogoRow::kCenter);
  EXPECT_EQ(edited.logoFile, "other.bmp");
}

TEST_F(ImageSettingsDialogTest, ColourButtonsAskFromTheCurrentColourAndRepaintTheSwatch) {
  CImageSettingsDialog dialog(Unusual());
  QColor offered;
  QColor answer(10, 20, 30);
  // The picker receives the swatch's current colour, and its answer repaints the swatch and
  // reaches EditedSettings. QColor(10, 20, 30) becomes 0x1E140A, with blue 30 in the high byte and
  // red 10 in the low.
  dialog.SetColourPicker([&](const QColor& current, QWidget*) {
    offered = current;
    return answer;
  });
  Control<QPushButton>(dialog, "ctl1083")->click();
  EXPECT_EQ(offered, QColor(255, 128, 0));
  EXPECT_EQ(Control<CColourSwatch>(dialog, "ctl1091")->Colour(), answer);
  EXPECT_EQ(dialog.EditedSettings().textColour, 0x1E140Au);

  answer = QColor();  // cancelled
  Control<QPushButton>(dialog, "ctl1084")->click();
  EXPECT_EQ(offered, QColor(0, 0, 64));
  // An invalid QColor leaves the stored back colour as it was.
  EXPECT_EQ(dialog.EditedSettings().backColour, 0x400000u);
}

TEST_F(ImageSettingsDialogTest, BrowseChecksTheChosenBitmapAndTakesItsPathAnyway) {
  const std::string good = env_.Files().File("good.bmp");
  const std::string grey = env_.Files().File("grey.bmp");
  // good.bmp uses the writer's defaults and is accepted; grey.bmp, at 8 bits per pixel, is not.
  ASSERT_TRUE(test::WriteBitmapFile(good, {.width = 2, .height = 2}));
  ASSERT_TRUE(test::WriteBitmapFile(grey, {.width = 2, .height = 2, .bitCount = 8}));
  CImageSettingsDialog dialog(Unusual());
  QString answer = QString::fromStdString(grey);
  QString offered;
  dialog.SetFilePicker([&](const QString& current, QWidget*) {
    offered = current;
    return answer;
  });
  auto* browse = Control<QPushButton>(dialog, "ctl1026");
  browse->click();
  // The picker starts from the path already in the field.
  EXPECT_EQ(offered, "/srv/logo.bmp");
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1027")->text().toStdString(), grey);
  // A rejected file still fills the field, and exactly one message says why.
  ASSERT_EQ(env_.messages.shown.size(), 1u);
  EXPECT_EQ(env_.messages.shown[0], "Unsupported file format. Need uncompressed BMP in 24 bits/pixel.");

  answer = QString::fromStdString(good);
  browse->click();
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1027")->text().toStdString(), good);
  // An accepted file adds no message, so the count stays at one.
  EXPECT_EQ(env_.messages.shown.size(), 1u);

  answer.clear();  // cancelled
  browse->click();
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1027")->text().toStdString(), good);
}

// Cancel writes nothing, so LoadImageSettings still returns ImageSettings{}. OK keeps the edits in
// Settings() and writes them, so a reload equals them field for field.
TEST_F(ImageSettingsDialogTest, OkStoresAndWritesCancelDropsTheEdits) {
  CImageSettingsDialog cancelled(ImageSettings{});
  Control<QCheckBox>(cancelled, "ctl1086")->setChecked(true);
  cancelled.show();
  Control<QPushButton>(cancelled, "ctl2")->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
  ImageSettings loaded;
  ASSERT_TRUE(LoadImageSettings(loaded));
  EXPECT_EQ(loaded, ImageSettings{});

  CImageSettingsDialog dialog(ImageSettings{});
  Control<QCheckBox>(dialog, "ctl1086")->setChecked(true);
  Control<QRadioButton>(dialog, "ctl1141")->setChecked(true);
  Control<QRadioButton>(dialog, "ctl1089")->setChecked(true);
  dialog.show();
  Control<QPushButton>(dialog, "ctl1")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Settings().overlayEnable);
  ASSERT_TRUE(LoadImageSettings(loaded));
  EXPECT_EQ(loaded, dialog.Settings());
  EXPECT_TRUE(loaded.overlayEnable);
  EXPECT_EQ(loaded.logoRow, LogoRow::kTop);
  EXPECT_EQ(loaded.digitSize, DigitSize::kNormal);
}

// The window title's key is "Dialog-" plus the title, and each control's key is the English title,
// a dash and the control's text. Load must follow the file write. A control without a record keeps
// its English text.
TEST_F(ImageSettingsDialogTest, AppliesTheTextTable) {
  std::string records = CTextTable::EncodeRecord("Dialog-Image Settings", "Bildeinstellungen") +
                        CTextTable::EncodeRecord("Image Settings-Bk. color", "Hintergrund");
  ASSERT_TRUE(test::WriteTextFile(App().textTable->FilePath(), records));
  App().textTable->Load();
  CImageSettingsDialog dialog(ImageSettings{});
  EXPECT_EQ(dialog.windowTitle(), "Bildeinstellungen");
  EXPECT_EQ(Control<QPushButton>(dialog, "ctl1084")->text(), "Hintergrund");
  EXPECT_EQ(Control<QPushButton>(dialog, "ctl1083")->text(), "Text color");
}

}  // namespace
}  // namespace korvan
