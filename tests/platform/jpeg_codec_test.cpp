/*
 * Checks the JPEG codec end to end. Pictures are built in memory, encoded with EncodeJpeg or
 * EncodeJpegToFile, then read back through ReadJpegHeader, DecodeJpeg, DecodeJpegInto or
 * DecodeJpegFile and compared pixel by pixel within a tolerance. Helpers build a test picture,
 * compare pixels away from its sharp edge and find the frame header so tests can patch its size
 * bytes. Failure tests check that bad input, damaged data and oversize headers are refused with an
 * error text and leave the output empty or untouched. A second block writes four-channel CMYK and
 * YCCK files through plain libjpeg and checks that they decode to the expected blue, green, red
 * values.
 */
#include "platform/jpeg_codec.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstdio>

#include <jpeglib.h>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/file_bytes.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

// A smooth picture (gradients compress well and come back close) with a sharp vertical edge at
// x = width / 2 that would drift from row to row if a stride were misread.
CFrameImage MakeTestPicture(int width, int height) {
  CFrameImage picture;
  EXPECT_TRUE(picture.Allocate(width, height));
  // Padding bytes hold a value that would show up as a bright stripe if read as pixels.
  std::fill_n(picture.Pixels(), picture.PixelBytes(), std::uint8_t{0xFF});
  // Channel 0 holds 30 or 200 depending on the side. Channels 1 and 2 rise from 40 and 60 by less
  // than 100 across the picture, so no value clips. For example, with width 64, x = 63 gives 60 +
  // 6300 / 64 = 158.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      // With width 101 the jump is at x = 50.
      row[3 * x + 0] = static_cast<std::uint8_t>(right ? 200 : 30);
      row[3 * x + 1] = static_cast<std::uint8_t>(40 + (y * 100) / height);
      row[3 * x + 2] = static_cast<std::uint8_t>(60 + (x * 100) / width);
    }
  }
  return picture;
}

std::vector<std::uint8_t> Encode(const CFrameImage& picture, int quality = 90) {
  std::vector<std::uint8_t> jpeg;
  std::string error;
  // A failed encode is recorded as a test failure, but whatever jpeg holds is still returned so
  // the caller's own checks can report what went wrong.
  EXPECT_TRUE(EncodeJpeg(picture.View(), quality, jpeg, &error)) << error;
  return jpeg;
}

// actual is read with its own stride, so it can be a decoded picture or a caller's buffer whose
// stride differs from expected's.
void ExpectClose(const CFrameImage& expected, const std::uint8_t* actual, int actualStride,
                 int tolerance) {
  for (int y = 0; y < expected.Height(); ++y) {
    // Away from the edge, where 4:2:0 chroma and ringing are allowed to blur.
    for (int x = 0; x < expected.Width(); ++x) {
      // With width 64 this skips x = 29 to 35.
      if (std::abs(x - expected.Width() / 2) < 4) continue;
      for (int c = 0; c < 3; ++c) {
        const int want = expected.Row(y)[3 * x + c];
        // The row index is widened before multiplying so the offset is computed in size_t.
        const int got = actual[static_cast<std::size_t>(y) * actualStride + 3 * x + c];
        // ASSERT_NEAR returns from this helper on the first bad channel, so one misread stride
        // does not flood the log with thousands of failures.
        ASSERT_NEAR(got, want, tolerance) << "x=" << x << " y=" << y << " channel " << c;
      }
    }
  }
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Offset of the frame header's height field (after FFCx, length and precision), walking the
// marker segments so that bytes inside other segments are never mistaken for markers.
std::size_t FrameHeaderOffset(const std::vector<std::uint8_t>& jpeg, std::uint8_t& sofMarker) {
  std::size_t pos = 2;  // after SOI
  while (pos + 4 <= jpeg.size()) {
    EXPECT_EQ(jpeg[pos], 0xFF);
    const std::uint8_t marker = jpeg[pos + 1];
    // Each segment is 0xFF, a marker byte and a two-byte big-endian length that counts itself but
    // not the marker, hence the step of 2 + length below.
    const std::size_t length = (std::size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
    // In the JPEG standard 0xC4, 0xC8 and 0xCC lie in this range but are not frame headers, so
    // they are stepped over like any other segment.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      sofMarker = marker;
      // Skips marker (2), length (2) and precision (1). Height and then width follow, each as two
      // big-endian bytes.
      return pos + 5;
    }
    pos += 2 + length;
  }
  ADD_FAILURE() << "no frame header";
  // 0 is returned only after a failure has been recorded.
  return 0;
}

TEST(JpegCodec, RoundTripInMemoryKeepsPixels) {
  const CFrameImage original = MakeTestPicture(64, 48);
  const std::vector<std::uint8_t> jpeg = Encode(original);

  JpegHeader header;
  ASSERT_TRUE(ReadJpegHeader(jpeg, header));
  EXPECT_EQ(header.width, 64);
  EXPECT_EQ(header.height, 48);

  CFrameImage decoded;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(jpeg, decoded, &error)) << error;
  EXPECT_EQ(decoded.Width(), 64);
  EXPECT_EQ(decoded.Height(), 48);
  // 64 × 3 = 192 bytes per row needs no padding.
  EXPECT_EQ(decoded.Stride(), 192);
  ExpectClose(original, decoded.Pixels(), decoded.Stride(), 12);
}

