// Runs korvan --set-password as the owner of a station without a window does: the password comes
// on standard input and lands in the store encrypted for the station directory.
#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "platform/machine_key.h"
#include "platform/password_cipher.h"

namespace korvan {
namespace {

class SetPasswordCli : public ::testing::Test {
 protected:
  // Pipes `input` into korvan --set-password with `args`; its exit status.
  int SetPassword(const std::string& input, const std::vector<std::string>& args, std::string* err = nullptr) {
    // sh -c SCRIPT korvan INPUT ARGS...: the script takes the input off the arguments.
    std::vector<std::string> shell = {"-c", "input=$1; shift; printf '%s' \"$input\" | \"$0\" --set-password \"$@\"",
                                      KORVAN_BINARY, input};
    shell.insert(shell.end(), args.begin(), args.end());
    return test::RunToEnd("/bin/sh", shell, sandbox_.env, sandbox_.station, nullptr, err);
  }
  std::string Export(const std::vector<std::string>& args = {}) {
    std::string out;
    std::vector<std::string> all = {"--settings-export"};
    all.insert(all.end(), args.begin(), args.end());
    test::RunToEnd(KORVAN_BINARY, all, sandbox_.env, sandbox_.station, &out);
    return out;
  }
  // The stored text of `value`, without its quotes; "" when it is not there.
  static std::string StoredValue(const std::string& exported, const std::string& value) {
    const std::string key = "\"" + value + "\"=\"";
    const std::size_t at = exported.find(key);
    if (at == std::string::npos) return {};
    const std::size_t begin = at + key.size();
    return exported.substr(begin, exported.find('"', begin) - begin);
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
};

TEST_F(SetPasswordCli, APasswordIsStoredEncryptedForTheStationDirectoryAndCleared) {
  std::string err;
  ASSERT_EQ(SetPassword("open sesame\n", {"network", "/c", "2"}, &err), 0) << err;
  EXPECT_EQ(err.find("open sesame"), std::string::npos) << err;
  const std::string exported = Export({"/c", "2"});
  const std::string stored = StoredValue(exported, "NetworkPswd");
  ASSERT_FALSE(stored.empty()) << exported;
  EXPECT_EQ(exported.find("open sesame"), std::string::npos) << exported;
  EXPECT_EQ(DecryptPassword(stored, BuildMachineKey(sandbox_.station + "/")).value_or("?"), "open sesame");
  EXPECT_EQ(StoredValue(Export(), "NetworkPswd"), "") << "camera 2's password only";

  ASSERT_EQ(SetPassword("\n", {"network", "/c", "2"}, &err), 0) << err;
  EXPECT_NE(Export({"/c", "2"}).find("\"NetworkPswd\"=\"\""), std::string::npos);
}

TEST_F(SetPasswordCli, WhatCannotBeAPasswordIsRefusedAndNothingIsWritten) {
  ASSERT_EQ(SetPassword("first\n", {"upload"}), 0);
  const std::string before = Export();
  const struct {
    std::string input;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"x\n", {"telephone"}, "no password is called \"telephone\""},
      {std::string(41, 'a') + "\n", {"upload"}, "at most 40 characters"},
      {"tab\there\n", {"upload"}, "control characters"},
      {"", {"upload"}, "no password on standard input"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(SetPassword(c.input, c.args, &err), 1) << c.says;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(Export(), before) << c.says;
  }
}

}  // namespace
}  // namespace korvan
