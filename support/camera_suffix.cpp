/*
 * Expands a name template's camera placeholders: ResolveCameraSuffix builds the camera text once,
 * then ReplaceAll substitutes each placeholder in turn; the one-argument form takes the camera
 * number from App().
 */
#include "support/camera_suffix.h"

#include "support/korvan_app.h"

namespace korvan {
namespace {

// Plain left-to-right, non-overlapping replacement of every occurrence of `from`.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Searching resumes in the source after each hit, so inserted text is never searched again.
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  out.append(text, pos);
  text = std::move(out);
}

}  // namespace

std::string ResolveCameraSuffix(std::string_view tmpl, int cameraIndex) {
  std::string text(tmpl);
  // For camera 2, "img#_CAM.jpg" becomes "img_CAM2.jpg"; with kNoCamera it becomes "img.jpg".
  const std::string cam = cameraIndex == kNoCamera ? std::string() : "CAM" + std::to_string(cameraIndex);
  ReplaceAll(text, "#CAM", cam);
  ReplaceAll(text, "#_CAM", cam.empty() ? std::string() : "_" + cam);
  ReplaceAll(text, "#/CAM", cam.empty() ? std::string() : cam + "/");
  return text;
}

std::string ResolveCameraSuffix(std::string_view tmpl) { return ResolveCameraSuffix(tmpl, App().cameraIndex); }

}  // namespace korvan
