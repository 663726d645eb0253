#pragma once
// The RIFF AVI layout that the video log writes and reads: one video stream, every frame a key
// frame. A file is
//
//   RIFF 'AVI '
//     LIST 'hdrl'
//       'avih'  main header (56 bytes): frame time, flags, frame count, size
//       LIST 'strl'
//         'strh'  stream header (56 bytes): 'vids', handler, scale/rate, length, frame rectangle
//         'strf'  40-byte bitmap header of the frames (width, height, compression, bit depth)
//     LIST 'movi'
//       '00dc' one chunk per frame (Motion-JPEG) or '00db' (bottom-up 24-bit rows, 4-byte stride)
//     'idx1'   16 bytes per frame: chunk id, key-frame flag, offset from 'movi', size
//
// The header is of fixed size, so the writer can keep the sizes and counts up to date after
// every frame at known offsets; a file whose writer was killed lacks only 'idx1'.
#include <cstdint>

namespace korvan::avi {

constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

inline constexpr std::uint32_t kRiff = FourCc('R', 'I', 'F', 'F');
inline constexpr std::uint32_t kAvi = FourCc('A', 'V', 'I', ' ');
inline constexpr std::uint32_t kList = FourCc('L', 'I', 'S', 'T');
inline constexpr std::uint32_t kHdrl = FourCc('h', 'd', 'r', 'l');
inline constexpr std::uint32_t kAvih = FourCc('a', 'v', 'i', 'h');
inline constexpr std::uint32_t kStrl = FourCc('s', 't', 'r', 'l');
inline constexpr std::uint32_t kStrh = FourCc('s', 't', 'r', 'h');
inline constexpr std::uint32_t kStrf = FourCc('s', 't', 'r', 'f');
inline constexpr std::uint32_t kMovi = FourCc('m', 'o', 'v', 'i');
inline constexpr std::uint32_t kRec = FourCc('r', 'e', 'c', ' ');
inline constexpr std::uint32_t kIdx1 = FourCc('i', 'd', 'x', '1');
inline constexpr std::uint32_t kVids = FourCc('v', 'i', 'd', 's');
inline constexpr std::uint32_t kMjpg = FourCc('M', 'J', 'P', 'G');
inline constexpr std::uint32_t kDib = FourCc('D', 'I', 'B', ' ');
inline constexpr std::uint32_t kCompressedChunk = FourCc('0', '0', 'd', 'c');
inline constexpr std::uint32_t kRawChunk = FourCc('0', '0', 'd', 'b');

inline constexpr std::uint32_t kAvifHasIndex = 0x10;  // avih flag: an 'idx1' follows 'movi'
inline constexpr std::uint32_t kAviifKeyFrame = 0x10;  // idx1 flag
inline constexpr std::uint32_t kBiRgb = 0;             // uncompressed bitmap rows

// Fixed offsets of the header this writer lays out.
inline constexpr std::uint32_t kRiffSizeAt = 4;
inline constexpr std::uint32_t kAvihAt = 24;             // 'avih' chunk header
inline constexpr std::uint32_t kAvihFlagsAt = 24 + 8 + 12;
inline constexpr std::uint32_t kAvihFramesAt = 24 + 8 + 16;
inline constexpr std::uint32_t kStrhAt = 100;            // 'strh' chunk header
inline constexpr std::uint32_t kStrhLengthAt = 100 + 8 + 32;
inline constexpr std::uint32_t kMoviListAt = 212;        // 'LIST' of 'movi'
inline constexpr std::uint32_t kMoviSizeAt = kMoviListAt + 4;
inline constexpr std::uint32_t kMoviFourCcAt = kMoviListAt + 8;  // idx1 offsets count from here
inline constexpr std::uint32_t kHeaderBytes = kMoviListAt + 12;  // where the first frame goes

inline constexpr std::uint32_t kMainHeaderBytes = 56;
inline constexpr std::uint32_t kStreamHeaderBytes = 56;
inline constexpr std::uint32_t kBitmapHeaderBytes = 40;
inline constexpr std::uint32_t kIndexEntryBytes = 16;
inline constexpr std::uint32_t kSuggestedBufferSize = 1000000;

// Bytes of one uncompressed row: three per pixel, padded to a multiple of four.
constexpr std::uint32_t RawStride(std::uint32_t width, std::uint32_t bitCount = 24) {
  return ((width * bitCount + 31) / 32) * 4;
}

}  // namespace korvan::avi
