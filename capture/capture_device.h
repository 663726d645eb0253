#pragma once
// The frame source every kind of camera is driven through. The capture thread calls Start, Grab
// and Stop; everything else runs on the main window's thread while no run is active.
//
// This base class is also the device of type 0, "none": every operation fails or does nothing.
#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/camera_frame.h"

namespace korvan {

class ICaptureUi;

// What one Grab brought. A frame keeps the value 0 ("a frame was written"); the other two tell a
// source that simply has nothing new yet from one that failed, because only a failure may wear
// the motion hold down: a slow source shows the same scene until its next picture.
enum GrabOutcome : int {
  kGrabFrame = 0,      // a new frame was written into the buffer
  kGrabFault = 1,      // no frame: the device failed (not started, gone, unreadable)
  kGrabNoFrameYet = 2, // no new frame yet: not due, unchanged, or still being written
  kGrabLost = 3,       // no frame: the stream ended or broke (camera unplugged, server gone);
                       // the capture thread stops the device and starts it again after a pause
};

// How often a source that states no pace of its own is expected to deliver a picture.
inline constexpr std::uint32_t kDefaultFrameIntervalMs = 1000;

// What keeps a device from delivering, told to the user under the general capture error: which
// camera (a device node, an address with any password masked) and the cause in words the user can
// act on ("connection refused", "no such device").
struct CaptureProblem {
  std::string camera;
  std::string cause;

  // "camera: cause", or the cause alone for a device that names no camera.
  std::string Line() const;
};

// The cause of the device of type 0 and of a type this station lacks.
inline constexpr const char* kNoCameraChosenCause =
    "no camera chosen yet: use the Devices button or import Capture settings";

// One selectable device of the selection list.
struct DeviceListItem {
  std::string name;  // text shown in the list
  int type = 0;      // DeviceType of the kind
  std::any data;     // kind-specific selection data handed to SetDeviceInfo
};

class CCaptureDevice {
 public:
  CCaptureDevice() = default;
  virtual ~CCaptureDevice() = default;
  CCaptureDevice(const CCaptureDevice&) = delete;
  CCaptureDevice& operator=(const CCaptureDevice&) = delete;

  // Takes the selection data of a list item of this kind.
  virtual void SetDeviceInfo(const std::any& data);
  // Checks that the device can be used, learns its dialog abilities and sets `ready`.
  virtual bool Open(ICaptureUi* parent);
  // Appends one item per available device of this kind; the count, or -1 when the kind has none.
  // Independent of the object's state.
  virtual int Enumerate(std::vector<DeviceListItem>& list);
  // Prepares grabbing. Fails when already started, when `parent` is missing or when width or
  // height is still 0.
  virtual bool Start(ICaptureUi* parent);
  // Delivers one frame into `frame` (kGrabFrame), or says why there is none this time. Each
  // kind bounds its own waiting. The frame is handed over in the camera's own pixel format at the
  // device's width x height (PrepareFrame lays it out); the capture thread may hand a different
  // frame from one call to the next, so a frame is written whole each time. The sequence number
  // is the capture thread's.
  virtual GrabOutcome Grab(CCameraFrame& frame);
  // Ends a wait of Grab early, from another thread, when a stop is requested; that grab then
  // delivers no frame. Kinds that wait no longer than a frame need nothing here.
  virtual void WakeGrab() {}
  // Ends grabbing; harmless when not started.
  virtual bool Stop();
  // Reads and writes the kind's values of the "Capture" settings section.
  virtual bool Load();
  virtual bool Save();
  virtual bool HasSourceDialog() const { return hasSourceDialog_; }
  virtual bool HasFormatDialog() const { return hasFormatDialog_; }
  // Source settings (picture properties, connection).
  virtual bool SourceDialog(ICaptureUi* parent);
  // Lets the user choose the frame format; updates width and height and saves.
  virtual bool FormatDialog(ICaptureUi* parent);
  // Learns the current width and height without asking the user.
  virtual bool RefreshFormat(ICaptureUi* parent);
  virtual int GetHeight() const { return height_; }
  virtual int GetWidth() const { return width_; }
  virtual bool IsReady() const { return ready_; }
  // Why the last Open, Start or RefreshFormat failed. Called on the thread that made that call, or
  // on the main window's thread once the capture thread has let go of the device.
  virtual CaptureProblem Problem() const { return {{}, kNoCameraChosenCause}; }
  // A device that failed to open may still come (a camera not plugged in yet, a server that is
  // down): a run may then begin and wait for it. False for what only the user can mend (no
  // camera chosen, an address no source can open, a pipeline description that does not parse).
  virtual bool MayComeLater() const { return false; }
  // The longest time between two pictures the source is expected to take while it works; the
  // station judges a silent source by it. Main window thread, while no run is active.
  virtual std::uint32_t ExpectedFrameIntervalMs() const { return kDefaultFrameIntervalMs; }

  bool IsStarted() const { return started_; }
  int BitsPerPixel() const { return bitsPerPixel_; }

 protected:
  // The checks every kind's Start makes.
  bool CanStart(const ICaptureUi* parent) const;
  // Lays `frame` out for a picture of the device's size in `format`, reusing its storage when
  // the layout is unchanged; false when the device knows no size or memory runs out.
  bool PrepareFrame(CCameraFrame& frame, PixelFormat format) const;

  bool started_ = false;
  bool hasSourceDialog_ = false;
  bool hasFormatDialog_ = false;
  int bitsPerPixel_ = 24;
  int height_ = 0;
  int width_ = 0;
  // Atomic because a run that waits for its device opens it on the capture thread while the main
  // window may look whether it is ready.
  std::atomic<bool> ready_{false};
};

}  // namespace korvan
