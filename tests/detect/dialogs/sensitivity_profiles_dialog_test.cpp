/*
 * Checks the profiles dialog by driving its numbered controls the way a user would. The fixture
 * puts the built-in profiles ahead of any user profiles and opens the dialog on a profile file in
 * a temporary directory. Each test then selects entries, edits fields and clicks buttons. Results
 * are read back in three ways: from the widgets, from the dialog's Profiles(), and, after OK, from
 * the file through ReadProfileFile. Messages the dialog shows are checked through
 * presenter_.shown, and the text table can be seeded to check translated captions and message
 * templates.
 */
#include "detect/dialogs/sensitivity_profiles_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_controls.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

using test::Control;

// Sets only the name, learning and noiseThreshold, so every other parameter keeps the
// SensitivityProfile defaults.
SensitivityProfile UserProfile(const std::string& name, int learning, double noiseThreshold) {
  SensitivityProfile p;
  p.name = name;
  p.learning = learning;
  p.noiseThreshold = noiseThreshold;
  return p;
}

class SensitivityProfilesDialogTest : public ::testing::Test {
 protected:
  // The built-ins always come first, so with the five built-ins the tests expect, the first user
  // profile sits at combo index 5. The dialog is shown because isVisible only reports true for
  // widgets of a shown window.
  std::unique_ptr<CSensitivityProfilesDialog> Open(std::vector<SensitivityProfile> users = {}) {
    std::vector<SensitivityProfile> list = BuiltInProfiles();
    for (auto& p : users) list.push_back(std::move(p));
    auto dialog = std::make_unique<CSensitivityProfilesDialog>(std::move(list), ProfilePath(), table_.get());
    dialog->show();
    return dialog;
  }
  // The file the dialog writes its user profiles to; the tests check it only after OK or Cancel.
  std::string ProfilePath() const { return dir_.File("custom_CAM1.mdp"); }
  // Returns whatever ReadProfileFile placed in the list; the tests compare it against the profiles
  // they stored.
  std::vector<SensitivityProfile> FileProfiles() const {
    std::vector<SensitivityProfile> read;
    ReadProfileFile(ProfilePath(), read);
    return read;
  }
  static QString Text(const QWidget& dialog, int id) { return Control<QLineEdit>(dialog, id)->text(); }
  static void SetText(const QWidget& dialog, int id, const QString& text) {
    Control<QLineEdit>(dialog, id)->setText(text);
  }
  // The ASSERT ends only this helper, but it still fails the test and reports which id had no
  // button.
  static void Click(const QWidget& dialog, int id) {
    QPushButton* button = Control<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  static QComboBox* Combo(const QWidget& dialog) { return Control<QComboBox>(dialog, 1040); }

  // Declared before table_ because members are initialised in declaration order, and table_ takes
  // its file path from dir_.
  test::CTempDir dir_;
  std::unique_ptr<CTextTable> table_ = std::make_unique<CTextTable>(dir_.File("titles.txt"));
  test::CRecordingPresenter presenter_;
};

// The eleven parameter fields, which become enabled or disabled together according to whether the
// selected profile is built in.
constexpr int kValueFields[] = {1063, 1046, 1055, 1057, 1045, 1053, 1047, 1064, 1061, 1049, 1067};

TEST_F(SensitivityProfilesDialogTest, OpensCollapsedOnTheFirstBuiltInProfileReadOnly) {
  auto dialog = Open({UserProfile("Garage", 40, 7.5)});
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Motion Sensitivity Profiles"));
  QComboBox* combo = Combo(*dialog);
  // Five built-ins plus the one user profile "Garage".
  ASSERT_EQ(combo->count(), 6);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("level 1 (Extrem lighting cond)"));
  EXPECT_EQ(combo->itemText(5), QStringLiteral("Garage"));

