#include "capture/gstreamer_pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

#include "capture/gstreamer_gst.h"
#include "capture/gstreamer_url.h"

namespace korvan {
namespace {

// Slice of a wait between two looks at the bus and the wake flag.
constexpr int kWaitSliceMs = 100;
// Network sources give up on a silent peer after this long, so that a dead camera ends in an
// error instead of an endless wait.
constexpr guint64 kNetworkTimeoutUs = 5'000'000;
// Latency of a network camera's jitter buffer: short, a surveillance picture should be recent.
constexpr guint kRtspLatencyMs = 200;

bool HasProperty(GstElement* element, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// The login of a network camera, handed to its source apart from the address.
struct SourceLogin {
  std::string user;
  std::string password;
};

// Schemes whose sources take the login as properties ("user-id", "user-pw"). rtspsrc refuses an
// address that holds a user name without a password; apart, the name is offered only when the
// camera asks for a login, and a camera that asks none is reached without one.
bool TakesLoginApart(const std::string& url) {
  for (const char* scheme : {"rtsp://", "rtsps://", "rtspt://", "rtspu://", "http://", "https://"}) {
    if (g_ascii_strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0) return true;
  }
  return false;
}

std::string Unescaped(const std::string& text) {
  gchar* plain = g_uri_unescape_string(text.c_str(), nullptr);
  // A text that does not decode (an escaped NUL) is taken as written.
  std::string result = plain != nullptr ? plain : text;
  g_free(plain);
  return result;
}

// Network sources made by uridecodebin: bounded waits, interleaved RTSP over the one TCP
// connection (it passes firewalls and ends at once when the camera goes away), live HTTP.
void OnSourceSetup(GstElement* /*bin*/, GstElement* source, gpointer data) {
  const auto* login = static_cast<const SourceLogin*>(data);
  if (login != nullptr && !login->user.empty() && HasProperty(source, "user-id") && HasProperty(source, "user-pw")) {
    g_object_set(source, "user-id", login->user.c_str(), "user-pw", login->password.c_str(), nullptr);
  }
  if (HasProperty(source, "latency")) g_object_set(source, "latency", kRtspLatencyMs, nullptr);
  if (HasProperty(source, "protocols")) gst_util_set_object_arg(G_OBJECT(source), "protocols", "tcp");
  if (HasProperty(source, "tcp-timeout")) g_object_set(source, "tcp-timeout", guint64{kNetworkTimeoutUs}, nullptr);
  if (GParamSpec* timeout = g_object_class_find_property(G_OBJECT_GET_CLASS(source), "timeout")) {
    // rtspsrc counts in microseconds, the HTTP sources in seconds.
    if (G_PARAM_SPEC_VALUE_TYPE(timeout) == G_TYPE_UINT64) {
      g_object_set(source, "timeout", guint64{kNetworkTimeoutUs}, nullptr);
    } else if (G_PARAM_SPEC_VALUE_TYPE(timeout) == G_TYPE_UINT) {
      g_object_set(source, "timeout", guint{kNetworkTimeoutUs / 1'000'000}, nullptr);
    }
  }
  if (HasProperty(source, "is-live")) g_object_set(source, "is-live", TRUE, nullptr);
}

// Links the first decoded video pad to the converter; audio and further pads stay unlinked.
void OnPadAdded(GstElement* /*decoder*/, GstPad* pad, gpointer data) {
  GstPad* sinkPad = gst_element_get_static_pad(GST_ELEMENT(data), "sink");
  if (!gst_pad_is_linked(sinkPad)) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    const bool video = caps != nullptr && gst_caps_get_size(caps) > 0 &&
                       g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    if (caps != nullptr) gst_caps_unref(caps);
    if (video) gst_pad_link(pad, sinkPad);
  }
  gst_object_unref(sinkPad);
}

GstElement* MakeElement(const char* factory, std::string& error) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (element == nullptr) error = std::string("GStreamer element missing: ") + factory;
  return element;
}

}  // namespace

bool EnsureGStreamer(std::string* error) {
  static std::once_flag once;
  static bool usable = false;
  static std::string reason;
  std::call_once(once, [] {
    GError* failure = nullptr;
    usable = gst_init_check(nullptr, nullptr, &failure) != FALSE;
    if (failure != nullptr) {
      reason = failure->message;
      g_error_free(failure);
    }
  });
  if (!usable && error != nullptr) *error = reason;
  return usable;
}

struct CGStreamerPipeline::Objects {
  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr;
  GstBus* bus = nullptr;
  GstSample* sample = nullptr;
  SourceLogin login;  // read by the source-setup handler while the pipeline exists
};

CGStreamerPipeline::CGStreamerPipeline() : objects_(std::make_unique<Objects>()) {}

CGStreamerPipeline::~CGStreamerPipeline() { Close(); }

