/*
 * Builds a camera's mask file path from its directory and the camera-suffixed template. It reads
 * the camera's own file when that exists, else the shared name in the same directory.
 */
#include "detect/mask_file.h"

#include <filesystem>
#include <system_error>

#include "support/camera_suffix.h"
#include "detect/region_mask.h"

namespace korvan {

std::string MaskFileToSave(std::string_view dir, int cameraIndex) {
  return std::string(dir) + ResolveCameraSuffix(kMaskFileTemplate, cameraIndex);
}

std::string MaskFileToLoad(std::string_view dir, int cameraIndex) {
  return MaskFileToLoad(MaskFileToSave(dir, cameraIndex));
}

std::string MaskFileToLoad(const std::string& ownFile) {
  if (ownFile.empty()) return ownFile;  // no mask file at all
  std::error_code error;
  // An existence check that errors counts as absent and falls back to the shared file.
  if (std::filesystem::exists(ownFile, error)) return ownFile;
  const std::string::size_type slash = ownFile.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : ownFile.substr(0, slash + 1);
  return dir + kMaskFileName;
}

}  // namespace korvan
