#pragma once
// "Devices": the capture device with its format and source dialogs, the three archive switches
// with the archives' settings dialogs, the image stamp settings, and the space manager showing
// what the web, video and JPG archives use and what their disks have left, with an "Empty" for
// each and the share of the disk the space guard keeps free.
#include <QDialog>
#include <functional>
#include <string>

#include "archive/archive_switches.h"
#include "archive/jpg_archive_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvan {

class CDeviceSelector;
class CEventList;
class ICaptureUi;

// Work the dialog hands back to the station; a missing one leaves its command inactive (or,
// for the after-effects, simply not done).
struct DevicesDialogHooks {
  std::function<void()> applyFrameSize;        // after "Resolution" chose a format
  std::function<void()> configureVideoLog;     // "Configure" of "Save AVIs": Video Log Settings
  std::function<void()> emptyVideoLog;         // "Empty" AVI: the video log starts afresh
  std::function<void()> imageSettingsChanged;  // after "Image properties": the stamp and logo anew
};

// What the dialog shows and changes.
struct DevicesDialogParts {
  CDeviceSelector& devices;
  ICaptureUi* captureUi = nullptr;  // parent of the device's dialogs
  JpgArchiveSettings& jpg;          // edited by its "Configure", saved there
  CEventList& events;               // the web archive; its web root is measured and emptied
  std::string videoDir;             // the video log's directory, ending in '/'
};

class CDevicesDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 630;
  // The space guard's share (no id of the original dialog; one of ours).
  static constexpr int kKeepFreeId = 1171;

  CDevicesDialog(DevicesDialogParts parts, const ArchiveSwitches& switches, DevicesDialogHooks hooks = {},
                 QWidget* parent = nullptr);

  // The switches given to the dialog with the edits made in it.
  ArchiveSwitches EditedSwitches() const;
  // "OK" stores the switches and writes the "Archive" section.
  void accept() override;

  // Runs the dialog; on "OK" true with the switches stored in `switches` and written.
  static bool Run(DevicesDialogParts parts, ArchiveSwitches& switches, DevicesDialogHooks hooks,
                  QWidget* parent);

  // Measures the archives again and shows the figures.
  void ShowUsage();

 private:
  void ChooseCamera();
  void ChooseResolution();
  void ShowSourceSettings();
  void EnableDeviceButtons();
  void ConfigureJpg();
  void EditImageSettings();
  void EmptyWeb();
  void EmptyVideo();
  void EmptyJpg();

  DevicesDialogParts parts_;
  ArchiveSwitches switches_;
  DevicesDialogHooks hooks_;

  QPushButton* resolution_;
  QPushButton* properties_;
  QCheckBox* saveAvi_;
  QCheckBox* saveJpg_;
  QCheckBox* remote_;
  QSpinBox* keepFree_;
  QLineEdit* usedWeb_;
  QLineEdit* usedVideo_;
  QLineEdit* usedJpg_;
  QLineEdit* freeWeb_;
  QLineEdit* freeVideo_;
  QLineEdit* freeJpg_;
};

}  // namespace korvan