bool CGStreamerPipeline::Build(const GStreamerSource& source) {
  Close();
  error_.clear();
  if (!EnsureGStreamer(&error_)) return false;
  GstElement* pipeline = gst_pipeline_new("capture");
  // The end every source feeds: planar YUV at the wanted size, newest frame only. A decoder's
  // I420 or NV12 passes the converter untouched; a camera's packed or compressed format becomes
  // I420, never blue-green-red.
  GstElement* convert = MakeElement("videoconvert", error_);
  GstElement* scale = MakeElement("videoscale", error_);
  GstElement* filter = MakeElement("capsfilter", error_);
  GstElement* sink = MakeElement("appsink", error_);
  GstElement* head = nullptr;
  GstElement* decoder = nullptr;
  GstElement* sourceFilter = nullptr;
  switch (source.kind) {
    case GStreamerSourceKind::kUrl: {
      gchar* protocol = gst_uri_get_protocol(source.text.c_str());
      std::string uri = source.text;
      objects_->login = {};
      if (TakesLoginApart(uri)) {
        UrlLogin login = SplitUrlLogin(uri);
        uri = std::move(login.url);
        objects_->login = {Unescaped(login.user), Unescaped(login.password)};
      }
      if (protocol == nullptr || !gst_uri_protocol_is_supported(GST_URI_SRC, protocol)) {
        error_ = "No GStreamer source can open the address " + MaskUrlPassword(source.text);
      } else if ((decoder = MakeElement("uridecodebin", error_)) != nullptr) {
        g_object_set(decoder, "uri", uri.c_str(), nullptr);
        g_signal_connect(decoder, "source-setup", G_CALLBACK(OnSourceSetup), &objects_->login);
      }
      g_free(protocol);
      break;
    }
    case GStreamerSourceKind::kDevice:
      head = CreateCameraElement(source.text);
      if (head == nullptr) error_ = "The camera is not present: " + source.text;
      break;
    case GStreamerSourceKind::kPipeline: {
      GError* failure = nullptr;
      // A description may end in caps ("... ! video/x-raw,width=640"), which the parser takes
      // only between two elements: a pass-through element closes it.
      const std::string description = source.text + " ! identity";
      head = gst_parse_bin_from_description(description.c_str(), TRUE, &failure);
      if (failure != nullptr) {
        error_ = "The pipeline cannot be made: " + MaskUrlPassword(failure->message);
        g_error_free(failure);
        if (head != nullptr) gst_object_unref(head);
        head = nullptr;
      }
      break;
    }
  }
  if (head != nullptr) {
    sourceFilter = MakeElement("capsfilter", error_);
    decoder = MakeElement("decodebin", error_);
  }
  GstElement* parts[] = {convert, scale, filter, sink, head, sourceFilter, decoder};
  // Every part that could not be made has said why.
  if (!error_.empty()) {
    for (GstElement* part : parts) {
      if (part != nullptr) gst_object_unref(gst_object_ref_sink(part));
    }
    gst_object_unref(pipeline);
    return false;
  }

  std::string outCaps = "video/x-raw,format=(string){I420,NV12}";
  if (source.width > 0 && source.height > 0) {
    outCaps += ",width=" + std::to_string(source.width) + ",height=" + std::to_string(source.height);
  }
  GstCaps* caps = gst_caps_from_string(outCaps.c_str());
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), convert, scale, filter, sink, decoder, nullptr);
  bool linked = gst_element_link_many(convert, scale, filter, sink, nullptr) != FALSE;
  if (head != nullptr) {
    if (!source.sourceCaps.empty()) {
      GstCaps* wanted = gst_caps_from_string(source.sourceCaps.c_str());
      if (wanted != nullptr) {
        g_object_set(sourceFilter, "caps", wanted, nullptr);
        gst_caps_unref(wanted);
      }
    }
    gst_bin_add_many(GST_BIN(pipeline), head, sourceFilter, nullptr);
    linked = linked && gst_element_link_many(head, sourceFilter, decoder, nullptr) != FALSE;
  }
  g_signal_connect(decoder, "pad-added", G_CALLBACK(OnPadAdded), convert);
  objects_->pipeline = pipeline;
  objects_->sink = sink;
  objects_->bus = gst_element_get_bus(pipeline);
  if (!linked) {
    error_ = "The source does not deliver video";
    Close();
    return false;
  }
  return true;
}

