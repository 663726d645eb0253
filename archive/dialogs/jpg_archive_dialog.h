#pragma once
// "JPG Archive": where alarm pictures go, their quality and saving rate, and how many frames
// from before an alarm are kept.
#include <QDialog>
#include <functional>

#include "archive/jpg_archive_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace korvan {

class CJpgArchiveDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 630;
  static constexpr int kQualityPageStep = 5;

  // Asks for a directory: parent, title, directory to start in; an empty answer means none.
  using FolderPicker = std::function<QString(QWidget*, const QString&, const QString&)>;

  explicit CJpgArchiveDialog(const JpgArchiveSettings& settings, QWidget* parent = nullptr,
                             FolderPicker picker = {});

  // The settings given to the dialog with the edits made in it; a blank directory stands for
  // the default one.
  JpgArchiveSettings EditedSettings() const;

  // Runs the dialog; on "OK" stores the edits in `settings`, writes them to the settings store
  // and returns true.
  static bool Run(JpgArchiveSettings& settings, QWidget* parent);

  // The folder picker's title.
  static const char* const kBrowseTitle;

 private:
  void Browse();
  void ShowQuality(int quality);
  void EnablePreAlarm();

  JpgArchiveSettings settings_;
  FolderPicker picker_;
  QLineEdit* dir_;
  QPushButton* browse_;
  QScrollBar* quality_;
  QLineEdit* qualityText_;
  QSpinBox* saveRate_;
  QCheckBox* keepPreAlarm_;
  QSpinBox* timeBetween_;
  QSpinBox* maxImages_;
};

}  // namespace korvan
