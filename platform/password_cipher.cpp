/*
 * Frames clear bytes with a little-endian length prefix and random padding into 8-byte blocks,
 * encrypts each block on its own with the DES key set by SetKey, and writes each result as 16
 * hexadecimal digits. Decrypt reverses this, using the length recovered from the first block to
 * check the text's size before copying out the clear bytes. EncryptPassword and DecryptPassword
 * wrap both with a fresh cipher per call, adding and checking the terminating NUL.
 */
#include "platform/password_cipher.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace korvan {
namespace {

constexpr std::size_t kBlockBytes = 8;
constexpr std::size_t kBlockDigits = 16;
constexpr std::size_t kLengthPrefix = 4;
constexpr char kDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool AllHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

// Caller has checked that the 16 characters are hexadecimal digits.
std::uint64_t ParseBlock(std::string_view digits) {
  // Reads the digits high nibble first, e.g. "000000000000001F" gives 31.
  std::uint64_t value = 0;
  for (char c : digits.substr(0, kBlockDigits)) {
    value = (value << 4) | static_cast<std::uint64_t>(HexValue(c));
  }
  return value;
}

void AppendBlockDigits(std::uint64_t block, char* out) {
  for (std::size_t i = 0; i < kBlockDigits; ++i) {
    out[i] = kDigits[(block >> (60 - 4 * i)) & 0x0FU];
  }
}

std::uint64_t BytesToBlock(const unsigned char* bytes) {
  std::uint64_t value = 0;
  // Big-endian: the first byte lands in the top eight bits of the block.
  for (std::size_t i = 0; i < kBlockBytes; ++i) value = (value << 8) | bytes[i];
  return value;
}

void BlockToBytes(std::uint64_t block, unsigned char* bytes) {
  for (std::size_t i = 0; i < kBlockBytes; ++i) {
    bytes[i] = static_cast<unsigned char>(block >> (56 - 8 * i));
  }
}

std::size_t BlocksFor(std::uint64_t clearLength) {
  // Rounds prefix plus data up to whole blocks, e.g. 5 bytes give (5 + 4 + 7) / 8 = 2 blocks.
  return static_cast<std::size_t>((clearLength + kLengthPrefix + kBlockBytes - 1) / kBlockBytes);
}

// Largest clear length whose text size still fits the int result.
constexpr std::size_t kMaxClearLength = (INT_MAX / 2) - 2 * kBlockBytes;

}  // namespace

bool CPasswordCipher::SetKey(std::string_view machineKey) {
  // Reset first so that a rejected key leaves even a previously keyed cipher unusable.
  des_.reset();
  if (machineKey.size() != kBlockDigits || !AllHexDigits(machineKey)) return false;
  des_.emplace(ParseBlock(machineKey));
  return true;
}

std::size_t CPasswordCipher::RequiredTextSize(std::size_t length) {
  return BlocksFor(length) * kBlockDigits + 1;
}

int CPasswordCipher::Encrypt(const void* data, std::size_t length, char* text,
                             std::size_t capacity) const {
  if (!des_ || length > kMaxClearLength || (data == nullptr && length > 0)) return kUnusable;
  const std::size_t required = RequiredTextSize(length);
  if (text == nullptr) return static_cast<int>(required);
  if (capacity < required) return kBufferTooSmall;

  const std::size_t blocks = BlocksFor(length);
  // E.g. 5 clear bytes need 2 blocks, 16 work bytes and 33 text characters.
  std::vector<unsigned char> work(blocks * kBlockBytes);
  // The tail of the last block is random so that equal passwords do not give equal texts.
  std::random_device random;
  for (auto& byte : work) byte = static_cast<unsigned char>(random());
  const auto prefix = static_cast<std::uint32_t>(length);
  for (std::size_t i = 0; i < kLengthPrefix; ++i) {
    // The prefix overwrites the first four random bytes low byte first, and the data the next
    // ones, leaving random bytes only after the data.
    work[i] = static_cast<unsigned char>(prefix >> (8 * i));
  }
  if (length > 0) std::memcpy(work.data() + kLengthPrefix, data, length);

  for (std::size_t block = 0; block < blocks; ++block) {
    const std::uint64_t encrypted = des_->Encrypt(BytesToBlock(work.data() + block * kBlockBytes));
    AppendBlockDigits(encrypted, text + block * kBlockDigits);
  }
  text[blocks * kBlockDigits] = '\0';
  return static_cast<int>(required);
}