bool CGStreamerPipeline::Play() {
  if (objects_->pipeline == nullptr) return false;
  if (gst_element_set_state(objects_->pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) return true;
  std::atomic<bool> awake{false};
  if (WaitFrame(0, awake) != Pull::kEnded) error_ = "The pipeline does not start";
  return false;
}

CGStreamerPipeline::Pull CGStreamerPipeline::WaitFrame(int timeoutMs, const std::atomic<bool>& wake) {
  if (objects_->pipeline == nullptr) return Pull::kEnded;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (wake.load()) return Pull::kWoken;
    if (GstMessage* message = gst_bus_pop_filtered(
            objects_->bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        error_ = MaskUrlPassword(failure != nullptr ? failure->message : "stream error");
        if (failure != nullptr) g_error_free(failure);
      } else {
        error_ = "The stream ended";
      }
      gst_message_unref(message);
      return Pull::kEnded;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now()).count();
    const auto slice = std::clamp<long long>(left, 0, kWaitSliceMs);
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(objects_->sink),
                                                         static_cast<GstClockTime>(slice) * GST_MSECOND)) {
      if (objects_->sample != nullptr) gst_sample_unref(objects_->sample);
      objects_->sample = sample;
      return Pull::kFrame;
    }
    if (gst_app_sink_is_eos(GST_APP_SINK(objects_->sink))) {
      error_ = "The stream ended";
      return Pull::kEnded;
    }
    if (left <= 0) return Pull::kTimeout;
  }
}

namespace {

bool SampleInfo(GstSample* sample, GstVideoInfo& info) {
  GstCaps* caps = sample != nullptr ? gst_sample_get_caps(sample) : nullptr;
  if (caps == nullptr || !gst_video_info_from_caps(&info, caps)) return false;
  const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
  return format == GST_VIDEO_FORMAT_I420 || format == GST_VIDEO_FORMAT_NV12;
}

// The colour formula the decoder's picture was made with: broadcast video is in video range by
// BT.709 when it is HD, else BT.601; a JPEG's full range goes by BT.601.
YuvMatrix MatrixOf(const GstVideoColorimetry& colorimetry) {
  if (colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255) return YuvMatrix::kBt601Full;
  return colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ? YuvMatrix::kBt709 : YuvMatrix::kBt601;
}

// A mapped frame whose rows are narrower than the picture's is refused, not read beyond.
bool StridesHold(const GstVideoFrame& video, const CCameraFrame& frame) {
  for (int plane = 0; plane < frame.PlaneCount(); ++plane) {
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, plane);
    if (stride <= 0 || static_cast<std::size_t>(stride) < frame.PlaneRowBytes(plane)) return false;
  }
  return true;
}

// Copies the mapped frame's planes, row by row: GStreamer's strides and plane offsets are its
// own, the frame's are aligned for the station's readers.
void CopyPlanes(const GstVideoFrame& video, CCameraFrame& frame) {
  for (int plane = 0; plane < frame.PlaneCount(); ++plane) {
    const auto* from = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, plane));
    const auto fromStride = static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&video, plane));
    const int rows = frame.PlaneRows(plane);
    const std::size_t rowBytes = frame.PlaneRowBytes(plane);
    std::uint8_t* to = frame.PlaneData(plane);
    for (int y = 0; y < rows; ++y) {
      std::memcpy(to + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Plane(plane).stride),
                  from + static_cast<std::size_t>(y) * fromStride, rowBytes);
    }
  }
}

}  // namespace

int CGStreamerPipeline::FrameWidth() const {
  GstVideoInfo info;
  return SampleInfo(objects_->sample, info) ? GST_VIDEO_INFO_WIDTH(&info) : 0;
}

int CGStreamerPipeline::FrameHeight() const {
  GstVideoInfo info;
  return SampleInfo(objects_->sample, info) ? GST_VIDEO_INFO_HEIGHT(&info) : 0;
}

bool CGStreamerPipeline::TakeFrame(CCameraFrame& frame, int width, int height) {
  GstSample* sample = std::exchange(objects_->sample, nullptr);
  if (sample == nullptr) return false;
  GstVideoInfo info;
  bool copied = false;
  if (SampleInfo(sample, info) && GST_VIDEO_INFO_WIDTH(&info) == width && GST_VIDEO_INFO_HEIGHT(&info) == height) {
    const PixelFormat format =
        GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_NV12 ? PixelFormat::kNv12 : PixelFormat::kI420;
    GstVideoFrame video;
    // Mapping checks that the buffer holds every row the caps promise.
    if (gst_video_frame_map(&video, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
      if (frame.Allocate(format, width, height) &&
          GST_VIDEO_FRAME_N_PLANES(&video) == static_cast<guint>(frame.PlaneCount()) && StridesHold(video, frame)) {
        CopyPlanes(video, frame);
        frame.SetMatrix(MatrixOf(GST_VIDEO_INFO_COLORIMETRY(&info)));
        copied = true;
      }
      gst_video_frame_unmap(&video);
    }
  }
  gst_sample_unref(sample);
  return copied;
}

void CGStreamerPipeline::Close() {
  if (objects_->sample != nullptr) gst_sample_unref(std::exchange(objects_->sample, nullptr));
  if (objects_->pipeline != nullptr) {
    gst_element_set_state(objects_->pipeline, GST_STATE_NULL);
    gst_object_unref(std::exchange(objects_->pipeline, nullptr));
  }
  if (objects_->bus != nullptr) gst_object_unref(std::exchange(objects_->bus, nullptr));
  objects_->sink = nullptr;
}

}  // namespace korvan
