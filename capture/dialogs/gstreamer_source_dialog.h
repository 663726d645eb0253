#pragma once
// "Video Source": which source feeds the pipeline — a camera present, a network address with its
// password, or a pipeline description.
#include <QDialog>
#include <vector>

#include "capture/gstreamer_cameras.h"
#include "capture/gstreamer_settings.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace korvan {

class CGStreamerSourceDialog final : public QDialog {
  Q_OBJECT

 public:
  CGStreamerSourceDialog(const GStreamerSettings& settings, const std::vector<GStreamerCamera>& cameras,
                         QWidget* parent = nullptr);

  // The settings given to the dialog with the edits made in it.
  GStreamerSettings EditedSettings() const;

  // Runs the dialog; on "OK" true with the edits stored in `settings`.
  static bool Run(GStreamerSettings& settings, const std::vector<GStreamerCamera>& cameras, QWidget* parent);

 private:
  // Each choice's edits mean something only while it is chosen.
  void EnableChoice();

  GStreamerSettings settings_;
  std::vector<GStreamerCamera> cameras_;
  QRadioButton* camera_;
  QRadioButton* address_;
  QRadioButton* pipeline_;
  QComboBox* cameraList_;
  QLineEdit* url_;
  QLineEdit* password_;
  QLineEdit* description_;
};

}  // namespace korvan
