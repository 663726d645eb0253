/*
 * Encodes bytes three at a time into four characters of the standard alphabet and pads a short
 * final group with "=". Base64 emits one unbroken run, while Base64Lines encodes 45-byte chunks
 * and ends each full chunk with CR LF.
 */
#include "notify/smtp_base64.h"

#include <algorithm>

namespace korvan {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kBytesPerLine = 45;

void AppendGroup(std::string& out, const unsigned char* in, std::size_t count) {
  // Packs up to three bytes into 24 bits, a missing byte as zero; the two bytes "Ma" give three
  // real characters and one "=", "TWE=".
  const std::uint32_t bits = (std::uint32_t{in[0]} << 16) | (count > 1 ? std::uint32_t{in[1]} << 8 : 0) |
                             (count > 2 ? std::uint32_t{in[2]} : 0);
  out += kAlphabet[(bits >> 18) & 63];
  out += kAlphabet[(bits >> 12) & 63];
  out += count > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
  out += count > 2 ? kAlphabet[bits & 63] : '=';
}

void AppendEncoded(std::string& out, const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 3) AppendGroup(out, data + i, std::min<std::size_t>(3, size - i));
}

}  // namespace

std::string Base64(std::string_view data) {
  std::string out;
  // Four characters per started group of three: 100 bytes reserve 34 * 4 = 136.
  out.reserve((data.size() + 2) / 3 * 4);
  AppendEncoded(out, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return out;
}

std::string Base64Lines(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4 + (data.size() / kBytesPerLine + 1) * 2);
  for (std::size_t i = 0; i < data.size(); i += kBytesPerLine) {
    const std::size_t size = std::min(kBytesPerLine, data.size() - i);
    AppendEncoded(out, data.data() + i, size);
    if (size == kBytesPerLine) out += "\r\n";
  }
  out += "\r\n";
  return out;
}

}  // namespace korvan
