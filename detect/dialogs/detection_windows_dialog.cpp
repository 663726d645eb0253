/*
 * The Motion Detection Settings dialog edits the four daily detection windows of a camera's
 * profile schedule. Each row pairs a check box, a range slider, begin and end time pickers, and a
 * profile combo. SliderMoved, TimeEdited and SyncSliders keep slider and pickers in step, and
 * syncing_ stops changes made in code from echoing back. OK writes the rows into the schedule and
 * stores them in the Detection section. The Profiles button edits the profile file and refills the
 * combos, and EditWindows rebuilds the profile list however the dialog closes.
 */
#include "detect/dialogs/detection_windows_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "support/korvan_app.h"
#include "detect/dialogs/sensitivity_profiles_dialog.h"
#include "detect/motion_detector.h"
#include "detect/qt/range_slider.h"
#include "support/qt/localise_dialog.h"
#include "support/qt/control_name.h"

namespace korvan {
namespace {

constexpr int kCtlOk = 1;
constexpr int kCtlCancel = 2;
constexpr int kCtlProfiles = 1162;

struct RowIds {
  int enable;
  int slider;
  int begin;
  int end;
  int profile;
};
// Control ids of each window row, in row order, given to the controls through Named.
constexpr RowIds kRowIds[kDetectionWindowCount] = {
    {1205, 1199, 1203, 1204, 1206},
    {1207, 1200, 1208, 1209, 1210},
    {1211, 1201, 1212, 1213, 1214},
    {1215, 1202, 1216, 1217, 1218},
};

// Groups and labels carry ids of their own so that the text table reaches them.
constexpr int kCtlWindowsGroup = 2000;
constexpr int kCtlScaleStartLabel = 2001;
constexpr int kCtlScaleEndLabel = 2002;
constexpr int kCtlBeginLabel = 2003;
constexpr int kCtlEndLabel = 2004;
constexpr int kCtlProfileLabel = 2005;

constexpr int kMinutesPerDay = 1440;
// Only indexes of two digits can be stored, so no window can name a later profile.
constexpr int kSelectableProfiles = kMaxProfileIndex + 1;

// Returns minutes since midnight of a picker; 06:30 gives 390.
int Minutes(const QTimeEdit* edit) {
  const QTime time = edit->time();
  return time.hour() * 60 + time.minute();
}

// Whole minutes of a slider value as a time of day; the end of the scale is the day's last minute.
QTime TimeAt(double minutes) {
  // The slider's top end, 1440, clamps to 1439, shown as 23:59; a value of 90.7 floors to 90,
  // which is 01:30.
  const int whole = std::clamp(static_cast<int>(std::floor(minutes)), 0, kMinutesPerDay - 1);
  return QTime(whole / 60, whole % 60);
}

QTimeEdit* MakeTimeEdit(int id, QWidget* parent) {
  auto* edit = Named(new QTimeEdit(parent), id);
  edit->setDisplayFormat(QStringLiteral("HH:mm"));
  edit->setAlignment(Qt::AlignCenter);
  return edit;
}

}  // namespace

CDetectionWindowsDialog::CDetectionWindowsDialog(CProfileSchedule& schedule, const CKorvanApp& app,
                                                 QWidget* parent)
    : QDialog(parent), schedule_(schedule), app_(app) {
  setWindowTitle(QStringLiteral("Motion Detection Settings"));

  auto* main = new QVBoxLayout(this);
  main->addWidget(BuildWindowsGroup());

  auto* buttons = new QHBoxLayout;
  profilesButton_ = Named(new QPushButton(QStringLiteral("Profiles"), this), kCtlProfiles);
  profilesButton_->setAutoDefault(false);
  ok_ = Named(new QPushButton(QStringLiteral("OK"), this), kCtlOk);
  cancel_ = Named(new QPushButton(QStringLiteral("Cancel"), this), kCtlCancel);
  ok_->setDefault(true);
  buttons->addWidget(profilesButton_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  main->addSpacing(4);
  main->addLayout(buttons);

  connect(profilesButton_, &QPushButton::clicked, this, &CDetectionWindowsDialog::EditProfiles);
  connect(ok_, &QPushButton::clicked, this, &CDetectionWindowsDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &CDetectionWindowsDialog::reject);

  QWidget* previous = nullptr;
  // Chains the row controls left to right, row after row, then the three buttons.
  for (const Row& row : rows_) {
    for (QWidget* control : std::initializer_list<QWidget*>{row.enable, row.slider, row.begin, row.end, row.profile}) {
      if (previous != nullptr) setTabOrder(previous, control);
      previous = control;
    }
  }
  setTabOrder(previous, profilesButton_);
  setTabOrder(profilesButton_, ok_);
  setTabOrder(ok_, cancel_);

  // Fills the rows only after all of them exist, because the syncing steps reach every row.
  ShowWindows(schedule_.windows);
  // Skips localisation when the app has no text table.
  if (app_.textTable) LocaliseDialog(this, *app_.textTable);
}

QWidget* CDetectionWindowsDialog::BuildWindowsGroup() {
  auto* group = Named(new QGroupBox(QStringLiteral("Daily detection windows"), this), kCtlWindowsGroup);
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(1, 1);

  // The slider's scale is labelled at both ends, above the first row.
  auto* scale = new QHBoxLayout;
  scale->setContentsMargins(0, 0, 0, 0);
  scale->addWidget(Named(new QLabel(QStringLiteral("00:00"), group), kCtlScaleStartLabel));
  scale->addStretch(1);
  scale->addWidget(Named(new QLabel(QStringLiteral("23:59"), group), kCtlScaleEndLabel));
  grid->addLayout(scale, 0, 1);
  grid->addWidget(Named(new QLabel(QStringLiteral("Begin"), group), kCtlBeginLabel), 0, 2, Qt::AlignHCenter);
  grid->addWidget(Named(new QLabel(QStringLiteral("End"), group), kCtlEndLabel), 0, 3, Qt::AlignHCenter);
  grid->addWidget(Named(new QLabel(QStringLiteral("Sensitivity profile"), group), kCtlProfileLabel), 0, 4);

  for (int i = 0; i < kDetectionWindowCount; ++i) {
    const RowIds& ids = kRowIds[i];
    Row& row = rows_[static_cast<std::size_t>(i)];
    row.enable = Named(new QCheckBox(QStringLiteral("Window %1").arg(i + 1), group), ids.enable);
    row.slider = new CRangeSlider(ids.slider, group);
    row.slider->setMinimumWidth(280);
    // Rows after the first get a second, visual range, which SyncSliders sets to the previous
    // row's times.
    row.slider->SetVisualMode(i > 0);
    row.begin = MakeTimeEdit(ids.begin, group);
    row.end = MakeTimeEdit(ids.end, group);
    // As tall as the time pickers beside it, so the arrows are easy to catch.
    row.slider->setFixedHeight(row.begin->sizeHint().height());
    row.profile = Named(new QComboBox(group), ids.profile);
    row.profile->setMinimumContentsLength(26);
    row.profile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    const int line = i + 1;
    grid->addWidget(row.enable, line, 0);
    grid->addWidget(row.slider, line, 1, Qt::AlignVCenter);
    grid->addWidget(row.begin, line, 2);
    grid->addWidget(row.end, line, 3);
    grid->addWidget(row.profile, line, 4);

    // Captures the row index so the handler knows which slider moved. Both pickers share one
    // handler, because any picker change resyncs every slider.
    connect(row.slider, &CRangeSlider::RangeChanged, this, [this, i] { SliderMoved(i); });
    connect(row.begin, &QTimeEdit::timeChanged, this, &CDetectionWindowsDialog::TimeEdited);
    connect(row.end, &QTimeEdit::timeChanged, this, &CDetectionWindowsDialog::TimeEdited);
  }
  return group;
}

void CDetectionWindowsDialog::ShowWindows(const DetectionWindows& windows) {
  // Holds back the resync that each picker change would trigger; one SyncSliders at the end covers
  // them all.
  syncing_ = true;
  std::array<int, kDetectionWindowCount> selection{};
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const DetectionWindow& w = windows[i];
    Row& row = rows_[i];
    row.enable->setChecked(w.enabled);
    // The scale runs 0..1440 minutes, so its top end is the next midnight.
    row.slider->SetMinMax(0, kMinutesPerDay);
    row.begin->setTime(QTime(w.start.hour, w.start.minute));
    row.end->setTime(QTime(w.stop.hour, w.stop.minute));
    selection[i] = w.profileIndex;
  }
  syncing_ = false;
  // Fills the combos after the loop from the collected indexes, because FillProfileCombos clears
  // them.
  FillProfileCombos(selection);
  SyncSliders(-1);
}

void CDetectionWindowsDialog::FillProfileCombos(const std::array<int, kDetectionWindowCount>& selection) {
  const auto& profiles = schedule_.Profiles();
  const int count = std::min(static_cast<int>(profiles.size()), kSelectableProfiles);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    QComboBox* combo = rows_[i].profile;
    // Blocks the combo's signals while it is cleared and refilled.
    const QSignalBlocker block(combo);
    combo->clear();
    for (int p = 0; p < count; ++p) {
      const std::string& name = profiles[static_cast<std::size_t>(p)].name;
      combo->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    // An index outside the list shows the profile the schedule uses for it: the first.
    const int index = selection[i];
    // An index of 5 with three profiles selects 0; an empty list leaves no selection.
    combo->setCurrentIndex(index >= 0 && index < count ? index : (count > 0 ? 0 : -1));
  }
}

DetectionWindows CDetectionWindowsDialog::Windows() const {
  DetectionWindows windows{};
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    windows[i].enabled = row.enable->isChecked();
    // Stores -1, meaning no selection in an empty list, as 0.
    windows[i].profileIndex = std::max(row.profile->currentIndex(), 0);
    windows[i].start = TimeOfDay{row.begin->time().hour(), row.begin->time().minute()};
    windows[i].stop = TimeOfDay{row.end->time().hour(), row.end->time().minute()};
  }
  return windows;
}

