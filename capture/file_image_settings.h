#pragma once
// Settings of the file picture source, kept in the "Capture" section. A copy of the defaults is
// the selection data of the source's list item.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvan {

enum class FileRefreshType : std::uint32_t { kContinuous = 0, kAtTimes = 1 };

// Longest file name kept; "FILEImage" is read into 1024 bytes with the terminating NUL.
inline constexpr std::size_t kMaxPictureFileName = 1023;

struct FileImageSettings {
  std::string fileName = "image.jpg";  // "FILEImage"; relative to the station directory
  bool deleteAfterLoad = true;         // "FILEDelFile"
  std::uint32_t refreshMs = 200;       // "FILERefresh"
  FileRefreshType refreshType = FileRefreshType::kContinuous;  // "FILEType"
  int sizeX = 320;                     // "FILESizeX"
  int sizeY = 240;                     // "FILESizeY"

  bool operator==(const FileImageSettings&) const = default;
};

// Reads the values that are present and usable; the others keep what `settings` holds. False
// when the settings section cannot be reached.
bool LoadFileImageSettings(FileImageSettings& settings);
// Writes all six values; false when any could not be written.
bool SaveFileImageSettings(const FileImageSettings& settings);

}  // namespace korvan
