#pragma once
// "HTTP Server Settings": the web server's port, the published archives, the live picture's
// quality, memory copy, file and refresh, and (under "Advanced") the address it listens on and
// the live stream's frame rate. OK checks every number against its range and writes all values
// of the section at once.
#include <QDialog>
#include <functional>

#include "web/web_server_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace korvan {

struct HttpServerSettingsHooks {
  // "Configure logging": opens the "Web Events" dialog of the access log. Empty disables it.
  std::function<void(QWidget* parent)> configureLogging;
  // The file dialog of the browse button: the chosen file, or "" when cancelled. Empty uses the
  // platform's file-open dialog.
  std::function<std::string(QWidget* parent, const std::string& current)> chooseFile;
};

class CHttpServerSettingsDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 620;
  // The most each of the refresh's seconds and milliseconds takes.
  static constexpr int kMaxRefreshPart = 20000;

  explicit CHttpServerSettingsDlg(const WebServerSettings& settings,
                                  HttpServerSettingsHooks hooks = {}, QWidget* parent = nullptr);

  // The values given to the dialog with the edits made in it, once OK has accepted them.
  const WebServerSettings& Edited() const { return edited_; }

  // Runs the dialog; on "OK" stores the edits in `settings` and writes the section. True when
  // it wrote values that differ from those given.
  static bool Run(WebServerSettings& settings, QWidget* parent,
                  HttpServerSettingsHooks hooks = {});

 private:
  void UpdateEnabling();
  void Browse();
  // Checks and takes every field into edited_; on a value out of range shows the range message,
  // focuses the field and returns false.
  bool ReadFields();
  void accept() override;

  WebServerSettings edited_;
  HttpServerSettingsHooks hooks_;
  QLineEdit* port_;
  QCheckBox* pubArchived_;
  QScrollBar* quality_;
  QLineEdit* qualityValue_;
  QCheckBox* webCam_;
  QCheckBox* saveFile_;
  QLineEdit* livePath_;
  QPushButton* browse_;
  QSpinBox* seconds_;
  QSpinBox* milliseconds_;
  QLineEdit* chunkSize_;
  QLineEdit* bindAddress_;
  QLineEdit* streamFps_;
};

}  // namespace korvan
