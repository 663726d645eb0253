#pragma once
// The text of one mail as it goes after DATA: the header block, the text part and the picture
// parts of a multipart/mixed message, dot-stuffed and ending with the lone "." line.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// A picture ready to go: its name and its base64 text in the attachment form.
struct PreparedAttachment {
  std::string name;
  std::string base64;
};

struct MailHeader {
  std::string nick;        // display name of the sender
  std::string ownAddress;  // the sender's address
  std::string subject;
};

// A setting's text made fit for one header line or command: CR, LF and other control
// characters become blanks, so a setting can never add a header or a command.
std::string SingleLine(std::string_view text);

// The Date header's value, e.g. "Mon, 14 Dec 2026 21:16:10 +0100", in local time.
std::string MailDate(std::chrono::system_clock::time_point when);

// Escapes every line that begins with "." by doubling the dot (SMTP transparency).
std::string DotStuff(std::string_view body);

// The whole message, dot-stuffed, with the terminating ".\r\n". `boundaryId` makes the MIME
// boundary; `messageId` is the Message-ID without angle brackets. With `pictures`, each goes
// as an "image/jpeg" part unless `sizeLimitBytes` (0: none) would be passed by the sum of the
// base64 texts; then it and all that follow are left out.
std::string ComposeMail(const MailHeader& header, std::string_view text,
                        const std::vector<PreparedAttachment>* pictures, std::size_t sizeLimitBytes,
                        std::string_view boundaryId, std::string_view messageId,
                        std::chrono::system_clock::time_point date);

}  // namespace korvan
