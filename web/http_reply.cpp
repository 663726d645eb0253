/*
 * Builds reply bodies from text, shared bytes or an open file, each recording its length, and
 * copies any stretch of them into a send buffer; it also writes the two 200 header forms.
 */
#include "web/http_reply.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvan {

ResponseBody ResponseBody::FromText(std::string text) {
  ResponseBody body;
  body.length_ = static_cast<std::int64_t>(text.size());
  body.text_ = std::move(text);
  return body;
}

ResponseBody ResponseBody::FromShared(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  ResponseBody body;
  body.length_ = bytes ? static_cast<std::int64_t>(bytes->size()) : 0;
  body.shared_ = std::move(bytes);
  return body;
}

ResponseBody ResponseBody::FromFile(COwnedFd file, std::int64_t size) {
  ResponseBody body;
  body.file_ = std::move(file);
  // A negative size is clamped to 0, so the header never announces a negative length.
  body.length_ = std::max<std::int64_t>(size, 0);
  return body;
}

std::int64_t ResponseBody::CopyAt(std::int64_t offset, std::span<char> out) const {
  // An offset equal to the length is allowed and copies nothing; with length 1000, offset 900 and
  // a 1024-byte buffer, wanted is 100.
  if (offset < 0 || offset > length_) return -1;
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(length_ - offset, static_cast<std::int64_t>(out.size())));
  // Shared bytes come first. A body with neither shared bytes nor an open file reads from text_,
  // which is also how a null FromShared copies zero bytes.
  if (shared_) {
    std::memcpy(out.data(), shared_->data() + offset, wanted);
    return static_cast<std::int64_t>(wanted);
  }
  if (!file_.IsOpen()) {
    std::memcpy(out.data(), text_.data() + offset, wanted);
    return static_cast<std::int64_t>(wanted);
  }
  std::size_t done = 0;
  while (done < wanted) {
    const ssize_t got = ::pread(file_.Get(), out.data() + done, wanted - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    // A signal that interrupts pread is retried rather than failing the reply.
    if (got < 0 && errno == EINTR) continue;
    // A file cut short after its size was announced cannot make up the missing bytes.
    if (got <= 0) return -1;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

std::string BuildOkHeader(std::string_view contentType, std::int64_t bodyLength) {
  std::string header = "HTTP/1.0 200 OK\r\nServer: Tamblin Server v0.1\r\nContent-type: ";
  header.append(contentType);
  header.append("\r\nContent-length: ");
  header.append(std::to_string(bodyLength));
  header.append("\r\n\r\n");
  return header;
}

std::string BuildStreamHeader(std::string_view contentType) {
  std::string header = "HTTP/1.0 200 OK\r\nServer: Tamblin Server v0.1\r\nContent-Type: ";
  header.append(contentType);
  header.append("\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n\r\n");
  return header;
}

}  // namespace korvan
