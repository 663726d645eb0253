#pragma once
// What the request handler answers with, and the reply headers the server writes before it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/http_owned_fd.h"

namespace korvan {

// The body of a reply: bytes built in memory, bytes shared with other replies (the live picture
// every client of one refresh interval gets), or a regular file that is sent from disk piece by
// piece and never read whole.
class ResponseBody {
 public:
  static ResponseBody FromText(std::string text);
  // Sends `bytes` without copying them; they must not change while the reply lives. Null sends
  // an empty body.
  static ResponseBody FromShared(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
  // `size` is what the reply header announces; the file must still hold that many bytes when
  // its pieces are read.
  static ResponseBody FromFile(COwnedFd file, std::int64_t size);

  std::int64_t Length() const { return length_; }
  // Copies body bytes from `offset` into `out` (as many as fit and remain); the count copied,
  // or -1 when the file cannot be read or has become shorter.
  std::int64_t CopyAt(std::int64_t offset, std::span<char> out) const;

 private:
  std::string text_;
  std::shared_ptr<const std::vector<std::uint8_t>> shared_;
  COwnedFd file_;
  std::int64_t length_ = 0;
};

// A reply without a length whose parts follow one another for as long as the client stays and
// the source lasts (a live picture stream). Its connection thread asks for parts; the producer
// wakes it through WakeFd.
class IReplyStream {
 public:
  enum class Next {
    kPart,     // `part` holds the next bytes to send
    kNothing,  // nothing new yet: wait for WakeFd again
    kEnded,    // the source has gone: the reply ends
  };

  virtual ~IReplyStream() = default;
  // Readable while a part (or the end) may be waiting; Take drains it.
  virtual int WakeFd() const = 0;
  // Never blocks. The part is shared with other clients and must not be changed.
  virtual Next Take(std::shared_ptr<const std::string>& part) = 0;
};

// The replies this server knows.
enum class HttpStatus {
  kOk,          // the header with type and length, then the body
  kBadRequest,  // kBadRequestReply alone
  kStream,      // BuildStreamHeader, then the parts of `stream` until either side leaves
};

struct HttpReply {
  HttpStatus status = HttpStatus::kOk;
  // Usually ContentTypeFor(the name served); may be empty. For a stream, its multipart type.
  std::string contentType;
  ResponseBody body;
  // Only with kStream; released when the connection ends.
  std::shared_ptr<IReplyStream> stream;
};

// "HTTP/1.0 200 OK" with the server name, the content type and the body length.
std::string BuildOkHeader(std::string_view contentType, std::int64_t bodyLength);

// "HTTP/1.0 200 OK" with the server name, the content type and no length, and no caching.
std::string BuildStreamHeader(std::string_view contentType);

// The whole reply to a request line that does not parse.
inline constexpr std::string_view kBadRequestReply =
    "HTTP/1.0 400 ERROR IN REQUEST\r\nServer: Tamblin Server v0.1\r\n\r\n";

}  // namespace korvan
