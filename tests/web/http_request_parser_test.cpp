// The request line and the path below the web root it names.
#include <gtest/gtest.h>

#include <string>

#include "web/http_content_type.h"
#include "web/http_request_parser.h"

namespace korvan {
namespace {

// One request line with the outcome it should get; for kParsed lines, the path below the web root
// and the query. Every refused line expects an empty path.
struct LineCase {
  const char* received;
  RequestLineOutcome outcome;
  const char* path;
  const char* query;
};

TEST(HttpRequestParserTest, ParsesRequestLinesExactly) {
  // Parsed lines may have several spaces or trailing spaces and may end with a bare LF. Empty
  // segments and '.' are dropped, and '..' removes the segment before it. A missing leading slash
  // is accepted. A path naming a directory gets the default file passed to ParseRequestLine, as
  // '/', '/sub/' and '/a/..' show.
  constexpr RequestLineOutcome ok = RequestLineOutcome::kParsed;
  constexpr RequestLineOutcome bad = RequestLineOutcome::kBadRequest;
  // Forbidden lines are those whose decoded path climbs above the root, contains a backslash or
  // NUL, or has a segment starting with a dot. Encoded forms are refused the same way as plain
  // ones.
  constexpr RequestLineOutcome forbidden = RequestLineOutcome::kForbiddenPath;
  // The query is split off at the first literal '?' and keeps its '?', so an encoded %3F stays in
  // the path and '?a?b' stays whole. Decoding happens once, so %252e becomes %2e and is not read
  // as a dot.
  const LineCase cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", ok, "index.html", ""},
      {"GET /a/b.jpg?x=1 HTTP/1.1\r\nHost: x\r\n\r\n", ok, "a/b.jpg", "?x=1"},
      {"HEAD /index.html HTTP/1.0\r\n", ok, "index.html", ""},
      {"GET   /x   HTTP/1.0  \r\n", ok, "x", ""},
      {"GET //x//y HTTP/1.0\r\n", ok, "x/y", ""},
      {"GET /sub/ HTTP/1.0\r\n", ok, "sub/index.html", ""},
      {"GET /a/./b/../c HTTP/1.0\r\n", ok, "a/c", ""},
      {"GET /a/.. HTTP/1.0\r\n", ok, "index.html", ""},
      {"GET /%41.html HTTP/1.0\r\n", ok, "A.html", ""},
      {"GET /a%20b HTTP/1.0\r\n", ok, "a b", ""},
      {"GET /%252e%252e/x HTTP/1.0\r\n", ok, "%2e%2e/x", ""},
      {"GET /x%3Fy?z HTTP/1.0\r\n", ok, "x?y", "?z"},
      {"GET /admin.sys?a?b HTTP/1.0\r\n", ok, "admin.sys", "?a?b"},
      {"GET index.html HTTP/1.0\r\n", ok, "index.html", ""},
      {"get / HTTP/1.0\r\n", bad, "", ""},
      {"POST / HTTP/1.0\r\n", bad, "", ""},
      {"GET / HTTP/1.2\r\n", bad, "", ""},
      {"GET / http/1.0\r\n", bad, "", ""},
      {"GET / HTTP/1.0\n", ok, "index.html", ""},
      {"GET /x?y HTTP/1.1\nHost: h\n\n", ok, "x", "?y"},
      {"GET / HTTP/1.0\rX\n", bad, "", ""},
      {"GET http://host/x HTTP/1.0\r\n", bad, "", ""},
      {"GET / HTTP/1.0", bad, "", ""},
      {"GET / HTTP/1.0\r", bad, "", ""},
      {"GET /\r\n", bad, "", ""},
      {"GET\r\n", bad, "", ""},
      {"", bad, "", ""},
      {"GET\t/ HTTP/1.0\r\n", bad, "", ""},
      {"GET /%zz HTTP/1.0\r\n", bad, "", ""},
      {"GET /abc% HTTP/1.0\r\n", bad, "", ""},
      {"GET /../x.txt HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /%2e%2e/x.txt HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /%2E%2E%2Fx.txt HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /a/../../x.txt HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /..\\x.txt HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /..%5cx.txt HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /a%00.html HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /.hidden HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /a/.git/config HTTP/1.0\r\n", forbidden, "", ""},
      {"GET /%2ehtpasswd HTTP/1.0\r\n", forbidden, "", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.received);
    const ParsedRequestLine parsed = ParseRequestLine(c.received, "index.html");
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.path, c.path);
    // The query is checked only for parsed lines, since a refused line may still carry one.
    if (c.outcome == ok) {
      EXPECT_EQ(parsed.query, c.query);
    }
  }
}

