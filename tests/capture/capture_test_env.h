#pragma once
// Test helpers of the capture sources: a private settings store and text table, scripted
// answers of the user interface, and JPEG pictures of known colours.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_ui.h"
#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "platform/file_bytes.h"
#include "image/frame_jpeg.h"
#include "platform/jpeg_codec.h"

namespace korvan::test {

// Settings go to a private store and looked-up texts to a private "titles.txt" while it lives.
class CCaptureTestEnv {
 public:
  std::string TitlesPath() const { return texts_.TitlesPath(); }
  // Replaces the text table with one holding `records` (key, text).
  bool UseTranslations(const TextRecords& records) { return texts_.UseTranslations(records); }
  const CTempDir& Files() const { return texts_.Dir(); }

 private:
  CTempEnvDir settings_{"KORVAN_SETTINGS_DIR"};
  CPrivateTextTable texts_;
};

// Answers every dialog as scripted and records what was asked.
class CFakeCaptureUi final : public ICaptureUi {
 public:
  struct Message {
    std::string text;
    std::string caption;
    int seconds = 0;
  };

  int SelectDevice(const std::vector<std::string>& names, int current) override {
    ++selectCalls;
    shownNames = names;
    shownCurrent = current;
    return selectAnswer;
  }
  bool ChooseResolution(int& entry) override {
    offeredEntry = entry;
    if (!resolutionAnswer) return false;
    entry = *resolutionAnswer;
    return true;
  }
  bool EditFileCapture(FileImageSettings& settings) override {
    offeredFile = settings;
    if (!fileAnswer) return false;
    settings = *fileAnswer;
    return true;
  }
  bool ChooseV4l2Format(const std::vector<PixelFormatOption>& formats,
                        V4l2FormatChoice& choice) override {
    offeredFormats = formats;
    offeredFormat = choice;
    if (!formatAnswer) return false;
    choice = *formatAnswer;
    return true;
  }
  // Moves each control of `controlAnswer` through `apply`, as a slider would, then answers.
  bool EditV4l2Controls(std::vector<V4l2Control>& controls,
                        const std::function<void(std::uint32_t id, std::int32_t value)>& apply) override {
    offeredControls = controls;
    for (V4l2Control& control : controls) {
      const auto moved = controlAnswer.find(control.id);
      if (moved == controlAnswer.end()) continue;
      control.value = moved->second;
      apply(control.id, control.value);
    }
    return keepControls;
  }
  bool EditFtpCapture(FtpImageSettings& settings) override {
    offeredFtp = settings;
    if (!ftpAnswer) return false;
    settings = *ftpAnswer;
    return true;
  }
  bool EditGStreamerSource(GStreamerSettings& settings, const std::vector<GStreamerCamera>& cameras) override {
    offeredGStreamer = settings;
    offeredCameras = cameras;
    if (!gstreamerAnswer) return false;
    settings = *gstreamerAnswer;
    return true;
  }
  bool ChooseGStreamerFormat(const std::vector<GStreamerFormat>& offered, int& chosen) override {
    offeredGStreamerFormats = offered;
    offeredGStreamerFormat = chosen;
    if (!gstreamerFormatAnswer) return false;
    chosen = *gstreamerFormatAnswer;
    return true;
  }
  void ShowTimedMessage(const std::string& text, const std::string& caption,
                        int seconds) override {
    messages.push_back({text, caption, seconds});
  }

  int selectAnswer = kSelectionCancelled;
  int selectCalls = 0;
  std::vector<std::string> shownNames;
  int shownCurrent = -99;
  std::optional<int> resolutionAnswer;
  int offeredEntry = -99;
  std::optional<FileImageSettings> fileAnswer;
  std::optional<FileImageSettings> offeredFile;
  std::optional<V4l2FormatChoice> formatAnswer;
  std::vector<PixelFormatOption> offeredFormats;
  std::optional<V4l2FormatChoice> offeredFormat;
  std::map<std::uint32_t, std::int32_t> controlAnswer;
  bool keepControls = false;
  std::vector<V4l2Control> offeredControls;
  std::optional<FtpImageSettings> ftpAnswer;
  std::optional<FtpImageSettings> offeredFtp;
  std::optional<GStreamerSettings> gstreamerAnswer;
  std::optional<GStreamerSettings> offeredGStreamer;
  std::vector<GStreamerCamera> offeredCameras;
  std::optional<int> gstreamerFormatAnswer;
  std::vector<GStreamerFormat> offeredGStreamerFormats;
  int offeredGStreamerFormat = -99;
  std::vector<Message> messages;
};

struct Bgr {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
};

using PixelColour = std::function<Bgr(int x, int y)>;

inline PixelColour Solid(Bgr colour) {
  return [colour](int, int) { return colour; };
}

// A JPEG of `width` x `height` pixels coloured by `colour`, at high quality.
inline std::vector<std::uint8_t> EncodeTestPicture(int width, int height,
                                                   const PixelColour& colour) {
  const int stride = width * 3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bgr c = colour(x, y);
      std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * stride + x * 3;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
  std::vector<std::uint8_t> jpeg;
  EncodeJpeg(ConstBgrView{pixels.data(), width, height, stride}, 98, jpeg);
  return jpeg;
}

// Puts a new picture in place the way a careful producer does: written aside, then renamed.
inline bool ReplaceTestPicture(const std::string& path, int width, int height,
                               const PixelColour& colour) {
  return WriteFileReplacing(path, EncodeTestPicture(width, height, colour));
}

// True when the pixel is within `tolerance` of `colour` in every channel.
inline bool Near(const std::uint8_t* pixel, Bgr colour, int tolerance = 12) {
  auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
  return close(pixel[0], colour.b) && close(pixel[1], colour.g) && close(pixel[2], colour.r);
}

}  // namespace korvan::test
