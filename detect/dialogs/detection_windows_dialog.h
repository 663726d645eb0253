#pragma once
// "Motion Detection Settings": the four daily windows of a camera's profile schedule, each with
// its on/off switch, a range slider and two time pickers for its span, and its profile. OK stores
// the windows and writes the "Detection" section; "Profiles" opens the profile editor.
#include <QDialog>
#include <array>

#include "detect/detection_settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTimeEdit;

namespace korvan {

class CMotionDetector;
class CRangeSlider;
struct CKorvanApp;

class CDetectionWindowsDialog : public QDialog {
  Q_OBJECT

 public:
  // Edits `schedule`, whose profile list is rebuilt for the station of `app` whenever the
  // profile editor closes; OK saves under app.appTitle.
  CDetectionWindowsDialog(CProfileSchedule& schedule, const CKorvanApp& app, QWidget* parent = nullptr);

  // The windows as the rows show them now.
  DetectionWindows Windows() const;

 public Q_SLOTS:
  void accept() override;
  // Runs the profile editor, then rebuilds the profile list and refills the profile combos.
  void EditProfiles();

 private:
  struct Row {
    QCheckBox* enable = nullptr;
    CRangeSlider* slider = nullptr;
    QTimeEdit* begin = nullptr;
    QTimeEdit* end = nullptr;
    QComboBox* profile = nullptr;
  };

  QWidget* BuildWindowsGroup();
  void ShowWindows(const DetectionWindows& windows);
  void FillProfileCombos(const std::array<int, kDetectionWindowCount>& selection);
  void SliderMoved(int row);
  void TimeEdited();
  // Moves every slider but `exceptRow` to its row's times and shows each row's reference range.
  void SyncSliders(int exceptRow);

  CProfileSchedule& schedule_;
  const CKorvanApp& app_;
  std::array<Row, kDetectionWindowCount> rows_{};
  QPushButton* profilesButton_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  // Set while the dialog moves its own controls, so their change signals are not taken for edits.
  bool syncing_ = false;
};

// Runs the dialog on `schedule`; true when the windows were stored with OK. Afterwards, in every
// case, the profile list is rebuilt from the built-ins and the profile file.
bool EditWindows(CProfileSchedule& schedule, const CKorvanApp& app, QWidget* parent = nullptr);
// The same on the detector's schedule; refused (false, nothing shown) while the detector runs.
bool EditWindows(CMotionDetector& detector, const CKorvanApp& app, QWidget* parent = nullptr);

}  // namespace korvan