TEST(HttpRequestParserTest, AnswersAnAbsoluteTargetOnlyForThisServer) {
  // The hosts and the port this server answers to; an absolute target must name one of these hosts
  // and this port.
  const ServerIdentity self{{"192.168.1.5", "cam-host"}, 8080};
  // With port 80, a target may leave the port out or leave it empty after the colon.
  const ServerIdentity onPort80{{"cam-host"}, 80};
  struct AbsoluteCase {
    const char* target;
    const ServerIdentity& self;
    const char* path;  // nullptr: a bad request
    const char* query;
  };
  // A host match ignores case and one trailing dot. A missing path becomes the default file, and a
  // query may follow the port directly. Refused targets: an unknown host, a missing port on 8080
  // (an omitted port counts as 80), a wrong port, text after the port, a port too large, an empty
  // host, user info, a scheme other than http, and malformed forms.
  const AbsoluteCase cases[] = {
      {"http://192.168.1.5:8080/a/b.jpg?x=1", self, "a/b.jpg", "?x=1"},
      {"HTTP://CAM-HOST.:8080/", self, "index.html", ""},
      {"http://cam-host:8080?q", self, "index.html", "?q"},
      {"http://cam-host:8080", self, "index.html", ""},
      {"http://cam-host/x", onPort80, "x", ""},
      {"http://cam-host:/x", onPort80, "x", ""},
      {"http://cam-host:80/x", onPort80, "x", ""},
      {"http://other:8080/x", self, nullptr, ""},
      {"http://192.168.1.5/x", self, nullptr, ""},
      {"http://192.168.1.5:80/x", self, nullptr, ""},
      {"http://192.168.1.5:8080x/x", self, nullptr, ""},
      {"http://192.168.1.5:99999999999/x", self, nullptr, ""},
      {"http://:8080/x", self, nullptr, ""},
      {"http://u@cam-host:8080/x", self, nullptr, ""},
      {"ftp://cam-host:8080/x", self, nullptr, ""},
      {"http:/x", self, nullptr, ""},
      {"x:y", self, nullptr, ""},
  };
  for (const AbsoluteCase& c : cases) {
    SCOPED_TRACE(c.target);
    const ParsedRequestLine parsed =
        ParseRequestLine("GET " + std::string(c.target) + " HTTP/1.1\r\n", "index.html", c.self);
    // target keeps the text exactly as sent, for refused targets too.
    EXPECT_EQ(parsed.target, c.target);
    if (c.path == nullptr) {
      EXPECT_EQ(parsed.outcome, RequestLineOutcome::kBadRequest);
      continue;
    }
    EXPECT_EQ(parsed.outcome, RequestLineOutcome::kParsed);
    EXPECT_EQ(parsed.path, c.path);
    EXPECT_EQ(parsed.query, c.query);
  }
  // Its path is held to the web root like any other.
  EXPECT_EQ(ParseRequestLine("GET http://cam-host:8080/../x HTTP/1.1\r\n", "index.html", self).outcome,
            RequestLineOutcome::kForbiddenPath);
}

TEST(HttpRequestParserTest, KeepsMethodAndTargetAsSent) {
  const ParsedRequestLine head = ParseRequestLine("HEAD /%41?q HTTP/1.1\r\n", "index.html");
  // The method is recorded, and target keeps %41 and the query undecoded.
  EXPECT_EQ(head.method, HttpMethod::kHead);
  EXPECT_EQ(head.target, "/%41?q");
  // A refused path still tells the access log what was asked for.
  const ParsedRequestLine refused = ParseRequestLine("GET /../etc?x HTTP/1.0\r\n", "index.html");
  // Even a forbidden line fills target and query, and the query keeps its leading '?'.
  EXPECT_EQ(refused.target, "/../etc?x");
  EXPECT_EQ(refused.query, "?x");
}

TEST(HttpRequestParserTest, FindsTheEndOfTheLine) {
  // Returns npos until an LF has arrived; a lone trailing CR is not yet an end.
  EXPECT_EQ(FindRequestLineEnd("GET / HTTP/1.0"), std::string_view::npos);
  EXPECT_EQ(FindRequestLineEnd("GET / HTTP/1.0\r"), std::string_view::npos);
  // Returns the offset just past the LF: "GET / HTTP/1.0" is 14 bytes, so the CR is at 14, the LF
  // at 15, and the result is 16.
  EXPECT_EQ(FindRequestLineEnd("GET / HTTP/1.0\r\nHost"), 16u);
}

// The type comes from the file name's extension and ignores case, so .HTM matches like .html.
TEST(HttpContentTypeTest, ComesFromTheBuiltInTable) {
  EXPECT_EQ(ContentTypeFor("index.html"), "text/html");
  EXPECT_EQ(ContentTypeFor("a/b.HTM"), "text/html");
  EXPECT_EQ(ContentTypeFor("kv.jpg"), "image/jpeg");
  EXPECT_EQ(ContentTypeFor("noimage.gif"), "image/gif");
  EXPECT_EQ(ContentTypeFor("avi/clip.avi"), "video/x-msvideo");
  EXPECT_EQ(ContentTypeFor("readme.txt"), "text/plain");
  // An extension missing from the table gives an empty type.
  EXPECT_EQ(ContentTypeFor("data.xyz"), "");
  // A dot in a directory name does not count as the file's extension.
  EXPECT_EQ(ContentTypeFor("dir.jpg/noextension"), "");
  EXPECT_EQ(ContentTypeFor("admin.sys"), "");
}

}  // namespace
}  // namespace korvan
