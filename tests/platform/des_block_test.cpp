/*
 * Tests the single-block DES cipher on a fixed known answer, on the rule that the lowest bit of
 * each key byte is a parity bit with no effect, and against OpenSSL's ECB routine on 500 random
 * key and block pairs.
 */
#include "platform/des_block.h"

#include <gtest/gtest.h>

// OpenSSL's low-level DES is deprecated in favour of EVP; it is used here only as a reference.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstdint>
#include <random>

namespace korvan {
namespace {

std::uint64_t ReferenceEncrypt(std::uint64_t key, std::uint64_t block, bool encrypt) {
  DES_cblock keyBytes;
  DES_cblock in;
  DES_cblock out;
  for (int i = 0; i < 8; ++i) {
    // Key and block are laid out most significant byte first, and the output is read back the same
    // way, so both sides see the same bits.
    keyBytes[i] = static_cast<unsigned char>(key >> (56 - 8 * i));
    in[i] = static_cast<unsigned char>(block >> (56 - 8 * i));
  }
  DES_key_schedule schedule;
  // The unchecked call accepts any key, whatever its parity, as the random keys need.
  DES_set_key_unchecked(&keyBytes, &schedule);
  DES_ecb_encrypt(&in, &out, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  std::uint64_t result = 0;
  for (unsigned char byte : out) result = (result << 8) | byte;
  return result;
}

TEST(DesBlockTest, KnownAnswer) {
  const CDesBlock des(0x133457799BBCDFF1ULL);
  EXPECT_EQ(des.Encrypt(0x0123456789ABCDEFULL), 0x85E813540F0AB405ULL);
  EXPECT_EQ(des.Decrypt(0x85E813540F0AB405ULL), 0x0123456789ABCDEFULL);
}

TEST(DesBlockTest, ParityBitsOfTheKeyAreIgnored) {
  // This mask flips only the lowest bit of each key byte, the parity bit, so the ciphertext must
  // not change.
  const CDesBlock des(0x133457799BBCDFF1ULL ^ 0x0101010101010101ULL);
  EXPECT_EQ(des.Encrypt(0x0123456789ABCDEFULL), 0x85E813540F0AB405ULL);
}

TEST(DesBlockTest, AgreesWithOpenSslOnRandomKeysAndBlocks) {
  // A fixed seed gives the same 500 cases on every run.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 500; ++i) {
    const std::uint64_t key = random();
    const std::uint64_t block = random();
    const CDesBlock des(key);
    ASSERT_EQ(des.Encrypt(block), ReferenceEncrypt(key, block, true))
        << std::hex << key << " " << block;
    ASSERT_EQ(des.Decrypt(block), ReferenceEncrypt(key, block, false))
        << std::hex << key << " " << block;
  }
}

}  // namespace
}  // namespace korvan
