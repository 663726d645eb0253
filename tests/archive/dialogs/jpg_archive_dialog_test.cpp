/*
 * Checks the JPG archive dialog. Its controls show a JpgArchiveSettings value with fixed labels
 * and ranges, and a folder picker passed to the constructor fills the directory. EditedSettings
 * turns the controls back into settings, and Run stores them on OK only. Settings storage points
 * at a temporary directory, and the station is set so that a blank directory resolves to a known
 * default. Texts are checked to pass through a translation table keyed by context and English
 * text.
 */
#include "archive/dialogs/jpg_archive_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include "archive/archive_test_support.h"
#include "common/dialog_controls.h"
#include "common/private_text_table.h"

namespace korvan {
namespace {

using test::Control;

// Compares each child label's whole text, so a label with any extra character does not match.
bool HasLabel(const QWidget& dialog, const QString& text) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

class JpgArchiveDialogTest : public ::testing::Test {
 protected:
  // Values chosen so each control's starting value can be told apart. keepPreAlarm false leaves
  // the time-between box disabled at first.
  static JpgArchiveSettings Sample() {
    JpgArchiveSettings settings;
    settings.dir = "/srv/archive/";
    settings.quality = 55;
    settings.saveRateMs = 750;
    settings.keepPreAlarm = false;
    settings.timeBetweenMs = 250;
    settings.maxImages = 12;
    return settings;
  }

  // KORVAN_SETTINGS_DIR points at a temporary directory for the test's life, so Run's saves and
  // LoadJpgArchiveSettings meet there and start with nothing stored.
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  // Station root /srv/korvan/ and camera 1 are what the blank-directory default
  // /srv/korvan/jpg/CAM1/ is built from.
  test::CScopedStation station_{"/srv/korvan/", 1};
};

TEST_F(JpgArchiveDialogTest, ShowsTheSettingsWithTheirTextsAndRanges) {
  CJpgArchiveDialog dialog(Sample());
  EXPECT_EQ(dialog.windowTitle(), "JPG Archive");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 630);
  for (const char* text : {"Directory for JPG files:", "Quality:", "Saving rate while alarming:",
                           "msec", "Time between images:", "Max number of images:"}) {
    EXPECT_TRUE(HasLabel(dialog, QString::fromLatin1(text))) << text;
  }
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1025")->text(), "/srv/archive/");
  // The directory edit accepts at most 511 characters.
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1025")->maxLength(), 511);
  EXPECT_NE(Control<QPushButton>(dialog, "ctl1024"), nullptr);
  EXPECT_EQ(Control<QCheckBox>(dialog, "ctl1165")->text(), "Save latest images");

  auto* quality = Control<QScrollBar>(dialog, "ctl1100");
  auto* shown = Control<QLineEdit>(dialog, "ctl1063");
  EXPECT_EQ(quality->minimum(), 10);
  EXPECT_EQ(quality->maximum(), 100);
  EXPECT_EQ(quality->singleStep(), 1);
  EXPECT_EQ(quality->pageStep(), 5);
  EXPECT_EQ(quality->value(), 55);
  EXPECT_EQ(shown->text(), "55");
  // The text box follows the scroll bar: 55 plus a single step of 1 gives 56, and a page step of 5
  // down then gives 51.
  quality->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(shown->text(), "56");
  quality->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(shown->text(), "51");