std::uint64_t CPasswordCipher::DecryptTextBlock(std::string_view text, std::size_t index) const {
  return des_->Decrypt(ParseBlock(text.substr(index * kBlockDigits, kBlockDigits)));
}

int CPasswordCipher::Decrypt(std::string_view text, void* clear, std::size_t capacity) const {
  auto* out = static_cast<unsigned char*>(clear);
  // Zeroed before any check, so on every failure the buffer holds only zeros.
  if (out != nullptr && capacity > 0) std::memset(out, 0, capacity);
  if (!des_) return kUnusable;
  if (text.empty() || text.size() % kBlockDigits != 0 || !AllHexDigits(text)) return kMalformed;

  // The first block holds the 4 length bytes and up to 4 clear bytes.
  unsigned char first[kBlockBytes];
  BlockToBytes(DecryptTextBlock(text, 0), first);
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kLengthPrefix; ++i) {
    length |= static_cast<std::uint32_t>(first[i]) << (8 * i);
  }
  // Text made under another key decrypts to an arbitrary length, which almost never matches
  // the number of blocks present.
  if (length > kMaxClearLength || BlocksFor(length) * kBlockDigits != text.size()) {
    // A 32-digit text is two blocks, so only stored lengths 5 to 12 pass.
    return kMalformed;
  }
  if (out == nullptr) return static_cast<int>(length);
  if (capacity < length) return kBufferTooSmall;

  // The first block yields at most 4 clear bytes, each later block up to 8.
  std::size_t written = std::min<std::size_t>(length, kBlockBytes - kLengthPrefix);
  std::memcpy(out, first + kLengthPrefix, written);
  for (std::size_t block = 1; written < length; ++block) {
    unsigned char bytes[kBlockBytes];
    BlockToBytes(DecryptTextBlock(text, block), bytes);
    const std::size_t count = std::min<std::size_t>(length - written, kBlockBytes);
    std::memcpy(out + written, bytes, count);
    written += count;
  }
  return static_cast<int>(length);
}

std::string EncryptPassword(std::string_view password, std::string_view machineKey) {
  // Stored like the C string it is: the characters up to the first NUL, then the NUL.
  const std::string clear(password.substr(0, password.find('\0')));
  CPasswordCipher cipher;
  if (!cipher.SetKey(machineKey)) return {};
  // The NUL from c_str is encrypted too, so "abcd" frames 5 bytes into 2 blocks and 32 digits.
  const std::size_t length = clear.size() + 1;
  std::string text(CPasswordCipher::RequiredTextSize(length), '\0');
  if (cipher.Encrypt(clear.c_str(), length, text.data(), text.size()) < 0) return {};
  text.pop_back();  // the NUL terminator belongs to the C form only
  return text;
}

std::optional<std::string> DecryptPassword(std::string_view text, std::string_view machineKey) {
  CPasswordCipher cipher;
  if (!cipher.SetKey(machineKey)) return std::nullopt;
  const int length = cipher.Decrypt(text, nullptr, 0);
  // Errors are negative, and a length of 0 cannot carry the NUL that every stored password ends
  // with.
  if (length <= 0) return std::nullopt;
  std::string clear(static_cast<std::size_t>(length), '\0');
  if (cipher.Decrypt(text, clear.data(), clear.size()) != length) return std::nullopt;
  // The last clear byte must be the NUL, and no earlier byte may be one.
  if (clear.back() != '\0') return std::nullopt;
  clear.pop_back();
  if (clear.find('\0') != std::string::npos) return std::nullopt;
  return clear;
}

}  // namespace korvan
