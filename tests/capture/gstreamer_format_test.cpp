// The camera format's nine numbers, the caps they ask a camera for, and the password kept out of
// a camera address.
#include <gtest/gtest.h>

#include "capture/gstreamer_format.h"
#include "capture/gstreamer_url.h"

namespace korvan {
namespace {

TEST(GStreamerFormat, NineNumbersBecomeCapsAndTextBothWays) {
  // 320 x 240 RGB24 at 333333 x 100 ns, as a camera's property page leaves it.
  const std::optional<GStreamerFormat> rgb = FormatFromText("230400|333333|0|0|24|0|230400|320|240");
  ASSERT_TRUE(rgb.has_value());
  EXPECT_EQ(FormatToCaps(*rgb), "video/x-raw,format=BGR,width=320,height=240,framerate=30/1");
  EXPECT_EQ(FormatToText(*rgb), "230400|333333|0|0|24|0|230400|320|240");

  struct Case {
    GStreamerFormat format;
    std::string caps;
  };
  const Case cases[] = {
      {FormatFromCaps("image/jpeg", "", 640, 480, 15, 1), "image/jpeg,width=640,height=480,framerate=15/1"},
      {FormatFromCaps("video/x-raw", "YUY2", 160, 120, 30000, 1001),
       "video/x-raw,format=YUY2,width=160,height=120,framerate=30000/1001"},
      {FormatFromCaps("video/x-raw", "NV12", 1280, 720, 0, 1), "video/x-raw,format=NV12,width=1280,height=720"},
      // An odd rate is kept as the exact fraction of its frame time.
      {FormatFromCaps("video/x-h264", "", 352, 288, 7, 3), "video/x-h264,width=352,height=288,framerate=5000000/2142857"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatToCaps(c.format), c.caps);
    EXPECT_EQ(FormatFromText(FormatToText(c.format)), c.format) << c.caps;
  }
  EXPECT_EQ(DescribeFormat(cases[0].format), "MJPG 640 x 480, 15 fps");
  EXPECT_EQ(FourccText(cases[1].format.compression), "YUY2");
}

TEST(GStreamerFormat, MalformedTextIsNoFormat) {
  for (const char* text : {"", "1|2|3|4|5|6|7|8", "1|2|3|4|5|6|7|8|9|10", "1|2|3|4|x|6|7|8|9", "1|2|3|4|5|6|7|8|9 ",
                           "1||3|4|5|6|7|8|9"}) {
    EXPECT_FALSE(FormatFromText(text).has_value()) << text;
  }
  // Numbers are 32-bit signed as stored; a negative one is read as such.
  EXPECT_EQ(FormatFromText("0|0|0|0|24|0|0|-1|240")->width, -1);
}

TEST(CameraAddress, PasswordIsTakenOutPutBackAndMasked) {
  struct Case {
    const char* full;
    const char* url;
    const char* password;
  };
  const Case cases[] = {
      {"rtsp://admin:s3cret@10.0.0.7:554/stream1", "rtsp://admin@10.0.0.7:554/stream1", "s3cret"},
      {"http://cam/mjpg?user=a@b", "http://cam/mjpg?user=a@b", ""},  // '@' after the host is no user part
      {"rtsp://u:p@ss@host/x", "rtsp://u@host/x", "p@ss"},
      {"rtsp://viewer@host/x", "rtsp://viewer@host/x", ""},
      {"file:///tmp/a.mp4", "file:///tmp/a.mp4", ""},
      {"not an address", "not an address", ""},
  };
  for (const Case& c : cases) {
    const UrlWithoutPassword split = SplitUrlPassword(c.full);
    EXPECT_EQ(split.url, c.url);
    EXPECT_EQ(split.password, c.password);
    EXPECT_EQ(JoinUrlPassword(split.url, split.password), c.full);
  }
  EXPECT_EQ(MaskUrlPassword("Could not open rtsp://admin:s3cret@cam/a and http://x:y@b/"),
            "Could not open rtsp://admin:***@cam/a and http://x:***@b/");
  EXPECT_EQ(JoinUrlPassword("rtsp://host/x", "lost"), "rtsp://host/x");
}

TEST(CameraAddress, LoginAndEndpointAreTakenApart) {
  struct Case {
    const char* full;
    const char* url;
    const char* user;
    const char* password;
    const char* host;  // empty: no endpoint
    int port;
  };
  const Case cases[] = {
      {"rtsp://viewer@192.168.1.64:8554/stream1", "rtsp://192.168.1.64:8554/stream1", "viewer", "", "192.168.1.64", 8554},
      {"rtsp://u:p@ss@cam.local/x", "rtsp://cam.local/x", "u", "p@ss", "cam.local", 554},
      {"RTSPS://cam/x", "RTSPS://cam/x", "", "", "cam", 322},
      {"http://a%40b:pw@[fe80::1]/mjpg", "http://[fe80::1]/mjpg", "a%40b", "pw", "fe80::1", 80},
      {"https://cam:8443", "https://cam:8443", "", "", "cam", 8443},
      {"rtsp://cam:99999/x", "rtsp://cam:99999/x", "", "", "", 0},
      {"file:///tmp/a.mp4", "file:///tmp/a.mp4", "", "", "", 0},
      {"srt://cam/x", "srt://cam/x", "", "", "", 0},  // a scheme whose port is not known
  };
  for (const Case& c : cases) {
    const UrlLogin login = SplitUrlLogin(c.full);
    EXPECT_EQ(login.url, c.url);
    EXPECT_EQ(login.user, c.user);
    EXPECT_EQ(login.password, c.password);
    const std::optional<UrlEndpoint> endpoint = UrlHostPort(c.full);
    EXPECT_EQ(endpoint.has_value(), *c.host != '\0') << c.full;
    if (endpoint) {
      EXPECT_EQ(endpoint->host, c.host);
      EXPECT_EQ(endpoint->port, c.port);
    }
  }
}

}  // namespace
}  // namespace korvan
