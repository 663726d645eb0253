#include "web/web_image_producer.h"

#include "image/frame_jpeg.h"
#include "image/image_stamp.h"
#include "image/still_picture.h"
#include "platform/file_bytes.h"
#include "web/live_image_buffer.h"

namespace korvan {

CWebImageProducer::CWebImageProducer(CStillPicture& still, const CImageStamp& stamp)
    : still_(still), stamp_(stamp) {}

std::size_t CWebImageProducer::ProduceWebImage(CLiveImageBuffer& buffer, const WebImageTargets& targets) {
  if (!targets.toMemory && !targets.toFile) return 0;
  // The frame is copied out under the still picture's lock and stamped and encoded outside it.
  if (!still_.CopyOut(copy_, StillConsumer::kWeb, /*onlyIfNew=*/true)) return 0;
  stamp_.StampInPlace(copy_);
  if (!EncodeToMemory(copy_, jpeg_, targets.quality)) return 0;
  const bool stored = targets.toMemory && buffer.Store(jpeg_);
  const bool written = targets.toFile && WriteFileReplacing(targets.filePath, jpeg_);
  if (!stored && !written) return 0;
  return jpeg_.size();
}

}  // namespace korvan
