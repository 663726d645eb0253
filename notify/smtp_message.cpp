/*
 * Builds the payload that follows DATA. ComposeMail writes the header lines, a text part and one
 * base64 picture part per prepared attachment, separated by a boundary. DotStuff then escapes
 * leading dots, and the lone "." line is appended. Every setting placed in a header passes through
 * SingleLine first, and a non-ASCII subject, name or text travels as base64.
 */
#include "notify/smtp_message.h"

#include <ctime>

#include "notify/smtp_base64.h"

namespace korvan {
namespace {

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A header text: as it is when plain ASCII, else one RFC 2047 encoded word in UTF-8.
std::string HeaderWord(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return "=?UTF-8?B?" + Base64(text) + "?=";
}

// The display name inside its quotes: backslashes and quotes escaped.
std::string QuotedName(std::string_view nick) {
  // A non-ASCII name becomes an encoded word instead of a quoted string; an ASCII name a"b becomes
  // "a\"b".
  if (!IsAscii(nick)) return HeaderWord(nick);
  std::string quoted = "\"";
  for (const char c : nick) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A file name for the quoted name parameters: no quotes, backslashes or control characters.
std::string ParameterName(std::string_view name) {
  std::string clean;
  for (const char c : name) {
    // Unwanted characters are dropped, not replaced: a"b.jpg becomes ab.jpg.
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    clean += c;
  }
  return clean;
}

// The text with every line break as CR LF and without NULs.
std::string CrLfText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') continue;
    if (c == '\r') {
      // A CR LF pair, a lone CR and a lone LF each become one CR LF: "a\nb\r\nc\rd" turns into
      // "a\r\nb\r\nc\r\nd".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string SingleLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}

std::string MailDate(std::chrono::system_clock::time_point when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t time = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&time, &local);
  // tm_gmtoff is seconds east of UTC; 3600 gives 60 minutes, printed "+0100", and -16200 gives
  // -270, printed "-0430".
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::string DotStuff(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 64);
  // The first character counts as a line start, so a message that begins with "." is escaped too;
  // otherwise only a dot right after LF is doubled.
  bool lineStart = true;
  for (const char c : body) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

std::string ComposeMail(const MailHeader& header, std::string_view text,
                        const std::vector<PreparedAttachment>* pictures, std::size_t sizeLimitBytes,
                        std::string_view boundaryId, std::string_view messageId,
                        std::chrono::system_clock::time_point date) {
  const std::string boundary = "----=_NextPart_" + std::string(boundaryId);
  std::string mail;
  mail += "Date: " + MailDate(date) + "\r\n";
  mail += "From: " + QuotedName(SingleLine(header.nick)) + " <" + SingleLine(header.ownAddress) + ">\r\n";
  mail += "Subject: " + HeaderWord(SingleLine(header.subject)) + "\r\n";
  mail += "Message-ID: <" + SingleLine(messageId) + ">\r\n";
  mail += "MIME-Version: 1.0\r\n";
  mail += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\r\n";
  mail += "X-Priority: 3\r\nX-MSMail-Priority: High\r\nX-Mailer: Korvan Sender 1.0\r\n\r\n";
  mail += "This is a multi-part message in MIME format.\r\n\r\n";

  // The text part: plain ASCII as it is; anything else in base64, so that no server has to
  // carry 8-bit data.
  const std::string body = " " + CrLfText(text) + "\r\n";
  mail += "--" + boundary + "\r\nContent-Type: text/plain;\r\n\tcharset=\"UTF-8\"\r\n";
  if (IsAscii(body)) {
    mail += "Content-Transfer-Encoding: 7bit\r\n\r\n" + body;
  } else {
    mail += "Content-Transfer-Encoding: base64\r\n\r\n" +
            Base64Lines({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  }

  if (pictures != nullptr) {
    std::size_t sent = 0;
    for (const PreparedAttachment& picture : *pictures) {
      // Only base64 texts are counted, not headers or the text part. With a limit of 1,536,000 and
      // texts of 1,000,000 and 600,000 bytes, the sum would reach 1,600,000, so only the first
      // picture goes.
      if (sizeLimitBytes != 0 && sent + picture.base64.size() > sizeLimitBytes) break;
      sent += picture.base64.size();
      const std::string name = ParameterName(picture.name);
      mail += "\r\n--" + boundary + "\r\nContent-Type: image/jpeg;\tname=\"" + name +
              "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name +
              "\"\r\n\r\n" + picture.base64;
    }
  }
  // The text part and every picture's base64 end in CR LF, so the closing delimiter starts its own
  // line.
  mail += "--" + boundary + "--\r\n";
  // Stuffing runs before the terminator is added, so the final "." line itself is not doubled.
  return DotStuff(mail) + ".\r\n";
}

}  // namespace korvan