  QLineEdit* name = Control<QLineEdit>(*dialog, 1141);
  EXPECT_FALSE(name->isVisible());
  EXPECT_TRUE(combo->isVisible());
  EXPECT_EQ(name->text(), QStringLiteral("level 1 (Extrem lighting cond)"));
  // These are the first built-in's values; the name field holds the profile name even while it is
  // hidden.
  EXPECT_EQ(Text(*dialog, 1063), QStringLiteral("26"));
  EXPECT_EQ(Text(*dialog, 1057), QStringLiteral("6"));
  EXPECT_EQ(Text(*dialog, 1046), QStringLiteral("7"));
  EXPECT_EQ(Text(*dialog, 1061), QStringLiteral("200"));
  // A built-in profile is read-only, so its fields, the Store button (1143) and the delete button
  // (1013) are all disabled.
  for (int id : kValueFields) EXPECT_FALSE(Control<QLineEdit>(*dialog, id)->isEnabled()) << id;
  EXPECT_FALSE(name->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(*dialog, 1143)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(*dialog, 1013)->isEnabled());

  // The collapsed height is the baseline for checking that 1079 enlarges the dialog.
  const int collapsedHeight = dialog->sizeHint().height();
  Click(*dialog, 1079);
  EXPECT_TRUE(dialog->IsExpanded());
  EXPECT_TRUE(name->isVisible());
  EXPECT_EQ(Control<QPushButton>(*dialog, 1079)->text(), QStringLiteral("Settings <<"));
  EXPECT_GT(dialog->sizeHint().height(), collapsedHeight);
  Click(*dialog, 1079);
  EXPECT_FALSE(name->isVisible());
  EXPECT_EQ(Control<QPushButton>(*dialog, 1079)->text(), QStringLiteral("Settings >>"));
}

TEST_F(SensitivityProfilesDialogTest, SelectingAUserProfileShowsItsValuesForEditing) {
  auto dialog = Open({UserProfile("Garage", 40, 7.25)});
  // Index 5 is "Garage", the user profile, so its values become editable.
  Combo(*dialog)->setCurrentIndex(5);
  EXPECT_EQ(Text(*dialog, 1141), QStringLiteral("Garage"));
  EXPECT_EQ(Text(*dialog, 1049), QStringLiteral("40"));
  // noiseThreshold 7.25 is shown without trailing zeros, and learning appears in field 1049.
  EXPECT_EQ(Text(*dialog, 1063), QStringLiteral("7.25"));
  for (int id : kValueFields) EXPECT_TRUE(Control<QLineEdit>(*dialog, id)->isEnabled()) << id;
  EXPECT_TRUE(Control<QPushButton>(*dialog, 1143)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(*dialog, 1013)->isEnabled());

  // Switching back to a built-in loads its values and disables the fields again.
  Combo(*dialog)->setCurrentIndex(3);
  EXPECT_EQ(Text(*dialog, 1049), QStringLiteral("12"));
  EXPECT_FALSE(Control<QLineEdit>(*dialog, 1049)->isEnabled());
}

TEST_F(SensitivityProfilesDialogTest, NewProfileCopiesTheLastLoadedValuesNotUnstoredEdits) {
  auto dialog = Open();
  Combo(*dialog)->setCurrentIndex(4);  // "level 5 (Dark)"
  // Button 1007 appends a new user profile, copies the parameters of the currently loaded profile
  // ("level 5 (Dark)", learning 25) and selects it.
  Click(*dialog, 1007);
  ASSERT_EQ(Combo(*dialog)->count(), 6);
  EXPECT_EQ(Combo(*dialog)->currentIndex(), 5);
  EXPECT_EQ(Combo(*dialog)->itemText(5), QStringLiteral("User defined (2)"));
  EXPECT_EQ(Text(*dialog, 1049), QStringLiteral("25"));
  EXPECT_TRUE(Control<QLineEdit>(*dialog, 1049)->isEnabled());

  // Field edits reach the profile only through Store, so the next copy must ignore this 77.
  SetText(*dialog, 1049, QStringLiteral("77"));  // not stored
  Click(*dialog, 1007);
  EXPECT_EQ(Combo(*dialog)->itemText(6), QStringLiteral("User defined (3)"));
  EXPECT_EQ(Text(*dialog, 1049), QStringLiteral("25"));
  const auto& profiles = dialog->Profiles();
  ASSERT_EQ(profiles.size(), 7u);
  EXPECT_FALSE(profiles[6].builtIn);
  // The copy is a user profile with exactly the built-in's parameters.
  EXPECT_TRUE(profiles[6].SameParameters(BuiltInProfiles()[4]));
}

