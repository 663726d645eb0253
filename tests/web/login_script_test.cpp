// The start page answers the station's challenge with its own SHA-256 in JavaScript; it must
// agree with the HMAC-SHA256 the station checks. The script runs in headless Chromium.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

const char* const kChromium = "/usr/bin/chromium";

std::string PageScript() {
  return std::filesystem::canonical(std::string(KORVAN_TEST_DATA_DIR) + "/../../resources/station/web/korvan.js");
}

std::string HmacHex(const std::string& key, const std::string& message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

// A JavaScript string literal of plain ASCII or UTF-8 text without quotes or backslashes.
std::string JsString(const std::string& text) { return "'" + text + "'"; }

struct Vector {
  std::string key;
  std::string message;
};

TEST(LoginScriptTest, ResponseMatchesTheStationsHmac) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "no Chromium on this machine";
  const std::vector<Vector> vectors = {
      {"secret", "0123456789"},                    // the vector the station's tests use too
      {"", "0000000000"},                          // an empty password
      {"p\xC3\xA4sswo\xCC\x88rd", "9876543210"},   // UTF-8 bytes of the password
      {std::string(64, 'k'), "1111111111"},        // a key of exactly one block
      {std::string(65, 'k'), "2222222222"},        // a longer key is hashed first
      {"k", std::string(55, 'm')},                 // the messages around SHA-256's padding bounds
      {"k", std::string(56, 'm')},
      {"k", std::string(64, 'm')},
      {"k", std::string(200, 'm')},
  };
  std::string calls;
  for (const Vector& v : vectors) {
    calls += "out.push(KorvanAuth.hmacHex(" + JsString(v.key) + ", " + JsString(v.message) + "));\n";
  }
  test::CTempDir dir;
  const std::string page = dir.File("hmac.html");
  ASSERT_TRUE(test::WriteTextFile(
      page, "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><script src='file://" + PageScript() +
                "'></script><script>\nvar out = [];\n" + calls +
                "out.push(KorvanAuth.loginResponse('secret', '0123456789'));\n"
                "document.body.textContent = '[' + out.join(',') + ']';\n</script></body></html>"));

  test::ChildProcess chromium(kChromium, {"--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + dir.File("profile"),
                                          "--dump-dom", "file://" + page},
                              {{"HOME", dir.Path()}});
  test::CKillTimer limit(chromium.Pid(), std::chrono::seconds(120));
  ASSERT_EQ(chromium.Wait(), 0) << chromium.Stderr();
  const std::string& dom = chromium.Stdout();
  const std::size_t open = dom.find('[');
  const std::size_t close = dom.find(']', open);
  ASSERT_NE(close, std::string::npos) << dom;
  std::vector<std::string> results;
  std::string list = dom.substr(open + 1, close - open - 1);
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    results.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  ASSERT_EQ(results.size(), vectors.size() + 1) << dom;
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    EXPECT_EQ(results[i], HmacHex(vectors[i].key, vectors[i].message)) << "vector " << i;
  }
  EXPECT_EQ(results.back(), HmacHex("secret", "0123456789").substr(0, 20)) << "the first 20 hex digits";
}

}  // namespace
}  // namespace korvan
