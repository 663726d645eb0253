#include "capture/gstreamer_device.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "capture/capture_ui.h"
#include "capture/device_kinds.h"
#include "capture/frame_resolutions.h"
#include "capture/gstreamer_cameras.h"
#include "capture/gstreamer_url.h"
#include "capture/network_reach.h"
#include "platform/clock.h"

namespace korvan {
namespace {

// The longest wait for a frame in a grab: a camera that stops delivering gives no frame after it.
constexpr int kGrabTimeoutMs = 1000;
// The first frame of a run: a network camera needs a few round trips to start streaming.
constexpr int kFirstFrameTimeoutMs = 8000;
// A stream silent for this long counts as lost even without an error, so that it is reopened.
constexpr std::int64_t kSilentLostMs = 10000;
// The connection that finds why a network camera could not be reached.
constexpr int kReachTimeoutMs = 3000;

std::int64_t NowMs() { return SystemClock().MonotonicMs(); }

}  // namespace

CGStreamerDevice::CGStreamerDevice() = default;

CGStreamerDevice::~CGStreamerDevice() { pipeline_.Close(); }

void CGStreamerDevice::SetDeviceInfo(const std::any& data) {
  const auto* id = std::any_cast<std::string>(&data);
  if (id == nullptr) return;
  if (id->empty()) {
    if (settings_.kind == GStreamerSourceKind::kDevice) settings_.kind = GStreamerSourceKind::kUrl;
    return;
  }
  settings_.kind = GStreamerSourceKind::kDevice;
  if (settings_.deviceId != *id) settings_.formatChosen = false;  // another camera's format
  settings_.deviceId = *id;
}

bool CGStreamerDevice::Open(ICaptureUi* /*parent*/) {
  hasSourceDialog_ = hasFormatDialog_ = ready_ = false;
  // A network address may point at a camera that is down for now: the run retries it. A
  // camera or a pipeline is built once to see that it can be.
  bool usable = false;
  lasting_ = false;
  if (settings_.kind == GStreamerSourceKind::kUrl && settings_.url.empty()) {
    lastError_ = "No camera address";
    problem_ = {{}, "no camera address yet: use the Devices button or import Capture settings"};
    lasting_ = true;
  } else {
    CGStreamerPipeline probe;
    usable = probe.Build(MakeSource(false, 0, 0));
    lastError_ = probe.LastError();
    if (!usable) {
      // Only a camera that is not plugged in can mend itself.
      lasting_ = settings_.kind != GStreamerSourceKind::kDevice;
      problem_ = {CameraName(), settings_.kind == GStreamerSourceKind::kDevice ? "no such device"
                                : settings_.kind == GStreamerSourceKind::kUrl
                                    ? "no GStreamer source opens this kind of address"
                                    : lastError_};
    }
  }
  // The dialogs are there even when the source is not: they are how it gets mended.
  hasSourceDialog_ = hasFormatDialog_ = true;
  ready_ = usable;
  return usable;
}

int CGStreamerDevice::Enumerate(std::vector<DeviceListItem>& list) {
  int count = 0;
  for (const GStreamerCamera& camera : ListGStreamerCameras()) {
    list.push_back({"DS " + camera.name + " ", kDeviceTypeGStreamer, camera.id});
    ++count;
  }
  // Network cameras and pipelines are not found by looking: one item lets the user enter them.
  list.push_back({kNetworkListName, kDeviceTypeGStreamer, std::string()});
  return count + 1;
}

GStreamerSource CGStreamerDevice::MakeSource(bool withFormat, int width, int height) const {
  GStreamerSource source;
  source.kind = settings_.kind;
  switch (settings_.kind) {
    case GStreamerSourceKind::kDevice:
      source.text = settings_.deviceId;
      break;
    case GStreamerSourceKind::kUrl:
      source.text = settings_.FullUrl();
      break;
    case GStreamerSourceKind::kPipeline:
      source.text = settings_.pipeline;
      break;
  }
  if (withFormat && settings_.formatChosen) {
    if (settings_.kind == GStreamerSourceKind::kDevice) {
      source.sourceCaps = FormatToCaps(settings_.format);
    } else if (width == 0 || height == 0) {
      // A stream's format is its own; the chosen size is what it is scaled to.
      width = settings_.format.width;
      height = settings_.format.height;
    }
  }
  source.width = width;
  source.height = height;
  return source;
}

std::string CGStreamerDevice::CameraName() const {
  switch (settings_.kind) {
    case GStreamerSourceKind::kDevice:
      return settings_.deviceId;
    case GStreamerSourceKind::kUrl:
      return MaskUrlPassword(settings_.FullUrl());
    case GStreamerSourceKind::kPipeline:
      break;
  }
  return "pipeline \"" + MaskUrlPassword(settings_.pipeline) + "\"";
}

void CGStreamerDevice::NotePlayFailure() {
  std::string cause = lastError_;
  if (settings_.kind == GStreamerSourceKind::kUrl) {
    if (const std::optional<UrlEndpoint> endpoint = UrlHostPort(settings_.url)) {
      std::string unreachable = TcpReachProblem(endpoint->host, endpoint->port, kReachTimeoutMs);
      if (!unreachable.empty()) cause = std::move(unreachable);
    }
  }
  // The framework's sentences begin with a capital; after the camera's name the cause does not
  // (a word in capitals, "RTSP", stays).
  if (cause.size() > 1 && std::isupper(static_cast<unsigned char>(cause[0])) &&
      !std::isupper(static_cast<unsigned char>(cause[1]))) {
    cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
  }
  problem_ = {CameraName(), std::move(cause)};
}

bool CGStreamerDevice::PlayUntilFirstFrame(CGStreamerPipeline& pipeline, const GStreamerSource& source,
                                           int timeoutMs) {
  bool ok = pipeline.Build(source) && pipeline.Play();
  if (ok) {
    const CGStreamerPipeline::Pull pulled = pipeline.WaitFrame(timeoutMs, wake_);
    ok = pulled == CGStreamerPipeline::Pull::kFrame;
    if (pulled == CGStreamerPipeline::Pull::kTimeout) lastError_ = "No frame came from the source";
  }
  if (!ok) {
    if (!pipeline.LastError().empty()) lastError_ = pipeline.LastError();
    pipeline.Close();
  }
  return ok;
}

bool CGStreamerDevice::Start(ICaptureUi* parent) {
  if (!CanStart(parent)) return false;
  lastError_.clear();
  bool playing = PlayUntilFirstFrame(pipeline_, MakeSource(true, width_, height_), kFirstFrameTimeoutMs);
  if (!playing && settings_.formatChosen && settings_.kind == GStreamerSourceKind::kDevice && !wake_.load()) {
    playing = PlayUntilFirstFrame(pipeline_, MakeSource(false, width_, height_), kFirstFrameTimeoutMs);
  }
  if (!playing) {
    // A stop that woke the wait for the first frame is over with this start.
    if (!wake_.exchange(false)) NotePlayFailure();
    return false;
  }
  frameWaiting_ = true;
  lastFrameMs_ = NowMs();
  started_ = true;
  return true;
}

GrabOutcome CGStreamerDevice::Grab(CCameraFrame& frame) {
  if (!started_) return kGrabFault;
  if (!frameWaiting_) {
    switch (pipeline_.WaitFrame(kGrabTimeoutMs, wake_)) {
      case CGStreamerPipeline::Pull::kFrame:
        break;
      case CGStreamerPipeline::Pull::kWoken:
        return kGrabNoFrameYet;
      case CGStreamerPipeline::Pull::kEnded:
        lastError_ = pipeline_.LastError();
        return kGrabLost;
      case CGStreamerPipeline::Pull::kTimeout:
        if (NowMs() - lastFrameMs_ >= kSilentLostMs) {
          lastError_ = "The source stayed silent";
          return kGrabLost;
        }
        return kGrabFault;
    }
  }
  frameWaiting_ = false;
  lastFrameMs_ = NowMs();
  // The pipeline scales to the device's size; a frame of any other size is never copied.
  return pipeline_.TakeFrame(frame, width_, height_) ? kGrabFrame : kGrabFault;
}

void CGStreamerDevice::WakeGrab() { wake_.store(true); }

bool CGStreamerDevice::Stop() {
  if (started_) pipeline_.Close();
  started_ = false;
  frameWaiting_ = false;
  wake_.store(false);
  return true;
}

bool CGStreamerDevice::Load() { return LoadGStreamerSettings(settings_); }

bool CGStreamerDevice::Save() { return SaveGStreamerSettings(settings_); }

bool CGStreamerDevice::SourceDialog(ICaptureUi* parent) {
  if (!hasSourceDialog_ || parent == nullptr) return false;
  GStreamerSettings edited = settings_;
  if (parent->EditGStreamerSource(edited, ListGStreamerCameras())) {
    if (edited.kind != settings_.kind || edited.deviceId != settings_.deviceId) edited.formatChosen = false;
    // Another source may deliver another size: the next run learns it.
    if (!(edited == settings_)) width_ = height_ = 0;
    settings_ = std::move(edited);
    Save();
    Open(parent);
  }
  return true;
}

bool CGStreamerDevice::FormatDialog(ICaptureUi* parent) {
  if (!hasFormatDialog_ || parent == nullptr) return false;
  std::vector<GStreamerFormat> offered;
  if (settings_.kind == GStreamerSourceKind::kDevice) {
    offered = ListCameraFormats(settings_.deviceId);
  } else {
    // A stream comes as it is sent; what can be chosen is the size it is scaled to.
    for (const FrameResolution& size : kFrameResolutions) {
      offered.push_back(FormatFromCaps("video/x-raw", "BGR", size.width, size.height, 0, 1));
    }
  }
  int chosen = -1;
  if (settings_.formatChosen) {
    const auto found = std::find(offered.begin(), offered.end(), settings_.format);
    if (found != offered.end()) chosen = static_cast<int>(found - offered.begin());
  }
  if (!parent->ChooseGStreamerFormat(offered, chosen)) return true;
  settings_.formatChosen = chosen >= 0 && static_cast<std::size_t>(chosen) < offered.size();
  if (settings_.formatChosen) settings_.format = offered[static_cast<std::size_t>(chosen)];
  Save();
  RefreshFormat(parent);
  return true;
}

bool CGStreamerDevice::RefreshFormat(ICaptureUi* /*parent*/) {
  CGStreamerPipeline probe;
  const bool ok = PlayUntilFirstFrame(probe, MakeSource(true, 0, 0), kFirstFrameTimeoutMs) ||
                  (settings_.formatChosen && settings_.kind == GStreamerSourceKind::kDevice &&
                   PlayUntilFirstFrame(probe, MakeSource(false, 0, 0), kFirstFrameTimeoutMs));
  if (ok) {
    width_ = probe.FrameWidth();
    height_ = probe.FrameHeight();
    probe.Close();
    return width_ > 0 && height_ > 0;
  }
  // A stop that woke the wait is over with this look.
  if (!wake_.exchange(false)) NotePlayFailure();
  // A camera that is away keeps the size it was chosen with, so that a run can start and wait
  // for it to come back.
  width_ = settings_.formatChosen ? settings_.format.width : 0;
  height_ = settings_.formatChosen ? settings_.format.height : 0;
  return false;
}

}  // namespace korvan
