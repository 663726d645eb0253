#pragma once
// Test helpers: a private temporary directory removed with everything in it, and an
// environment variable set for the lifetime of an object and restored afterwards.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvan::test {

class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path of `name` inside the directory.
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

class CScopedEnv {
 public:
  // Sets `name` to `value`, or unsets it when `value` is std::nullopt.
  CScopedEnv(std::string name, std::optional<std::string> value);
  ~CScopedEnv();
  CScopedEnv(const CScopedEnv&) = delete;
  CScopedEnv& operator=(const CScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A temporary directory named by an environment variable while it lives, e.g. a private
// KORVAN_SETTINGS_DIR for one test.
class CTempEnvDir : public CTempDir {
 public:
  explicit CTempEnvDir(std::string variable) : env_(std::move(variable), Path()) {}

 private:
  CScopedEnv env_;
};

// Reads a whole file ("" when it cannot be read) and writes one (true on success).
std::string ReadTextFile(const std::string& path);
bool WriteTextFile(const std::string& path, std::string_view text);

}  // namespace korvan::test
