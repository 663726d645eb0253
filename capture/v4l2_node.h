#pragma once
// One open /dev/videoN node and the questions the station asks it: what it is, which formats,
// sizes and rates it offers, which format it takes, and its picture controls. The node is
// closed when the object goes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/v4l2_options.h"
#include "capture/v4l2_port.h"

namespace korvan {

// The formats the station converts itself, in the order it prefers them when it may choose.
bool IsReadablePixelFormat(std::uint32_t fourcc);

struct V4l2Identity {
  std::string card;     // the camera's name
  std::string busInfo;  // where it is plugged in
  bool canCapture = false;  // captures video by streaming (not a metadata or output node)
};

// The format the node delivers: what a frame's bytes mean.
struct V4l2ActiveFormat {
  std::uint32_t fourcc = 0;
  int width = 0;
  int height = 0;
  int bytesPerLine = 0;
  std::uint32_t imageBytes = 0;
};

class CV4l2Node {
 public:
  explicit CV4l2Node(IV4l2Port& port) : port_(port) {}
  ~CV4l2Node() { Close(); }
  CV4l2Node(const CV4l2Node&) = delete;
  CV4l2Node& operator=(const CV4l2Node&) = delete;

  // Opens node `index`; false (the error in LastError) when it cannot be opened.
  bool Open(int index);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  IV4l2Port& Port() const { return port_; }
  // The error number of the last call that failed.
  int LastError() const { return lastError_; }

  std::optional<V4l2Identity> Identity();
  // The formats the station can read, with their sizes and rates.
  std::vector<PixelFormatOption> ReadableFormats();
  // Asks for `choice` (0 fields: keep what the node has; a format the station cannot read is
  // replaced by the first one it can) and tells what the node took; none when it offers no
  // readable format or refuses.
  std::optional<V4l2ActiveFormat> Negotiate(const V4l2FormatChoice& choice);
  // Asks for the frame time; false when the node refuses (many ignore it, which is no error).
  bool SetInterval(const FrameInterval& interval);

  // The integer and on-off controls, with their current values.
  std::vector<V4l2Control> Controls();
  bool SetControl(std::uint32_t id, std::int32_t value);

  // An ioctl on the node, remembering its error.
  int Ioctl(unsigned long request, void* argument);

 private:
  std::vector<FrameSizeOption> Sizes(std::uint32_t fourcc);
  std::vector<FrameInterval> Intervals(std::uint32_t fourcc, int width, int height);

  IV4l2Port& port_;
  int fd_ = -1;
  int lastError_ = 0;
};

}  // namespace korvan