TEST_F(SensitivityProfilesDialogTest, StoreRenamesAndOkWritesOnlyStoredUserProfiles) {
  auto dialog = Open({UserProfile("Garage", 40, 7.5), UserProfile("Yard", 3, 12)});
  Combo(*dialog)->setCurrentIndex(5);
  SetText(*dialog, 1141, QStringLiteral("Garage at night"));
  SetText(*dialog, 1049, QStringLiteral("55"));
  SetText(*dialog, 1057, QStringLiteral("0.5"));
  // Store takes the name and values from the fields and renames the combo entry to match.
  Click(*dialog, 1143);
  EXPECT_EQ(Combo(*dialog)->itemText(5), QStringLiteral("Garage at night"));

  Combo(*dialog)->setCurrentIndex(6);
  // Selecting Yard and editing without Store leaves Yard at learning 3 in the written file.
  SetText(*dialog, 1049, QStringLiteral("99"));  // edited but never stored
  Click(*dialog, 1);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // OK with valid fields shows no message.
  EXPECT_TRUE(presenter_.shown.empty());

  const auto written = FileProfiles();
  // Only user profiles are written, in list order; the built-ins never reach the file.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].name, "Garage at night");
  EXPECT_EQ(written[0].learning, 55);
  EXPECT_DOUBLE_EQ(written[0].lightInvariance, 0.5);
  // The fields that were not edited keep the loaded values.
  EXPECT_DOUBLE_EQ(written[0].noiseThreshold, 7.5);
  EXPECT_EQ(written[1].name, "Yard");
  EXPECT_EQ(written[1].learning, 3);
}

TEST_F(SensitivityProfilesDialogTest, CancelWritesNothing) {
  auto dialog = Open({UserProfile("Garage", 40, 7.5)});
  // The added profile is discarded together with the dialog.
  Click(*dialog, 1007);
  Click(*dialog, 2);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // Cancel must not create the file at all, not even an empty one.
  EXPECT_EQ(test::ReadTextFile(ProfilePath()), "");
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
}

TEST_F(SensitivityProfilesDialogTest, ValuesOutsideTheirRangesAreRefusedWithAMessage) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // Integer fields refuse fractions such as "2.5", number fields refuse text, "nan" and negatives,
  // and a name made only of spaces is refused.
  const Case cases[] = {
      {1045, "0", "Please enter an integer between 1 and 1000."},
      {1047, "101", "Please enter an integer between 0 and 100."},
      {1053, "100001", "Please enter an integer between 1 and 100000."},
      {1067, "1001", "Please enter an integer between 0 and 1000."},
      {1061, "2.5", "Please enter an integer between 0 and 10000."},
      {1063, "-1", "Please enter a number between 0 and 10000."},
      {1057, "abc", "Please enter a number between 0 and 10000."},
      {1055, "nan", "Please enter a number between 0 and 10000."},
      {1141, "  ", "Please enter a name for the profile."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Each case gets a fresh dialog, so an earlier refusal cannot affect the next case.
    auto dialog = Open({UserProfile("Garage", 40, 7.5)});
    Combo(*dialog)->setCurrentIndex(5);
    // Expanding makes the name field visible, so it too can take focus when it is the refused
    // field.
    Click(*dialog, 1079);
    SetText(*dialog, c.id, QString::fromUtf8(c.text));
    presenter_.shown.clear();
    Click(*dialog, 1143);
    // Exactly one message per refused Store, naming the range of the failing field.
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0], c.message);
    // The whole Store is refused: no rename, and learning stays 40 even though the bad value was
    // in another field.
    EXPECT_EQ(Combo(*dialog)->itemText(5), QStringLiteral("Garage"));
    // Focus moves to the field that failed, so the user can correct it directly.
    EXPECT_EQ(dialog->focusWidget(), Control<QLineEdit>(*dialog, c.id));
    EXPECT_EQ(dialog->Profiles()[5].learning, 40);

    Click(*dialog, 1);  // OK validates as well and keeps the dialog open
    // The second message comes from OK running the same check.
    EXPECT_EQ(presenter_.shown.size(), 2u);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
  }
}

