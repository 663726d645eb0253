#pragma once
// "Video Log Settings" (dialog 166): the directory of the AVI files, the frames per file, the
// time between frames outside and during alarms, the compressor and the recording schedule.
#include <QDialog>
#include <functional>

#include "archive/video_codec_file.h"
#include "archive/video_log_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvan {

class CAviRecorder;
class CWeekSchedule;

class CVideoLogSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 630;
  static const char* const kBrowseTitle;

  using FolderPicker = std::function<QString(QWidget*, const QString&, const QString&)>;
  // Asks for the compressor; false when the choice was cancelled.
  using CompressorPicker = std::function<bool(QWidget*, CompressOptions&)>;

  CVideoLogSettingsDialog(const VideoLogSettings& settings, const CompressOptions& compressor,
                          CWeekSchedule& schedule, QWidget* parent = nullptr, FolderPicker folders = {},
                          CompressorPicker compressors = {});

  VideoLogSettings EditedSettings() const;
  const CompressOptions& EditedCompressor() const { return compressor_; }
  // The compressor was chosen anew (and written to the codec file).
  bool CompressorChanged() const { return compressorChanged_; }

 private:
  void Browse();
  void ChooseCompressor();
  void EditSchedule();
  void EnableRates();

  VideoLogSettings settings_;
  CompressOptions compressor_;
  bool compressorChanged_ = false;
  CWeekSchedule& schedule_;
  FolderPicker folders_;
  CompressorPicker compressors_;
  QLineEdit* dir_;
  QPushButton* browse_;
  QSpinBox* maxFrames_;
  QCheckBox* saveNormal_;
  QSpinBox* normalRate_;
  QCheckBox* saveAlarm_;
  QSpinBox* alarmRate_;
};

// The compressor choice: Motion-JPEG with its quality, or uncompressed frames. On "OK" the
// choice is in `options`; true.
bool ChooseCompressor(QWidget* parent, CompressOptions& options);

// Runs dialog 166 on the recorder's settings; on "OK" puts them into effect, writes them to the
// "Logging" section and the codec file, and saves the index. True when "OK" was pressed. The
// Devices dialog calls this for its "Configure" button.
bool RunVideoLogSettings(CAviRecorder& recorder, QWidget* parent);

}  // namespace korvan
