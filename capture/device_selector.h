#pragma once
// Owner of the camera's capture device: remembers which device the user chose ("DeviceType",
// "SelectedDevice" in the "Capture" section), creates it, loads its settings, opens it and
// replaces it when the user chooses another one. Main window thread only.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "capture/device_kinds.h"

namespace korvan {

class ICaptureUi;

// Tells the user that the capture device cannot be used (a device that will not open, or one that
// gives no frame size): a box that closes itself after 10 s under `parent`, a plain message
// without one. `problem` (CaptureProblem::Line) follows the general text on a line of its own.
void ShowCaptureDeviceError(ICaptureUi* parent, const std::string& problem);

class CDeviceSelector {
 public:
  explicit CDeviceSelector(std::span<const DeviceKind> kinds = BuiltInDeviceKinds());
  ~CDeviceSelector();
  CDeviceSelector(const CDeviceSelector&) = delete;
  CDeviceSelector& operator=(const CDeviceSelector&) = delete;

  // Start-up: reads the stored choice (asking the user on the first start of the camera),
  // creates and opens the device. False, with no device, when the settings section cannot be
  // reached.
  bool LoadAndOpen(ICaptureUi* parent);
  // The selection dialog, opened on the device in use, and the switch to the chosen device.
  // Confirming the device in use keeps it open with its settings; a cancelled dialog changes
  // nothing. True unless cancelled.
  bool ChooseDevice(ICaptureUi* parent);
  // The "Devices" command: ChooseDevice, then the chosen device's own settings dialogs (source,
  // then format), so that a newly chosen device can be set up at once, and its frame size.
  // False, with nothing changed, when the selection was cancelled.
  bool ChooseAndSetUpDevice(ICaptureUi* parent);
  // Builds the device of `type` (no settings loaded), or none for a type this station lacks.
  void Create(int type);
  // Deletes the current device without stopping or saving it.
  void Destroy();
  // Writes "DeviceType" and "SelectedDevice" and the device's own settings.
  bool SaveSelection();
  // Opens the device; when it cannot be used, says so in a message that closes by itself.
  void OpenDevice(ICaptureUi* parent);
  // One item per available device of every kind, in list order.
  std::vector<DeviceListItem> BuildDeviceList() const;
  // The item of `list` that stands for the device in use: the stored index while it names an
  // item of the current kind (any item before a kind is known), else the first item of that
  // kind; kNoDeviceSelected when the list holds none.
  int CurrentIndex(const std::vector<DeviceListItem>& list) const;

  // Forwarders to the device; 0 when there is none.
  int GetWidth() const;
  int GetHeight() const;
  bool IsReady() const;
  // The device failed to open but may still come (CCaptureDevice::MayComeLater).
  bool MayComeLater() const;
  // Why the device cannot be used; "no camera chosen yet" without a device.
  CaptureProblem Problem() const;
  bool HasSourceDialog() const;
  bool HasFormatDialog() const;
  bool SourceDialog(ICaptureUi* parent);
  bool FormatDialog(ICaptureUi* parent);
  bool RefreshFormat(ICaptureUi* parent);

  CCaptureDevice* Device() const { return device_.get(); }
  int Type() const { return type_; }
  int Selected() const { return selected_; }

 private:
  std::span<const DeviceKind> kinds_;
  std::unique_ptr<CCaptureDevice> device_;
  int type_ = -1;
  int selected_ = -1;
};

}  // namespace korvan