void CDetectionWindowsDialog::SliderMoved(int index) {
  // Ignores slider signals raised by SyncSliders or ShowWindows.
  if (syncing_) return;
  Row& row = rows_[static_cast<std::size_t>(index)];
  const auto [left, right] = row.slider->GetRange();
  // Raising syncing_ makes TimeEdited turn away the timeChanged signals these two setters emit.
  syncing_ = true;
  row.begin->setTime(TimeAt(left));
  row.end->setTime(TimeAt(right));
  syncing_ = false;
  // Leaves the moved slider as it is, while every visual range follows the new times.
  SyncSliders(index);
}

void CDetectionWindowsDialog::TimeEdited() {
  if (syncing_) return;
  SyncSliders(-1);
}

void CDetectionWindowsDialog::SyncSliders(int exceptRow) {
  syncing_ = true;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    // Sets each slider from its pickers, except the one being dragged, so the drag is not
    // overwritten by whole minutes read back.
    if (static_cast<int>(i) != exceptRow) row.slider->SetRange(Minutes(row.begin), Minutes(row.end));
    // Shows the previous row's window on this row's slider.
    if (i > 0) row.slider->SetVisualMinMax(Minutes(rows_[i - 1].begin), Minutes(rows_[i - 1].end));
  }
  syncing_ = false;
}

