/*
 * Edits the video log settings in working copies: a VideoLogSettings and a CompressOptions. The
 * week schedule is held by reference and changed in place by the schedule editor. The folder and
 * compressor pickers can be injected; otherwise they are the shell directory dialog and
 * ChooseCompressor. EditedSettings reads the widgets back into a settings value.
 * RunVideoLogSettings applies that value to the recorder, writes it out, stores a changed
 * compressor, and then either reloads or saves the index.
 */
#include "archive/dialogs/video_log_settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "archive/video_recorder.h"
#include "detect/dialogs/schedule_dialog.h"
#include "detect/week_schedule.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/directory_row.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Video Log Settings";
constexpr const char* kCompressorTitle = "Video Compression";

QString PickWithShell(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

// The field description named `valueName`, which carries the low and high limits used for its spin
// box.
const SettingsField<VideoLogSettings>& Field(std::string_view valueName) {
  return FieldNamed(VideoLogSettingsFields(), valueName);
}

QSpinBox* MakeNumber(QWidget* parent, const char* objectName, std::string_view valueName, std::uint32_t value) {
  const auto& field = Field(valueName);
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(objectName));
  spin->setRange(static_cast<int>(field.low), static_cast<int>(field.high));
  // A stored value outside the field's limits is shown at the nearest limit. For example, with
  // limits 1..100 a stored 500 appears as 100 and is saved as 100 on "OK".
  spin->setValue(static_cast<int>(std::clamp(value, field.low, field.high)));
  spin->setAlignment(Qt::AlignRight);
  spin->setMinimumWidth(110);
  return spin;
}

}  // namespace

const char* const CVideoLogSettingsDialog::kBrowseTitle = "Please select directory for AVI files";

// Empty pickers are replaced by PickWithShell and ChooseCompressor, so Browse and the Compressor
// button always have a callable.
CVideoLogSettingsDialog::CVideoLogSettingsDialog(const VideoLogSettings& settings, const CompressOptions& compressor,
                                                 CWeekSchedule& schedule, QWidget* parent, FolderPicker folders,
                                                 CompressorPicker compressors)
    : QDialog(parent),
      settings_(settings),
      compressor_(compressor),
      schedule_(schedule),
      folders_(folders ? std::move(folders) : PickWithShell),
      compressors_(compressors ? std::move(compressors) : CompressorPicker(&korvan::ChooseCompressor)) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setObjectName(QStringLiteral("dlg166"));
  setProperty("helpTopic", kHelpTopic);
  auto* layout = new QVBoxLayout(this);

  layout->addWidget(new QLabel(QStringLiteral("Directory for AVI files:"), this));
  const DirectoryRow dirRow = MakeDirectoryRow(this, settings.path, kBrowseTitle);
  dir_ = dirRow.edit;
  browse_ = dirRow.browse;
  // Read-only, so the directory changes only through Browse.
  dir_->setReadOnly(true);
  layout->addLayout(dirRow.row);

  auto* sizeRow = new QHBoxLayout;
  maxFrames_ = MakeNumber(this, "ctl1027", "MaxVidFrames", settings.maxVidFrames);
  auto* sizeLabel = new QLabel(QStringLiteral("Max size of files:"), this);
  sizeLabel->setBuddy(maxFrames_);
  sizeRow->addWidget(sizeLabel);
  sizeRow->addStretch(1);
  sizeRow->addWidget(maxFrames_);
  sizeRow->addWidget(new QLabel(QStringLiteral("frames"), this));
  layout->addLayout(sizeRow);

  auto* group = new QGroupBox(QStringLiteral(" Time between frames "), this);
  auto* grid = new QGridLayout(group);
  saveNormal_ = new QCheckBox(QStringLiteral("always"), group);
  saveNormal_->setObjectName(QStringLiteral("ctl1006"));
  saveNormal_->setChecked(settings.saveNormal);
  normalRate_ = MakeNumber(group, "ctl1029", "NormalRate", settings.normalRateMs);
  saveAlarm_ = new QCheckBox(QStringLiteral("in case of alarm"), group);
  saveAlarm_->setObjectName(QStringLiteral("ctl1114"));
  saveAlarm_->setChecked(settings.saveAlarm);
  alarmRate_ = MakeNumber(group, "ctl1028", "AlarmRate", settings.alarmRateMs);
  grid->addWidget(saveNormal_, 0, 0);
  grid->addWidget(normalRate_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("msec"), group), 0, 2);
  grid->addWidget(saveAlarm_, 1, 0);
  grid->addWidget(alarmRate_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("msec"), group), 1, 2);
  layout->addWidget(group);

  auto* tools = new QHBoxLayout;
  auto* compressorButton = new QPushButton(QStringLiteral("Compressor"), this);
  compressorButton->setObjectName(QStringLiteral("ctl1102"));
  auto* scheduleButton = new QPushButton(QStringLiteral("Schedule"), this);
  scheduleButton->setObjectName(QStringLiteral("ctl1077"));
  tools->addWidget(compressorButton);
  tools->addWidget(scheduleButton);
  tools->addStretch(1);
  layout->addLayout(tools);
  layout->addSpacing(8);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(compressorButton, &QPushButton::clicked, this, [this] { ChooseCompressor(); });
  connect(scheduleButton, &QPushButton::clicked, this, [this] { EditSchedule(); });
  connect(saveNormal_, &QCheckBox::toggled, this, [this] { EnableRates(); });
  connect(saveAlarm_, &QCheckBox::toggled, this, [this] { EnableRates(); });
  LocaliseDialog(this, *App().textTable);
  // Sets the rate boxes from the initial check states, because toggled is only emitted on later
  // changes.
  EnableRates();
}