TEST(JpegCodec, OddWidthWithPaddedRowsIsNotSheared) {
  const CFrameImage original = MakeTestPicture(101, 75);
  // 101 × 3 = 303 bytes of pixels, so byte 303 of each row is padding that MakeTestPicture filled
  // with 0xFF. An encoder that took the stride as 3 × width would shift every row by one more
  // byte.
  ASSERT_EQ(original.Stride(), 304);
  const std::vector<std::uint8_t> jpeg = Encode(original);

  CFrameImage decoded;
  ASSERT_TRUE(DecodeJpeg(jpeg, decoded));
  ASSERT_EQ(decoded.Stride(), 304);
  ExpectClose(original, decoded.Pixels(), decoded.Stride(), 12);
  for (int y = 0; y < decoded.Height(); ++y) {
    // Decoded padding must be 0, not the 0xFF of the source picture.
    EXPECT_EQ(decoded.Row(y)[303], 0) << "padding of row " << y;
  }

  // Into a caller's buffer with a wider stride: the padding past each row stays untouched.
  const int stride = 320;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride) * 75, 0xAB);
  // Stride 320 leaves 17 bytes after each 303-byte row, and all of them must keep their 0xAB.
  ASSERT_TRUE(DecodeJpegInto(jpeg, buffer.data(), 101, 75, stride));
  ExpectClose(original, buffer.data(), stride, 12);
  for (int y = 0; y < 75; ++y) {
    for (int i = 303; i < stride; ++i) ASSERT_EQ(buffer[static_cast<std::size_t>(y) * stride + i], 0xAB);
  }
}

TEST(JpegCodec, EncodesBaselineWithTwoByTwoChromaSubsampling) {
  // Quality 30 and a size of 33 × 17, which does not fill whole 16 × 16 blocks, must still give
  // 4:2:0.
  const std::vector<std::uint8_t> jpeg = Encode(MakeTestPicture(33, 17), 30);
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = -1, colorspace = -1;
  // TurboJPEG reads only the headers here to report how the file was encoded.
  ASSERT_EQ(tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                                &colorspace),
            0);
  tjDestroy(handle);
  EXPECT_EQ(subsampling, TJSAMP_420);
  EXPECT_EQ(colorspace, TJCS_YCbCr);
  std::uint8_t sof = 0;
  // Only the marker matters here; the returned offset is ignored.
  FrameHeaderOffset(jpeg, sof);
  EXPECT_EQ(sof, 0xC0) << "baseline DCT frame expected";
}

TEST(JpegCodec, QualityChangesSizeAndIsRangeChecked) {
  const CFrameImage picture = MakeTestPicture(64, 64);
  // For the same picture, a lower quality must give a smaller file.
  EXPECT_LT(Encode(picture, 10).size(), Encode(picture, 100).size());

  std::vector<std::uint8_t> jpeg;
  std::string error;
  // 0 and 101 sit on either side of the 10 and 100 accepted above; -5 checks a negative value.
  for (int quality : {0, 101, -5}) {
    EXPECT_FALSE(EncodeJpeg(picture.View(), quality, jpeg, &error)) << quality;
    EXPECT_NE(error.find("quality"), std::string::npos);
  }
}

