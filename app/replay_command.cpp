#include "app/replay_command.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "archive/avi_reader.h"
#include "detect/grey_reduction.h"
#include "detect/motion_detector.h"
#include "detect/profile_schedule.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "image/grey_image.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

bool IsJpegName(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".jpg" || extension == ".jpeg";
}

// The JPEG pictures of `dir` in file-name order.
bool ListPictures(const std::string& dir, std::vector<fs::path>& pictures, std::string& error) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && IsJpegName(it->path())) pictures.push_back(it->path());
  }
  if (ec) {
    error = "cannot read the directory " + dir + ": " + ec.message();
    return false;
  }
  if (pictures.empty()) {
    error = dir + " holds no JPEG pictures (*.jpg, *.jpeg)";
    return false;
  }
  std::sort(pictures.begin(), pictures.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return true;
}

// What a path that is neither a directory nor a regular file is, in words; nullptr otherwise
// (also for a missing path, which the directory listing reports).
const char* OtherKind(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return nullptr;
  }
}

// The pictures of a replay: the JPEG files of a directory in name order, or the frames of an
// AVI file of the video log in their order.
class CReplayPictures {
 public:
  bool Open(const std::string& source, std::string& error) {
    std::error_code ec;
    // A FIFO or a device is never opened: reading one could wait for ever.
    if (const char* kind = OtherKind(fs::status(source, ec).type())) {
      error = source + " is " + kind + ", not a directory of JPEG pictures or a video file";
      return false;
    }
    if (fs::is_regular_file(source, ec)) {
      avi_ = std::make_unique<CAviReader>();
      std::string reason;
      if (!avi_->Open(source, &reason)) {
        error = "cannot read the video file " + reason;
        return false;
      }
      if (avi_->FrameCount() == 0) {
        error = source + " holds no whole frame";
        return false;
      }
      source_ = source;
      return true;
    }
    return ListPictures(source, files_, error);
  }
  std::size_t Count() const { return avi_ ? avi_->FrameCount() : files_.size(); }
  // The name of picture `index` in messages.
  std::string Name(std::size_t index) const {
    return avi_ ? source_ + " frame " + std::to_string(index) : files_[index].string();
  }
  bool Read(std::size_t index, CFrameImage& picture, std::string& reason) {
    if (avi_) return avi_->ReadFrame(static_cast<std::uint32_t>(index), picture, &reason);
    return DecodeJpegFile(files_[index].string(), picture, &reason);
  }

 private:
  std::vector<fs::path> files_;
  std::unique_ptr<CAviReader> avi_;
  std::string source_;
};

// The profile list and windows a newly started station would use, with profile `profile` forced
// when given.
bool BuildSchedule(const ReplayOptions& options, CProfileSchedule& schedule, std::string& error) {
  if (!options.customFile.empty()) {
    const ProfileFileReadResult read = schedule.RebuildProfiles(options.customFile);
    if (!read.opened) {
      error = "cannot read the profile file " + options.customFile;
      return false;
    }
    if (read.rejected > 0) {
      std::cerr << "korvan: " << options.customFile << ": " << read.rejected
                << " damaged profile record(s) skipped\n";
    }
  }
  if (options.profile) {
    const int count = static_cast<int>(schedule.Profiles().size());
    if (*options.profile >= count || *options.profile > kMaxProfileIndex) {
      error = "there is no profile " + std::to_string(*options.profile) + "; the list holds profiles 0 to " +
              std::to_string(count - 1);
      return false;
    }
    for (DetectionWindow& window : schedule.windows) window.enabled = false;
    schedule.windows[0] = DetectionWindow{true, *options.profile, {0, 0}, {23, 59}};
  }
  return true;
}

void PrintMap(const CMotionDetector& detector, std::ostream& out) {
  std::string line;
  for (int row = 0; row < detector.BlocksY(); ++row) {
    line.clear();
    for (int column = 0; column < detector.BlocksX(); ++column) {
      line += detector.MotionAt(row, column) == kMotion ? '#' : '.';
    }
    out << line << '\n';
  }
}

}  // namespace

bool RunReplay(const ReplayOptions& options, std::ostream& out, std::string& error) {
  CReplayPictures pictures;
  if (!pictures.Open(options.source, error)) return false;

  CProfileSchedule schedule;
  if (!BuildSchedule(options, schedule, error)) return false;
  CMotionDetector detector(std::move(schedule));
  // Without --mask no mask at all, whatever lies in the current directory.
  detector.SetMaskFileName(options.maskFile);

  CFrameImage picture;
  CGreyImage grey;
  int frameWidth = 0;
  int frameHeight = 0;
  int scale = 1;
  for (std::size_t index = 0; index < pictures.Count(); ++index) {
    const std::string name = pictures.Name(index);
    std::string reason;
    if (!pictures.Read(index, picture, reason)) {
      error = "cannot decode " + name + ": " + reason;
      return false;
    }
    if (index == 0) {
      frameWidth = picture.Width();
      frameHeight = picture.Height();
      scale = DetectionScale(frameWidth, options.smallImage);
      const int greyWidth = ReducedSize(frameWidth, scale);
      const int greyHeight = ReducedSize(frameHeight, scale);
      // As in a station, the detector's background is seeded from the first picture itself. A
      // grey size that cannot be had leaves the grey picture empty, which Start refuses below.
      if (grey.Allocate(greyWidth, greyHeight)) ReduceToGrey(picture.View(), scale, grey);
      if (detector.SetPictureSize(greyWidth, greyHeight) != 1) {
        error = "the detector refused the grey image of " + name;
        return false;
      }
      // Setting the size loaded the mask already; loading it once more tells whether it was usable.
      if (!options.maskFile.empty() && detector.LoadMask(options.maskFile) != 1) {
        error = "cannot use the mask file " + options.maskFile;
        return false;
      }
      if (detector.Start(grey.View()) != 1) {
        error = "the detector cannot work on " + std::to_string(greyWidth) + "x" + std::to_string(greyHeight) +
                " grey images (from " + name + ")";
        return false;
      }
    } else if (picture.Width() != frameWidth || picture.Height() != frameHeight) {
      error = name + " is " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) +
              ", the pictures before it are " + std::to_string(frameWidth) + "x" + std::to_string(frameHeight);
      return false;
    }
    ReduceToGrey(picture.View(), scale, grey);
    detector.ProcessFrame(grey.View());
    out << "frame=" << index << " regions=" << detector.CountRegions() << '\n';
    if (options.printMap) PrintMap(detector, out);
  }
  detector.Stop();
  return static_cast<bool>(out);
}

}  // namespace korvan