  struct Range {
    const char* name;
    int low;
    int high;
    int value;
  };
  // Each entry gives a spin box name, its minimum and maximum, and the starting value taken from
  // Sample: save rate 750, time between 250 and max images 12.
  for (const Range& r : {Range{"ctl1005", 50, 600000, 750}, Range{"ctl1167", 10, 999999, 250},
                         Range{"ctl1014", 1, 100, 12}}) {
    auto* spin = Control<QSpinBox>(dialog, r.name);
    EXPECT_EQ(spin->minimum(), r.low) << r.name;
    EXPECT_EQ(spin->maximum(), r.high) << r.name;
    EXPECT_EQ(spin->value(), r.value) << r.name;
  }
  // The time-between box is enabled only while "Save latest images" is checked.
  EXPECT_FALSE(Control<QSpinBox>(dialog, "ctl1167")->isEnabled());
  Control<QCheckBox>(dialog, "ctl1165")->setChecked(true);
  EXPECT_TRUE(Control<QSpinBox>(dialog, "ctl1167")->isEnabled());
  EXPECT_TRUE(Control<QSpinBox>(dialog, "ctl1014")->isEnabled());
}

TEST_F(JpgArchiveDialogTest, BrowseAsksWithTheTitleAndEndsTheChoiceWithASlash) {
  QString askedTitle;
  QString askedStart;
  QString answer = QStringLiteral("/media/pictures");
  // The third argument replaces the directory picker; it reports the title and start folder it was
  // given and returns answer.
  CJpgArchiveDialog dialog(Sample(), nullptr,
                           [&](QWidget*, const QString& title, const QString& start) {
                             askedTitle = title;
                             askedStart = start;
                             return answer;
                           });
  auto* dir = Control<QLineEdit>(dialog, "ctl1025");
  Control<QPushButton>(dialog, "ctl1024")->click();
  EXPECT_EQ(askedTitle, "Please select directory for JPG files");
  EXPECT_EQ(askedStart, "/srv/archive/");
  // A slash is appended to the picked folder. A choice already ending in a slash is kept as is,
  // and an empty answer leaves the field unchanged.
  EXPECT_EQ(dir->text(), "/media/pictures/");

  answer = QStringLiteral("/already/");
  Control<QPushButton>(dialog, "ctl1024")->click();
  EXPECT_EQ(dir->text(), "/already/");
  answer.clear();  // the picker was cancelled
  Control<QPushButton>(dialog, "ctl1024")->click();
  EXPECT_EQ(dir->text(), "/already/");
}

TEST_F(JpgArchiveDialogTest, EditsComeBackAndABlankDirectoryMeansTheDefault) {
  CJpgArchiveDialog dialog(Sample());
  // With no edits the settings come back equal to those given, so the round trip through the
  // controls loses nothing.
  EXPECT_EQ(dialog.EditedSettings(), Sample()) << "nothing edited yet";
  Control<QLineEdit>(dialog, "ctl1025")->setText("relative/jpg");
  Control<QScrollBar>(dialog, "ctl1100")->setValue(100);
  Control<QSpinBox>(dialog, "ctl1005")->setValue(50);
  Control<QCheckBox>(dialog, "ctl1165")->setChecked(true);
  Control<QSpinBox>(dialog, "ctl1167")->setValue(10);
  Control<QSpinBox>(dialog, "ctl1014")->setValue(100);
  JpgArchiveSettings edited = dialog.EditedSettings();
  // A relative path stays relative but gains the trailing slash. The other values are range ends
  // (100, 50, 10 and 100) and come back unchanged.
  EXPECT_EQ(edited.dir, "relative/jpg/");
  EXPECT_EQ(edited.quality, 100u);
  EXPECT_EQ(edited.saveRateMs, 50u);
  EXPECT_TRUE(edited.keepPreAlarm);
  EXPECT_EQ(edited.timeBetweenMs, 10u);
  EXPECT_EQ(edited.maxImages, 100u);

  // Blank text, here two spaces, yields the default directory under the station root for camera 1.
  Control<QLineEdit>(dialog, "ctl1025")->setText("  ");
  EXPECT_EQ(dialog.EditedSettings().dir, "/srv/korvan/jpg/CAM1/");
}

// Presses the button `name` of the next modal dialog once the event loop runs it.
void PressInModal(const char* name, std::function<void(QWidget&)> before) {
  // A zero-delay timer fires only once the event loop runs, which is after Run's modal dialog is
  // open, so activeModalWidget finds it. The button is pressed after `before` has edited the
  // dialog.
  QTimer::singleShot(0, [name, before] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    before(*modal);
    Control<QPushButton>(*modal, name)->click();
  });
}

TEST_F(JpgArchiveDialogTest, OkStoresAndSavesCancelDropsTheEdits) {
  JpgArchiveSettings settings = Sample();
  PressInModal("ctl2", [](QWidget& dialog) {
    Control<QSpinBox>(dialog, "ctl1005")->setValue(60000);
  });
  // Cancel returns false and leaves the caller's settings untouched. The stored value equals a
  // default JpgArchiveSettings because nothing was ever saved in the empty settings directory.
  EXPECT_FALSE(CJpgArchiveDialog::Run(settings, nullptr));
  EXPECT_EQ(settings, Sample());
  JpgArchiveSettings stored;
  ASSERT_TRUE(LoadJpgArchiveSettings(stored));
  EXPECT_EQ(stored, JpgArchiveSettings{}) << "nothing written";

  PressInModal("ctl1", [](QWidget& dialog) {
    Control<QSpinBox>(dialog, "ctl1005")->setValue(60000);
    Control<QCheckBox>(dialog, "ctl1165")->setChecked(true);
  });
  // OK returns true, copies the edits into settings and saves them, so a reload matches.
  EXPECT_TRUE(CJpgArchiveDialog::Run(settings, nullptr));
  EXPECT_EQ(settings.saveRateMs, 60000u);
  EXPECT_TRUE(settings.keepPreAlarm);
  ASSERT_TRUE(LoadJpgArchiveSettings(stored));
  EXPECT_EQ(stored, settings);
}

TEST_F(JpgArchiveDialogTest, TextsGoThroughTheTextTable) {
  // Keys join a context and the English text with a hyphen: the title under "Dialog", and the
  // other texts under the title "JPG Archive".
  ASSERT_TRUE(texts_.UseTranslations(
      {{"Dialog-JPG Archive", "JPG-Archiv"},
       {"JPG Archive-Save latest images", "Letzte Bilder speichern"},
       {"JPG Archive-Please select directory for JPG files", "Verzeichnis für JPG-Dateien wählen"}}));
  QString askedTitle;
  CJpgArchiveDialog dialog(Sample(), nullptr, [&](QWidget*, const QString& title, const QString&) {
    askedTitle = title;
    return QString();
  });
  EXPECT_EQ(dialog.windowTitle(), "JPG-Archiv");
  EXPECT_EQ(Control<QCheckBox>(dialog, "ctl1165")->text(), "Letzte Bilder speichern");
  Control<QPushButton>(dialog, "ctl1024")->click();
  EXPECT_EQ(askedTitle, "Verzeichnis für JPG-Dateien wählen");
}

}  // namespace
}  // namespace korvan