void CVideoLogSettingsDialog::Browse() {
  const QString title = QString::fromStdString(Translate(kBrowseTitle, kTitle));
  // The picker starts at the shown directory. An empty answer counts as cancelled and leaves the
  // text as it was.
  QString chosen = folders_(this, title, dir_->text());
  if (chosen.isEmpty()) return;
  // Directories are kept with a trailing '/' so file names can be appended directly.
  if (!chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
  dir_->setText(chosen);
}

void CVideoLogSettingsDialog::ChooseCompressor() {
  // Works on a copy so that a cancelled picker leaves `compressor_` untouched.
  // `compressorChanged_` is set on any "OK", even when the same choice is confirmed.
  CompressOptions chosen = compressor_;
  if (!compressors_(this, chosen)) return;
  compressor_ = chosen;
  compressorChanged_ = true;
}

void CVideoLogSettingsDialog::EditSchedule() {
  // The schedule editor saves the recording schedule itself when it is confirmed.
  CScheduleDialog::Edit(schedule_, this);
}

void CVideoLogSettingsDialog::EnableRates() {
  normalRate_->setEnabled(saveNormal_->isChecked());
  alarmRate_->setEnabled(saveAlarm_->isChecked());
}

VideoLogSettings CVideoLogSettingsDialog::EditedSettings() const {
  VideoLogSettings edited = settings_;
  const std::string dir = dir_->text().toStdString();
  // A blank field falls back to DefaultVideoLogDir(). Otherwise a missing '/' is added, e.g.
  // "/data/avi" becomes "/data/avi/".
  edited.path = dir.empty() ? DefaultVideoLogDir() : (dir.back() == '/' ? dir : dir + '/');
  edited.maxVidFrames = static_cast<std::uint32_t>(maxFrames_->value());
  edited.normalRateMs = static_cast<std::uint32_t>(normalRate_->value());
  edited.alarmRateMs = static_cast<std::uint32_t>(alarmRate_->value());
  edited.saveNormal = saveNormal_->isChecked();
  edited.saveAlarm = saveAlarm_->isChecked();
  return edited;
}

// The quality in the options is shown divided by 100 and clamped to 1..100, e.g. 7500 shows as 75.
// On "OK" the spin value is multiplied back, so 75 becomes 7500.
bool ChooseCompressor(QWidget* parent, CompressOptions& options) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QString::fromLatin1(kCompressorTitle));
  dialog.setObjectName(QStringLiteral("compressorChoice"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* jpeg = new QRadioButton(QStringLiteral("Motion-JPEG"), &dialog);
  jpeg->setObjectName(QStringLiteral("ctlMotionJpeg"));
  auto* raw = new QRadioButton(QStringLiteral("Uncompressed"), &dialog);
  raw->setObjectName(QStringLiteral("ctlUncompressed"));
  (CompressionOf(options) == AviCompression::kMotionJpeg ? jpeg : raw)->setChecked(true);
  auto* quality = new QSpinBox(&dialog);
  quality->setObjectName(QStringLiteral("ctlQuality"));
  quality->setRange(1, 100);
  quality->setValue(std::clamp(static_cast<int>(options.quality / 100), 1, 100));
  auto* qualityRow = new QHBoxLayout;
  qualityRow->addSpacing(20);
  qualityRow->addWidget(new QLabel(QStringLiteral("Quality:"), &dialog));
  qualityRow->addWidget(quality);
  layout->addWidget(jpeg);
  layout->addLayout(qualityRow);
  layout->addWidget(raw);
  // The quality box is enabled only while Motion-JPEG is selected.
  QObject::connect(jpeg, &QRadioButton::toggled, quality, &QSpinBox::setEnabled);
  quality->setEnabled(jpeg->isChecked());
  layout->addLayout(MakeDialogButtons(&dialog).row);
  LocaliseDialog(&dialog, *App().textTable);
  // On cancel `options` is left exactly as it came in.
  if (dialog.exec() != QDialog::Accepted) return false;
  options = MakeCompressOptions(jpeg->isChecked() ? AviCompression::kMotionJpeg : AviCompression::kUncompressed,
                                static_cast<std::uint32_t>(quality->value()) * 100);
  return true;
}

bool RunVideoLogSettings(CAviRecorder& recorder, QWidget* parent) {
  CVideoLogSettingsDialog dialog(recorder.Settings(), recorder.Compressor(), recorder.Schedule(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const VideoLogSettings settings = dialog.EditedSettings();
  // Compared before SetSettings, because afterwards the recorder already reports the new path.
  const bool moved = settings.path != recorder.Settings().path;
  recorder.SetSettings(settings);
  SaveVideoLogSettings(settings);
  if (dialog.CompressorChanged()) {
    recorder.SetCompressor(dialog.EditedCompressor());
    std::string error;
    // A failed codec-file write only warns. The settings and the compressor are already in effect,
    // and the function still returns true.
    if (!SaveCodecFile(CodecFilePath(), dialog.EditedCompressor(), &error)) {
      ShowMessage(error, kMbOk | kMbIconWarning, false);
    }
  }
  // Another directory has an index of its own (or none yet): the files named by the old one
  // are not there.
  if (moved) {
    recorder.LoadIndex();
  } else {
    // Same directory: the current index is written back there.
    recorder.SaveIndex();
  }
  return true;
}

}  // namespace korvan