void CDetectionWindowsDialog::EditProfiles() {
  {
    // Scopes the dialog so it is gone before the list is rebuilt from the profile file.
    CSensitivityProfilesDialog dialog(schedule_.Profiles(), ProfileFilePath(app_.appDir, app_.cameraIndex),
                                      app_.textTable.get(), this);
    dialog.exec();
  }
  std::array<int, kDetectionWindowCount> selection{};
  // Takes the current selections before the rebuild so they survive the refill.
  for (std::size_t i = 0; i < rows_.size(); ++i) selection[i] = rows_[i].profile->currentIndex();
  RebuildCameraProfiles(schedule_, app_);
  FillProfileCombos(selection);
}

void CDetectionWindowsDialog::accept() {
  schedule_.windows = Windows();
  // Like every settings owner, a failed write leaves the stored values as they were.
  SaveDetectionWindows(schedule_.windows, app_.appTitle);
  QDialog::accept();
}

bool EditWindows(CProfileSchedule& schedule, const CKorvanApp& app, QWidget* parent) {
  bool stored = false;
  {
    CDetectionWindowsDialog dialog(schedule, app, parent);
    stored = dialog.exec() == QDialog::Accepted;
  }
  // Rebuilds the list even after Cancel, since the Profiles button may have changed the profile
  // file.
  RebuildCameraProfiles(schedule, app);
  return stored;
}

bool EditWindows(CMotionDetector& detector, const CKorvanApp& app, QWidget* parent) {
  CProfileSchedule* schedule = detector.EditableSchedule();
  // A detector with no editable schedule opens no dialog and reports nothing stored.
  if (schedule == nullptr) return false;
  return EditWindows(*schedule, app, parent);
}

}  // namespace korvan
