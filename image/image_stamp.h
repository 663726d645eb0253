#pragma once
// The station's stamping of pictures: the image settings in force, the loaded logo, and the
// drawing of both into a copy of a frame before it is encoded. The source frame is never
// changed, so a frame that is encoded more than once (web picture, event picture, alarm picture)
// is never stamped twice, and the live view never shows the stamp.
//
// Settings and logo may be replaced on the main thread while another thread stamps: every
// stamping works from a snapshot taken under the object's lock.
#include <memory>
#include <mutex>
#include <string>

#include "image/image_settings.h"
#include "image/logo_bitmap.h"
#include "image/logo_overlay.h"
#include "image/timestamp_drawing.h"

namespace korvan {

class CFrameImage;

class CImageStamp {
 public:
  explicit CImageStamp(StampClock clock = LocalStampTime);

  void SetSettings(const ImageSettings& settings);
  ImageSettings Settings() const;

  // Reads the settings' logo file, replacing the logo held before; when the file is missing or
  // unusable no logo is held. False (with a reason in `error`) in that case.
  bool LoadLogo(std::string* error = nullptr);
  bool HasLogo() const;
  // Puts a logo made elsewhere in place of the loaded one; nullptr holds none.
  void SetLogo(std::shared_ptr<const CLogoBitmap> logo);

  // Makes `stamped` a copy of `source` (reusing its storage when the size matches) and draws
  // into the copy the timestamp, when switched on, and then the logo, when switched on and
  // loaded. False when the logo does not fit (the timestamp is drawn all the same), or when
  // `source` is empty or no copy could be made (`stamped` is then empty).
  bool StampFrame(const CFrameImage& source, CFrameImage& stamped) const;

  // Draws the same into `copy` itself, a picture already copied out for encoding.
  bool StampInPlace(CFrameImage& copy) const;

  // The overlay settings with the current logo, for frames stamped away from this object.
  OverlaySnapshot Overlay() const;

 private:
  OverlaySnapshot SnapshotLocked() const;  // mutex_ held

  StampClock clock_;
  mutable std::mutex mutex_;
  ImageSettings settings_;
  std::shared_ptr<const CLogoBitmap> logo_;
};

}  // namespace korvan
