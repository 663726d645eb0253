#pragma once
// A scripted set of video capture nodes for the device tests: each camera has its name and bus,
// formats with sizes and rates, picture controls, and frames the test sends into the buffers
// the device has queued. A camera can be unplugged (its descriptors then fail with ENODEV and
// its node is gone) and plugged in again, at the same node or another.
#include <linux/videodev2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/v4l2_options.h"
#include "capture/v4l2_port.h"

namespace korvan::test {

struct FakeCamera {
  std::string card = "Test Camera";
  std::string busInfo = "usb-0000:00:14.0-1";
  bool captures = true;  // false: a metadata node, as cameras have beside their video node
  std::vector<PixelFormatOption> formats;
  // Padding the camera adds to each row of its raw formats.
  int rowPadding = 0;
  std::vector<V4l2Control> controls;
  int buffersGiven = 4;  // how many buffers the camera grants

  // What the camera delivers now.
  std::uint32_t fourcc = 0;
  int width = 0;
  int height = 0;
  FrameInterval interval;
};

class CFakeV4l2Port final : public IV4l2Port {
 public:
  CFakeV4l2Port();
  ~CFakeV4l2Port() override;
  CFakeV4l2Port(const CFakeV4l2Port&) = delete;
  CFakeV4l2Port& operator=(const CFakeV4l2Port&) = delete;

  // Puts `camera` at /dev/video`index` (its format starts as its first size of its first format).
  void Plug(int index, FakeCamera camera);
  // The camera at `index` goes away: its node and every open descriptor of it fail.
  void Unplug(int index);
  // Opening node `index` fails with `error` (EACCES, EBUSY, ...) whatever is plugged there; 0
  // opens it again.
  void RefuseOpen(int index, int error);
  // Fills the next queued buffer of the camera at `index` with `bytes` (cut to the buffer); no
  // effect unless it streams with a buffer queued. `damaged` marks the buffer as the driver
  // marks a picture with errors.
  bool Send(int index, const std::vector<std::uint8_t>& bytes, bool damaged = false);

  // What the camera at `index` holds now (its format, rate and control values).
  FakeCamera CameraAt(int index) const;
  std::int32_t ControlValue(int index, std::uint32_t id) const;
  bool Streaming(int index) const;
  int OpenDescriptors() const;
  std::size_t MappedBuffers() const;
  int LastPollTimeoutMs() const;
  // From now on Poll really waits, up to its time-out, for a frame, an unplug or a wake (for
  // tests with a capture thread); by default it returns at once as if the time had passed.
  void WaitInPoll();
  // Every S_CTRL, in order, as (id, value).
  std::vector<std::pair<std::uint32_t, std::int32_t>> ControlWrites() const;

  // The row bytes and picture bytes of a format as the camera gives them.
  static int BytesPerLine(std::uint32_t fourcc, int width, int padding);
  static std::uint32_t ImageBytes(std::uint32_t fourcc, int width, int height, int padding);

  int Open(const std::string& path) override;
  void Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  void* Map(int fd, std::size_t length, std::int64_t offset) override;
  void Unmap(void* address, std::size_t length) override;
  int Poll(int fd, int wakeFd, int timeoutMs, short& deviceEvents) override;

 private:
  struct Buffer {
    std::vector<std::uint8_t> memory;
    enum class State { kIdle, kQueued, kFilled } state = State::kIdle;
    std::uint32_t bytesUsed = 0;
    bool damaged = false;
    std::uint64_t sequence = 0;
  };
  struct Node {
    FakeCamera camera;
    bool present = true;
    int generation = 0;  // bumped by every unplug, so old descriptors stay dead
    bool streaming = false;
    int owner = -1;  // descriptor holding the buffers
    std::vector<Buffer> buffers;
    std::uint64_t sent = 0;
  };
  struct Descriptor {
    int node = 0;
    int generation = 0;
  };

  Node* LiveNode(int fd);
  void SignalChange();
  int HandleFormat(Node& node, unsigned long request, v4l2_format& format);
  int HandleBuffers(Node& node, int fd, unsigned long request, void* argument);
  int HandleControls(Node& node, unsigned long request, void* argument);
  int HandleEnumeration(const Node& node, unsigned long request, void* argument);

  mutable std::mutex mutex_;
  std::map<int, Node> nodes_;
  std::map<int, int> openErrors_;
  std::map<int, Descriptor> descriptors_;
  int nextFd_ = 100;
  int changedFd_ = -1;  // readable after a frame or an unplug, for a Poll that waits
  bool waitInPoll_ = false;
  int lastPollTimeoutMs_ = -1;
  std::size_t mapped_ = 0;
  std::vector<std::pair<std::uint32_t, std::int32_t>> controlWrites_;
};

// A camera with the given formats, each offering the sizes given at 30 and 15 frames a second,
// and brightness (0 ... 255, step 1, default 128) and contrast (0 ... 100, step 5, default 50).
FakeCamera MakeFakeCamera(std::vector<std::uint32_t> fourccs, std::vector<std::pair<int, int>> sizes);

}  // namespace korvan::test
