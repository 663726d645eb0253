#pragma once
// Per-camera names are written as templates holding "#CAM", "#_CAM" or "#/CAM"; resolving a
// template with the process's camera number keeps the files, keys and directories of several
// stations on one computer apart.
#include <string>
#include <string_view>

namespace korvan {

// Camera number of a process started without one.
inline constexpr int kNoCamera = -1;

// Replaces the placeholders of `tmpl` for camera `cameraIndex` (kNoCamera removes them):
// "#CAM" -> "CAM<n>", "#_CAM" -> "_CAM<n>", "#/CAM" -> "CAM<n>/".
std::string ResolveCameraSuffix(std::string_view tmpl, int cameraIndex);

// The same with the camera number of this process (see CKorvanApp).
std::string ResolveCameraSuffix(std::string_view tmpl);

}  // namespace korvan
