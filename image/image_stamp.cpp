/*
 * Keeps the stamping settings and the logo behind one mutex and draws them into frame copies.
 * Setters and readers hold the lock only to copy or replace settings_ and logo_. Reading the logo
 * file, calling the clock and drawing all happen after the lock is released, on those copies. The
 * logo is shared as a pointer to const, so a snapshot keeps its bitmap alive even after another
 * logo replaces it.
 */
#include "image/image_stamp.h"

#include <utility>

#include "image/frame_image.h"

namespace korvan {

CImageStamp::CImageStamp(StampClock clock) : clock_(std::move(clock)) {}

void CImageStamp::SetSettings(const ImageSettings& settings) {
  const std::lock_guard lock(mutex_);
  settings_ = settings;
}

ImageSettings CImageStamp::Settings() const {
  const std::lock_guard lock(mutex_);
  return settings_;
}

bool CImageStamp::LoadLogo(std::string* error) {
  std::string path;
  {
    const std::lock_guard lock(mutex_);
    // Dropped before the file is read, so a failed load leaves no logo rather than the old one.
    logo_.reset();
    path = settings_.logoFile;
  }
  auto logo = std::make_shared<CLogoBitmap>();
  if (!ReadLogoBitmap(path, *logo, error)) return false;
  const std::lock_guard lock(mutex_);
  logo_ = std::move(logo);
  return true;
}

bool CImageStamp::HasLogo() const {
  const std::lock_guard lock(mutex_);
  return logo_ != nullptr;
}

void CImageStamp::SetLogo(std::shared_ptr<const CLogoBitmap> logo) {
  const std::lock_guard lock(mutex_);
  logo_ = std::move(logo);
}

OverlaySnapshot CImageStamp::Overlay() const {
  const std::lock_guard lock(mutex_);
  return SnapshotLocked();
}

OverlaySnapshot CImageStamp::SnapshotLocked() const {
  return {settings_.overlayEnable, settings_.overlayTransparent, settings_.logoColumn,
          settings_.logoRow, logo_};
}

bool CImageStamp::StampFrame(const CFrameImage& source, CFrameImage& stamped) const {
  if (source.Empty()) {
    stamped.Free();
    return false;
  }
  // Reallocates only when the size changes, so a same-size target keeps its storage; a failed
  // allocation returns before anything is copied.
  if (stamped.Width() != source.Width() || stamped.Height() != source.Height()) {
    if (!stamped.Allocate(source.Width(), source.Height())) return false;
  }
  stamped.CopyPixelsFrom(source);
  return StampInPlace(stamped);
}

bool CImageStamp::StampInPlace(CFrameImage& copy) const {
  if (copy.Empty()) return false;
  // One snapshot for both drawings, so a change in between cannot mix old and new settings.
  ImageSettings settings;
  OverlaySnapshot overlay;
  {
    const std::lock_guard lock(mutex_);
    settings = settings_;
    overlay = SnapshotLocked();
  }
  const BgrView surface = copy.View();
  if (settings.stampEnable) DrawTimestamp(surface, settings, clock_());
  return DrawLogo(surface, overlay);
}

}  // namespace korvan