TEST(JpegCodec, RefusesBadEncodeInput) {
  const CFrameImage picture = MakeTestPicture(16, 16);
  std::vector<std::uint8_t> jpeg;
  struct Case {
    ConstBgrView view;
    const char* why;
  };
  // The last view claims kJpegMaxSide + 1 pixels over a 16 × 16 buffer, so the size limit must be
  // checked before any pixel is read.
  const Case cases[] = {
      {{nullptr, 16, 16, 48}, "no pixels"},
      {{picture.Pixels(), 16, 16, 47}, "stride shorter than a row"},
      {{picture.Pixels(), 0, 16, 48}, "zero width"},
      {{picture.Pixels(), 16, -1, 48}, "negative height"},
      {{picture.Pixels(), kJpegMaxSide + 1, 1, 3 * (kJpegMaxSide + 1)}, "too wide"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(EncodeJpeg(c.view, 50, jpeg, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    // A refused encode leaves the output vector empty.
    EXPECT_TRUE(jpeg.empty()) << c.why;
  }
}

TEST(JpegCodec, TruncatedOrGarbageDataFails) {
  const std::vector<std::uint8_t> jpeg = Encode(MakeTestPicture(64, 64));
  // The fixed seed makes the garbage the same on every run.
  std::mt19937 random(7);
  std::vector<std::uint8_t> garbage(4000);
  for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());
  // A JPEG start marker followed by garbage.
  std::vector<std::uint8_t> fakeStart = garbage;
  // Only the two start bytes are valid, so the decoder gets past its first check and has to fail
  // later.
  fakeStart[0] = 0xFF;
  fakeStart[1] = 0xD8;

  struct Case {
    std::vector<std::uint8_t> data;
    const char* why;
  };
  const std::vector<Case> cases = {
      {std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "truncated half"},
      {std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 2), "missing end marker"},
      {std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 300), "headers only"},
      {garbage, "random bytes"},
      {fakeStart, "start marker then garbage"},
      {{}, "empty"},
  };
  for (const Case& c : cases) {
    CFrameImage decoded;
    std::string error;
    EXPECT_FALSE(DecodeJpeg(c.data, decoded, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    EXPECT_TRUE(decoded.Empty()) << c.why;
    EXPECT_EQ(decoded.Width(), 0) << c.why;

    std::vector<std::uint8_t> buffer(64 * 64 * 3);
    // The true size of the good picture is passed, so a refusal can only come from the data.
    EXPECT_FALSE(DecodeJpegInto(c.data, buffer.data(), 64, 64, 64 * 3)) << c.why;
  }
}

TEST(JpegCodec, TruncatedFileFails) {
  test::CTempDir dir;
  const std::vector<std::uint8_t> jpeg = Encode(MakeTestPicture(80, 60));
  const std::string path = dir.File("half.jpg");
  // Only the first three quarters of the file are kept.
  WriteBytes(path, std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4));

  CFrameImage decoded;
  std::string error;
  EXPECT_FALSE(DecodeJpegFile(path, decoded, &error));
  // The error must name the file, both for damaged data and for a missing file.
  EXPECT_NE(error.find("half.jpg"), std::string::npos) << error;
  EXPECT_FALSE(DecodeJpegFile(dir.File("missing.jpg"), decoded, &error));
  EXPECT_NE(error.find("missing.jpg"), std::string::npos) << error;
  EXPECT_FALSE(DecodeJpegFile(dir.Path(), decoded, &error)) << "a directory is no picture";
}

TEST(JpegCodec, OversizeHeadersAreRefused) {
  const std::vector<std::uint8_t> jpeg = Encode(MakeTestPicture(16, 16));
  std::uint8_t sof = 0;
  const std::size_t at = FrameHeaderOffset(jpeg, sof);
  struct Case {
    int width, height;
  };
  // Each size is written into the frame header of a valid 16 × 16 file, so everything except the
  // size stays readable.
  for (Case c : {Case{kJpegMaxSide + 1, 16}, Case{16, 20000}, Case{16384, 8192}}) {
    std::vector<std::uint8_t> patched = jpeg;
    // Big-endian height first, then width. For example, 20000 = 0x4E20 is written as 0x4E, 0x20.
    patched[at] = static_cast<std::uint8_t>(c.height >> 8);
    patched[at + 1] = static_cast<std::uint8_t>(c.height);
    patched[at + 2] = static_cast<std::uint8_t>(c.width >> 8);
    patched[at + 3] = static_cast<std::uint8_t>(c.width);

    JpegHeader header;
    std::string error;
    EXPECT_FALSE(ReadJpegHeader(patched, header, &error)) << c.width << "x" << c.height;
    // The error must give the patched size as width x height, for example 16x20000.
    EXPECT_NE(error.find(std::to_string(c.width) + "x" + std::to_string(c.height)),
              std::string::npos)
        << error;
    CFrameImage decoded;
    // DecodeJpeg must refuse the same headers and leave the picture empty.
    EXPECT_FALSE(DecodeJpeg(patched, decoded));
    EXPECT_TRUE(decoded.Empty());
  }
}

TEST(JpegCodec, DecodeIntoRefusesOtherSizes) {
  const std::vector<std::uint8_t> jpeg = Encode(MakeTestPicture(32, 24));
  std::vector<std::uint8_t> buffer(64 * 48 * 3, 0x55);
  std::string error;
  // The 64 × 48 target does not match the 32 × 24 picture, and the error names the picture's size.
  EXPECT_FALSE(DecodeJpegInto(jpeg, buffer.data(), 64, 48, 64 * 3, &error));
  EXPECT_NE(error.find("32x24"), std::string::npos) << error;
  // A refused call writes nothing into the buffer.
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(64 * 48 * 3, 0x55));
  // 32 × 3 = 96 bytes per row, so a stride of 95 is one byte short.
  EXPECT_FALSE(DecodeJpegInto(jpeg, buffer.data(), 32, 24, 95)) << "stride too short";
}

