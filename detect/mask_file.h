#pragma once
// Which file holds a camera's mask of ignored regions. Every camera keeps its own
// "mask#_CAM.dat" so that one camera's mask never reaches another camera's picture; a station
// without a camera number keeps "mask.dat". A camera that has no file of its own yet starts from
// the shared "mask.dat" that older stations wrote.
#include <string>
#include <string_view>

namespace korvan {

inline constexpr const char* kMaskFileTemplate = "mask#_CAM.dat";

// The camera's own mask file in `dir` ("" for the working directory, else ending in '/'); every
// save writes this one.
std::string MaskFileToSave(std::string_view dir, int cameraIndex);

// The file to read the camera's mask from: its own file when that exists, else the shared
// "mask.dat" in `dir`.
std::string MaskFileToLoad(std::string_view dir, int cameraIndex);

// The same for a camera file given by name: `ownFile` when it exists, else "mask.dat" in its
// directory; an empty name stays empty (a detector without a mask file).
std::string MaskFileToLoad(const std::string& ownFile);

}  // namespace korvan
