#pragma once
// Encryption of the passwords kept in the settings store. DES in electronic-codebook mode under
// the machine key, so that a copied settings file is useless on another computer.
//
// Clear framing: the data prefixed by its length as a 32-bit little-endian integer, cut into
// 8-byte blocks, the last one filled up with random bytes. Stored text: each encrypted block as
// 16 upper-case hexadecimal digits (high nibble first), then a NUL.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/des_block.h"

namespace korvan {

class CPasswordCipher {
 public:
  static constexpr int kBufferTooSmall = -1;
  // The text is not a stored password under this key: empty, not made of whole blocks of
  // hexadecimal digits, or its length disagrees with the clear length it stores.
  static constexpr int kMalformed = -2;
  // SetKey was not called or was given an unusable key; also a clear text too long to frame.
  static constexpr int kUnusable = -3;

  // Takes the 16 hexadecimal digits of the machine key (the station's key is 16 decimal
  // digits) and computes the round keys. False, and the cipher unusable, for anything else.
  bool SetKey(std::string_view machineKey);

  // Required size of the text for `length` clear bytes, its NUL included.
  static std::size_t RequiredTextSize(std::size_t length);

  // With a null `text` returns the required size only. Returns kBufferTooSmall and writes
  // nothing when `capacity` is below it; otherwise writes the text and its NUL and returns the
  // required size.
  int Encrypt(const void* data, std::size_t length, char* text, std::size_t capacity) const;

  // Returns the clear length n. With a null `clear` only validates the text and returns n.
  // Otherwise clears `clear` over its whole capacity first, returns kBufferTooSmall when
  // capacity < n, else writes the n clear bytes. Malformed or foreign text: kMalformed.
  int Decrypt(std::string_view text, void* clear, std::size_t capacity) const;

 private:
  std::uint64_t DecryptTextBlock(std::string_view text, std::size_t index) const;

  std::optional<CDesBlock> des_;
};

// The stored form of a password: its characters up to the first NUL, plus that NUL, encrypted
// under `machineKey`. Empty when the key is unusable (which then reads back as a failure).
std::string EncryptPassword(std::string_view password, std::string_view machineKey);

// The password stored in `text`, or nullopt when the text is malformed, made under another key,
// or does not decrypt to characters ending in exactly one NUL.
std::optional<std::string> DecryptPassword(std::string_view text, std::string_view machineKey);

}  // namespace korvan
