#pragma once
// "File Capture Device": the picture file, deletion after reading and the refresh interval.
#include <QDialog>

#include "capture/file_image_settings.h"

class QCheckBox;
class QLineEdit;

namespace korvan {

class CRefreshTypeGroup;

class CFileCaptureDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 680;

  explicit CFileCaptureDialog(const FileImageSettings& settings, QWidget* parent = nullptr);

  // The settings given to the dialog with the edits made in it.
  FileImageSettings EditedSettings() const;

  // Runs the dialog; on "OK" true with the edits stored in `settings`.
  static bool Run(FileImageSettings& settings, QWidget* parent);

 private:
  FileImageSettings settings_;
  QLineEdit* fileName_;
  QCheckBox* deleteAfterLoad_;
  CRefreshTypeGroup* refresh_;
};

}  // namespace korvan