// Every range is inclusive, so each limit itself must be stored and written.
TEST_F(SensitivityProfilesDialogTest, RangeLimitsThemselvesAreAccepted) {
  auto dialog = Open({UserProfile("Garage", 40, 7.5)});
  Combo(*dialog)->setCurrentIndex(5);
  SetText(*dialog, 1045, QStringLiteral("1000"));
  SetText(*dialog, 1053, QStringLiteral("1"));
  SetText(*dialog, 1063, QStringLiteral("10000"));
  SetText(*dialog, 1057, QStringLiteral("0"));
  Click(*dialog, 1143);
  // OK right after Store shows no message, which means the limits passed both checks.
  Click(*dialog, 1);
  EXPECT_TRUE(presenter_.shown.empty());
  const auto written = FileProfiles();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].blockSize, 1000);
  EXPECT_EQ(written[0].minimalSize, 1);
  EXPECT_DOUBLE_EQ(written[0].noiseThreshold, 10000);
}

TEST_F(SensitivityProfilesDialogTest, DeleteSelectsTheEntryBeforeIt) {
  auto dialog = Open({UserProfile("Garage", 40, 7.5), UserProfile("Yard", 3, 12)});
  Combo(*dialog)->setCurrentIndex(6);
  // Deleting the last user profile selects the entry before it, Garage at index 5.
  Click(*dialog, 1013);
  EXPECT_EQ(Combo(*dialog)->count(), 6);
  EXPECT_EQ(Combo(*dialog)->currentIndex(), 5);
  EXPECT_EQ(Text(*dialog, 1141), QStringLiteral("Garage"));

  // After the remaining user profile is deleted, the entry before it is the last built-in, so the
  // fields become read-only and delete is disabled.
  Click(*dialog, 1013);  // the only user profile: the last built-in follows, read-only
  EXPECT_EQ(Combo(*dialog)->currentIndex(), 4);
  EXPECT_EQ(Text(*dialog, 1141), QStringLiteral("level 5 (Dark)"));
  EXPECT_FALSE(Control<QPushButton>(*dialog, 1013)->isEnabled());
  // Clicking a disabled button does nothing, so the built-in stays and the count remains 5.
  Click(*dialog, 1013);
  EXPECT_EQ(Combo(*dialog)->count(), 5);

  Click(*dialog, 1);
  // OK writes the file even when no user profiles remain, and it then reads back as an empty list.
  EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
  EXPECT_TRUE(FileProfiles().empty());
}

TEST_F(SensitivityProfilesDialogTest, AppliesTheTextTableIncludingControlsABuiltInDisables) {
  // Keys take the form "section-English text". The %d in the profile name and the two %s in the
  // message are filled in by the dialog after translation.
  table_ = test::SeededTextTable(dir_.File("titles.txt"),
                                 {{"Dialog-Motion Sensitivity Profiles", "Empfindlichkeitsprofile"},
                                  {"Motion Sensitivity Profiles-Store", "Speichern"},
                                  {"Motion Sensitivity Profiles-Block size:", "Blockgröße:"},
                                  {"Motion Sensitivity Settings-Settings <<", "Einstellungen <<"},
                                  {"Motion Sensitivity Settings-User defined (%d)", "Eigenes Profil %d"},
                                  {"Message-Please enter an integer between %s and %s.", "Zwischen %s und %s!"}});
  auto dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Empfindlichkeitsprofile"));
  EXPECT_EQ(Control<QPushButton>(*dialog, 1143)->text(), QStringLiteral("Speichern"));
  bool labelFound = false;
  // The label has no control id, so the test searches every QLabel for the translated text.
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    labelFound = labelFound || label->text() == QStringLiteral("Blockgröße:");
  }
  EXPECT_TRUE(labelFound);
  Click(*dialog, 1079);
  // The caption of the expand button is translated in its expanded state too.
  EXPECT_EQ(Control<QPushButton>(*dialog, 1079)->text(), QStringLiteral("Einstellungen <<"));
  Click(*dialog, 1007);
  EXPECT_EQ(Combo(*dialog)->itemText(5), QStringLiteral("Eigenes Profil 2"));
  SetText(*dialog, 1045, QStringLiteral("0"));
  Click(*dialog, 1143);
  ASSERT_EQ(presenter_.shown.size(), 1u);
  // The refused block size fills the template with its limits 1 and 1000.
  EXPECT_EQ(presenter_.shown[0], "Zwischen 1 und 1000!");
}

}  // namespace
}  // namespace korvan
