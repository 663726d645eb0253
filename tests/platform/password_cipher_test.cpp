/*
 * Tests CPasswordCipher and the EncryptPassword/DecryptPassword pair, which share one text
 * framing. Clear bytes are preceded by a 4-byte little-endian length and padded with random
 * filling up to whole 8-byte blocks. Each block is written as 16 upper-case hexadecimal digits.
 * The helpers build a fresh cipher and call SetKey before every Encrypt or Decrypt, because a
 * cipher without a usable key refuses all work. The tests cover sizing, buffer handling, rejection
 * of malformed text or a wrong key, and key validation.
 */
#include "platform/password_cipher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/des_block.h"

namespace korvan {
namespace {

// Two valid 16-character keys, used to show that text made under one key does not read back under
// the other.
constexpr const char* kKey = "1234567890123456";
constexpr const char* kOtherKey = "6543210987654321";

// Encrypts the raw bytes of `clear` as given, with no NUL added, so the framing can be tested with
// or without a terminator.
std::string EncryptBytes(const std::string& clear, const char* key = kKey) {
  CPasswordCipher cipher;
  EXPECT_TRUE(cipher.SetKey(key));
  // RequiredTextSize counts the terminating NUL of the text, and the 'x' filling makes an
  // unwritten character visible.
  std::string text(CPasswordCipher::RequiredTextSize(clear.size()), 'x');
  EXPECT_EQ(cipher.Encrypt(clear.data(), clear.size(), text.data(), text.size()),
            static_cast<int>(text.size()));
  // Encrypt reports the characters it wrote including that NUL, which is dropped here so callers
  // compare only the hexadecimal digits.
  EXPECT_EQ(text.back(), '\0');
  text.pop_back();
  return text;
}

// Decrypts into a caller-sized buffer and returns Decrypt's result unchanged, either a clear
// length or one of the cipher's status constants.
int DecryptInto(const std::string& text, std::vector<char>& buffer, const char* key = kKey) {
  CPasswordCipher cipher;
  EXPECT_TRUE(cipher.SetKey(key));
  return cipher.Decrypt(text, buffer.data(), buffer.size());
}

TEST(PasswordCipherTest, TextLengthFollowsTheFraming) {
  struct Case {
    std::size_t clearBytes;
    std::size_t textChars;
  };
  // Clear bytes include the password's NUL; 4 more bytes hold the length.
  const Case cases[] = {{1, 16}, {4, 16}, {5, 32}, {12, 32}, {13, 48}, {292, 592}, {293, 608}};
  // Sizes follow blocks = ceil((clear + 4) / 8) and 16 digits per block. For example, 293 bytes
  // give 297, which needs 38 blocks, so 608 digits.
  for (const Case& c : cases) {
    EXPECT_EQ(CPasswordCipher::RequiredTextSize(c.clearBytes), c.textChars + 1) << c.clearBytes;
    const std::string text = EncryptBytes(std::string(c.clearBytes, 'p'));
    EXPECT_EQ(text.size(), c.textChars) << c.clearBytes;
    // Output is upper-case hexadecimal only, with no separators.
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
  }
}

TEST(PasswordCipherTest, BlockHoldsLittleEndianLengthThenData) {
  // Three characters and their NUL fill one block exactly: 04 00 00 00 'a' 'b' 'c' 00.
  const std::string text = EncryptBytes(std::string("abc", 4));
  // 16 digits plus the NUL that snprintf writes.
  char expected[17];
  std::snprintf(expected, sizeof(expected), "%016llX",
                static_cast<unsigned long long>(
                    CDesBlock(0x1234567890123456ULL).Encrypt(0x0400000061626300ULL)));
  EXPECT_EQ(text, expected);
  // The block has no filler bytes, so repeating the encryption must give the same text.
  EXPECT_EQ(EncryptBytes(std::string("abc", 4)), text) << "a full block needs no random filling";
}

TEST(PasswordCipherTest, RandomFillingMakesEqualPasswordsDiffer) {
  const std::string first = EncryptPassword("abcd", kKey);
  const std::string second = EncryptPassword("abcd", kKey);
  // "abcd" and its NUL with the 4-byte length make 9 bytes, so two blocks. Seven of those bytes
  // are random filling.
  ASSERT_EQ(first.size(), 32U);
  EXPECT_NE(first, second);
  EXPECT_EQ(DecryptPassword(first, kKey), "abcd");
  EXPECT_EQ(DecryptPassword(second, kKey), "abcd");
}

TEST(PasswordCipherTest, PasswordsRoundTrip) {
  for (const std::string& password : std::vector<std::string>{
           "", "a", "abc", "secret password", "p\xC3\xA4ss;w\"rd", std::string(291, 'z')}) {
    const std::string text = EncryptPassword(password, kKey);
    // EncryptPassword stores the password together with one terminating NUL.
    EXPECT_EQ(text.size() + 1, CPasswordCipher::RequiredTextSize(password.size() + 1));
    EXPECT_EQ(DecryptPassword(text, kKey), password);
  }
  // Even the empty password takes one block: 1 NUL byte plus 4 length bytes.
  EXPECT_EQ(EncryptPassword("", kKey).size(), 16U);
}

TEST(PasswordCipherTest, PasswordIsStoredUpToItsFirstNul) {
  // The embedded NUL ends the stored password, so "cd" is never encrypted.
  EXPECT_EQ(DecryptPassword(EncryptPassword(std::string("ab\0cd", 5), kKey), kKey), "ab");
}

TEST(PasswordCipherTest, EncryptReportsSizeAndRefusesSmallBuffers) {
  CPasswordCipher cipher;
  ASSERT_TRUE(cipher.SetKey(kKey));
  const std::string clear("abcdefgh", 9);
  // A null buffer of size 0 only asks for the size. 9 bytes plus 4 give two blocks, so 32 digits
  // and a NUL make 33.
  EXPECT_EQ(cipher.Encrypt(clear.data(), clear.size(), nullptr, 0), 33);
  std::string text(32, 'x');
  EXPECT_EQ(cipher.Encrypt(clear.data(), clear.size(), text.data(), text.size()),
            CPasswordCipher::kBufferTooSmall);
  // A refused Encrypt writes nothing into the buffer.
  EXPECT_EQ(text, std::string(32, 'x'));
}

TEST(PasswordCipherTest, DecryptReportsLengthAndClearsTheBuffer) {
  const std::string text = EncryptBytes("0123456789");
  CPasswordCipher cipher;
  ASSERT_TRUE(cipher.SetKey(kKey));
  // With a null buffer, Decrypt reports the clear length taken from the framing. Here that is the
  // 10 digits, stored without a NUL.
  EXPECT_EQ(cipher.Decrypt(text, nullptr, 0), 10);

  std::vector<char> small(9, 'x');
  // A buffer one byte short is refused but still zeroed, so no partial clear text is left behind.
  EXPECT_EQ(DecryptInto(text, small), CPasswordCipher::kBufferTooSmall);
  EXPECT_EQ(small, std::vector<char>(9, '\0'));

  std::vector<char> large(20, 'x');
  ASSERT_EQ(DecryptInto(text, large), 10);
  EXPECT_EQ(std::string(large.data(), 10), "0123456789");
  // Bytes past the clear length are zeroed as well.
  EXPECT_EQ(std::vector<char>(large.begin() + 10, large.end()), std::vector<char>(10, '\0'));
}

TEST(PasswordCipherTest, MalformedTextIsAFailureDistinctFromEmptyAndTooSmall) {
  // 3 bytes need one block and 8 bytes need two, so the stored lengths and block counts can be
  // made to disagree below.
  const std::string oneBlock = EncryptBytes("abc");
  const std::string twoBlocks = EncryptBytes("abcdefgh");
  std::string lowerCase = twoBlocks;
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  const std::string malformed[] = {
      "",                       // nothing stored
      std::string(15, '0'),     // not whole blocks
      oneBlock + "0",           // not whole blocks
      "0123456789ABCDEG",       // not hexadecimal
      "0123456789ABCDE ",       // not hexadecimal
      oneBlock + oneBlock,      // a block more than the length says
      twoBlocks.substr(0, 16),  // a block less than the length says
  };
  // Every malformed text gives kMalformed rather than an empty result or kBufferTooSmall, and a
  // 600-byte buffer is large enough to rule out the latter.
  for (const std::string& text : malformed) {
    std::vector<char> buffer(600, 'x');
    EXPECT_EQ(DecryptInto(text, buffer), CPasswordCipher::kMalformed) << text;
    // Even a failed decryption clears the whole buffer.
    EXPECT_EQ(buffer, std::vector<char>(600, '\0')) << text;
  }
  std::vector<char> buffer(600);
  EXPECT_EQ(DecryptInto(lowerCase, buffer), 8) << "hexadecimal digits in either case";
}

TEST(PasswordCipherTest, TextOfAnotherMachineIsRejected) {
  for (const char* password : {"", "abc", "abcd", "a longer password"}) {
    const std::string text = EncryptPassword(password, kOtherKey);
    // A wrong key yields no value at all, even for the empty password, so a foreign text never
    // reads as "".
    EXPECT_EQ(DecryptPassword(text, kKey), std::nullopt) << password;
    EXPECT_EQ(DecryptPassword(text, kOtherKey), password);
  }
}

TEST(PasswordCipherTest, ClearTextMustEndInExactlyOneNul) {
  // "abc" has no NUL, "ab\0\0" has two, and "" has none, so only "ab\0" passes the
  // single-trailing-NUL rule.
  EXPECT_EQ(DecryptPassword(EncryptBytes("abc"), kKey), std::nullopt);
  EXPECT_EQ(DecryptPassword(EncryptBytes(std::string("ab\0\0", 4)), kKey), std::nullopt);
  EXPECT_EQ(DecryptPassword(EncryptBytes(""), kKey), std::nullopt);
  EXPECT_EQ(DecryptPassword(EncryptBytes(std::string("ab\0", 3)), kKey), "ab");
}

TEST(PasswordCipherTest, UnusableKeyRefusesWork) {
  CPasswordCipher cipher;
  char text[64];
  // A cipher never given a key refuses Encrypt.
  EXPECT_EQ(cipher.Encrypt("a", 2, text, sizeof(text)), CPasswordCipher::kUnusable);
  // The keys are empty, 15 characters, 17 characters, and 16 characters that include a
  // non-hexadecimal one.
  for (const char* key : {"", "123456789012345", "12345678901234567", "12345678901234-6"}) {
    EXPECT_FALSE(cipher.SetKey(key)) << key;
    // A failed SetKey leaves the cipher unusable, and the refusal comes before any parsing of the
    // text.
    EXPECT_EQ(cipher.Decrypt(std::string(16, '0'), nullptr, 0), CPasswordCipher::kUnusable);
    // The free functions report an unusable key as an empty text or no value.
    EXPECT_EQ(EncryptPassword("a", key), "");
    EXPECT_EQ(DecryptPassword(EncryptPassword("a", kKey), key), std::nullopt);
  }
}

}  // namespace
}  // namespace korvan
