#pragma once
// "Web Events": where the web access log's day files go and which kinds of access it records.
#include <QDialog>
#include <functional>

#include "web/web_access_log.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace korvan {

class CWebEventsDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 690;

  // Asks for a directory: parent, title, directory to start in; an empty answer means none.
  using FolderPicker = std::function<QString(QWidget*, const QString&, const QString&)>;

  explicit CWebEventsDialog(const WebAccessLogSettings& settings, QWidget* parent = nullptr,
                            FolderPicker picker = {});

  // The settings given to the dialog with the edits made in it.
  WebAccessLogSettings EditedSettings() const;

  // The folder picker's title.
  static const char* const kBrowseTitle;

 private:
  void Browse();
  void EnableKinds();

  WebAccessLogSettings settings_;
  FolderPicker picker_;
  QLineEdit* dir_;
  QPushButton* browse_;
  QCheckBox* enabled_;
  QCheckBox* logHtml_;
  QCheckBox* logJpg_;
  QCheckBox* logSystem_;
  QCheckBox* logError_;
  QCheckBox* logOther_;
};

// Runs the dialog; on "OK" stores the edits in `settings`, writes them to the settings store and
// returns true. The caller hands them to its CWebAccessLog.
bool RunWebEventsDialog(QWidget* parent, WebAccessLogSettings& settings);

}  // namespace korvan
