#pragma once
// "Motion Sensitivity Profiles": browse the profile list, and add, edit, store and delete user
// profiles. OK rewrites the camera's profile file with the user profiles; Cancel writes nothing.
#include <QDialog>
#include <string>
#include <vector>

#include "detect/sensitivity_profile.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace korvan {

class CTextTable;

class CSensitivityProfilesDialog : public QDialog {
  Q_OBJECT

 public:
  // `profiles` is the whole list (built-ins first); `textTable` may be null.
  CSensitivityProfilesDialog(std::vector<SensitivityProfile> profiles, std::string profileFilePath,
                             CTextTable* textTable, QWidget* parent = nullptr);

  // The list as edited so far.
  const std::vector<SensitivityProfile>& Profiles() const { return profiles_; }
  bool IsExpanded() const { return expanded_; }

 public Q_SLOTS:
  void accept() override;

 private Q_SLOTS:
  void ToggleSettings();
  void SelectionChanged(int index);
  void NewProfile();
  void DeleteProfile();
  void StoreProfile();

 private:
  // One parameter's edit field: an int or a double member of the profile and its range.
  struct ValueField {
    QLineEdit* edit = nullptr;
    ParameterRange range{};
    int SensitivityProfile::*intMember = nullptr;
    double SensitivityProfile::*realMember = nullptr;
  };

  QWidget* BuildProfilesGroup();
  QWidget* BuildSettingsPanel();
  void AddValueField(QGridLayout* grid, int row, int id, int labelId, const char* label, ParameterRange range,
                     int SensitivityProfile::*intMember, double SensitivityProfile::*realMember);
  void SetUpTabOrder();

  void LoadProfile(int index);
  void ShowValues(const SensitivityProfile& profile);
  // Reads and checks every field (and the name for a user profile); on the first bad one shows
  // the range message, focuses that field and returns false.
  bool ReadFields(SensitivityProfile& profile);
  bool SelectedIsUserProfile() const;
  void Warn(const std::string& format, const std::string& first = {}, const std::string& second = {});
  std::string TranslateText(const std::string& text) const;

  std::vector<SensitivityProfile> profiles_;
  std::string profileFilePath_;
  CTextTable* textTable_;
  // Values last loaded into the fields; a new profile starts from these.
  SensitivityProfile loaded_;
  bool expanded_ = false;

  QComboBox* combo_ = nullptr;
  QPushButton* settingsButton_ = nullptr;
  QWidget* settingsPanel_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* store_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::vector<ValueField> fields_;
};

}  // namespace korvan
