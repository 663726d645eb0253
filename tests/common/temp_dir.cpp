/*
 * Implements the test helpers: a uniquely named temporary directory removed on destruction, an
 * environment variable changed for an object's lifetime, and whole-file reads and writes in binary
 * mode.
 */
#include "common/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvan::test {

CTempDir::CTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvan-test-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX in place, so pattern's own buffer is passed and
  // afterwards holds the created directory's name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

CTempDir::~CTempDir() {
  // The error_code overloads keep the destructor from throwing when removal fails.
  std::error_code ignored;
  // Give back permissions a test took away so that everything can be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

CScopedEnv::CScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The old value is saved before it is changed; if the variable was unset, saved_ stays empty and
  // the destructor unsets it again.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

CScopedEnv::~CScopedEnv() {
  if (saved_) {
    ::setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

std::string ReadTextFile(const std::string& path) {
  // Binary mode keeps bytes unchanged, with no newline translation; a file that fails to open
  // yields "".
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteTextFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A failed open or short write leaves the stream failed, which gives false.
  return static_cast<bool>(out);
}

}  // namespace korvan::test