TEST(JpegCodec, DecodeReusesAndResetsThePicture) {
  CFrameImage picture;
  ASSERT_TRUE(DecodeJpeg(Encode(MakeTestPicture(40, 30)), picture));
  // The second, smaller decode must resize the picture rather than keep the 40 × 30 layout.
  ASSERT_TRUE(DecodeJpeg(Encode(MakeTestPicture(10, 8)), picture));
  EXPECT_EQ(picture.Width(), 10);
  EXPECT_EQ(picture.Height(), 8);
  // 10 × 3 = 30 bytes of pixels, padded to 32.
  EXPECT_EQ(picture.Stride(), 32);
  // PixelBytes is stride times height: 32 × 8 = 256.
  EXPECT_EQ(picture.PixelBytes(), 32u * 8);
}

TEST(JpegCodec, EncodeToFileReplacesWholeFilesOnly) {
  test::CTempDir dir;
  const std::string path = dir.File("picture.jpg");
  const CFrameImage first = MakeTestPicture(48, 32);
  std::string error;
  ASSERT_TRUE(EncodeJpegToFile(first.View(), 80, path, &error)) << error;
  CFrameImage decoded;
  ASSERT_TRUE(DecodeJpegFile(path, decoded, &error)) << error;
  // The tolerance is 14 here against 12 elsewhere, because this file was written at quality 80
  // rather than 90.
  ExpectClose(first, decoded.Pixels(), decoded.Stride(), 14);

  // A second picture replaces the first.
  ASSERT_TRUE(EncodeJpegToFile(MakeTestPicture(20, 10).View(), 80, path));
  JpegHeader header;
  ASSERT_TRUE(ReadJpegFileHeader(path, header));
  EXPECT_EQ(header.width, 20);

  // A failed encode keeps the file that was there.
  std::vector<std::uint8_t> before;
  ASSERT_TRUE(ReadFileBytes(path, before, 1 << 20));
  // Quality 0 is refused, so nothing may reach the file.
  EXPECT_FALSE(EncodeJpegToFile(first.View(), 0, path, &error));
  std::vector<std::uint8_t> after;
  ASSERT_TRUE(ReadFileBytes(path, after, 1 << 20));
  EXPECT_EQ(before, after);

  // No temporary files are left behind.
  int files = 0;
  // Only picture.jpg may remain after the replacement and the failed write.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().filename(), "picture.jpg");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(JpegCodec, EncodeToFileInMissingDirectoryLeavesNothing) {
  test::CTempDir dir;
  std::string error;
  EXPECT_FALSE(
      EncodeJpegToFile(MakeTestPicture(8, 8).View(), 50, dir.File("absent/picture.jpg"), &error));
  EXPECT_NE(error.find("absent"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace korvan

namespace korvan {
namespace {

// Inks of one flat picture and the light they should give.
struct InkCase {
  const char* name;
  J_COLOR_SPACE space;  // JCS_CMYK or JCS_YCCK as stored in the file
  bool adobeMarker;     // with it, the stored values are inverted (0 = full ink)
  std::uint8_t ink[4];  // cyan, magenta, yellow, black; 255 = full ink
  // Expected blue, green, red after decoding, within 6.
  std::uint8_t bgr[3];
};

// Writes a 16x16 four-channel JPEG through the plain libjpeg interface, which (unlike the
// TurboJPEG one) can store CMYK as such and leave out the Adobe marker.
std::vector<std::uint8_t> EncodeInk(const InkCase& ink) {
  constexpr int kSide = 16;
  std::uint8_t stored[4];
  for (int c = 0; c < 4; ++c) {
    // With the Adobe marker the file stores 255 - ink, so full magenta 255 is stored as 0.
    stored[c] = ink.adobeMarker ? static_cast<std::uint8_t>(255 - ink.ink[c]) : ink.ink[c];
  }
  std::vector<std::uint8_t> row(kSide * 4);
  for (int x = 0; x < kSide; ++x) std::copy_n(stored, 4, row.data() + 4 * x);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates and grows the output buffer with malloc. out and size hold the result
  // after jpeg_finish_compress, and the buffer is released with std::free below.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = kSide;
  cinfo.image_height = kSide;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // jpeg_set_defaults picks a stored colour space from in_color_space, so the wanted one is set
  // after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, ink.space);
  // jpeg_set_colorspace turns the Adobe marker on for CMYK and YCCK, so this line must come after
  // it to leave the marker out in the plain case.
  cinfo.write_Adobe_marker = ink.adobeMarker ? TRUE : FALSE;
  // TRUE keeps the quantization values within baseline limits.
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < kSide; ++y) {
    // jpeg_write_scanlines takes an array of row pointers. The same row is written 16 times to
    // make a flat picture.
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

TEST(JpegCodec, DecodesCmykAndYcckToBlueGreenRed) {
  // Worked example for inverted CMYK red: no cyan leaves red at 255, while full magenta and yellow
  // take green and blue to 0, giving blue 0, green 0, red 255. Half black gives 255 × (255 - 128)
  // / 255 = 127.
  const InkCase cases[] = {
      {"inverted CMYK, red", JCS_CMYK, true, {0, 255, 255, 0}, {0, 0, 255}},
      {"inverted CMYK, half black", JCS_CMYK, true, {0, 0, 0, 128}, {127, 127, 127}},
      {"plain CMYK, cyan", JCS_CMYK, false, {255, 0, 0, 0}, {255, 255, 0}},
      {"inverted YCCK, blue", JCS_YCCK, true, {255, 255, 0, 0}, {255, 0, 0}},
      {"inverted YCCK, white", JCS_YCCK, true, {0, 0, 0, 0}, {255, 255, 255}},
  };
  for (const InkCase& ink : cases) {
    SCOPED_TRACE(ink.name);
    const std::vector<std::uint8_t> jpeg = EncodeInk(ink);
    CFrameImage picture;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(jpeg, picture, &error)) << error;
    ASSERT_EQ(picture.Width(), 16);
    // Samples every fifth pixel (0, 5, 10, 15) in each direction.
    for (int y = 0; y < picture.Height(); y += 5) {
      for (int x = 0; x < picture.Width(); x += 5) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_NEAR(picture.Row(y)[3 * x + c], ink.bgr[c], 6) << "x=" << x << " y=" << y;
        }
      }
    }
  }
}

TEST(JpegCodec, TruncatedCmykFails) {
  const InkCase red{"red", JCS_CMYK, true, {0, 255, 255, 0}, {0, 0, 255}};
  std::vector<std::uint8_t> jpeg = EncodeInk(red);
  // Cut inside the entropy-coded data, after the last header segment.
  const std::uint8_t sos[] = {0xFF, 0xDA};
  // The first 0xFF 0xDA is the start-of-scan marker, and the entropy-coded data follows its
  // header.
  const auto scan = std::search(jpeg.begin(), jpeg.end(), std::begin(sos), std::end(sos));
  ASSERT_NE(scan, jpeg.end());
  const auto scanAt = static_cast<std::size_t>(scan - jpeg.begin());
  // Keeps 16 bytes past the marker, which is the marker plus a four-component scan header, then
  // half of what follows. For example, a 600-byte file with the marker at 400 is cut to 416 + 92 =
  // 508 bytes.
  jpeg.resize(scanAt + 16 + (jpeg.size() - scanAt - 16) / 2);
  CFrameImage picture;
  std::string error;
  EXPECT_FALSE(DecodeJpeg(jpeg, picture, &error));
  // Cut scan data must be reported as damaged.
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

}  // namespace
}  // namespace korvan
