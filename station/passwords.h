#pragma once
// The station's four passwords: the shell's (asked before the tray menu shows or ends the
// station), the network's (remote commands), the images' (the live and event pictures when
// they are protected) and the telephone's DTMF one. Each is stored encrypted under the machine
// key and is never written anywhere in the clear.
#include <cstddef>
#include <string>

namespace korvan {

// The dialogs accept at most this many characters.
inline constexpr std::size_t kMaxPasswordLength = 40;

enum class PasswordKind { kShell, kNetwork, kImage, kDtmf };

struct StationPasswords {
  std::string shell;    // "ShellPswd", section "Preferences"
  std::string network;  // "NetworkPswd", section "Preferences"
  std::string image;    // "ImagePswd", section "Preferences"
  std::string dtmf;     // "TAPIDTFMPswd", section "Alarm"; digits only

  std::string& Of(PasswordKind kind);
  const std::string& Of(PasswordKind kind) const;
  bool operator==(const StationPasswords&) const = default;
};

// The settings section and value name a password is stored under.
const char* PasswordSection(PasswordKind kind);
const char* PasswordValueName(PasswordKind kind);

// Reads the four passwords. One that is absent, cannot be decrypted under this machine's key or
// is longer than a password can be leaves that password empty.
void LoadPasswords(StationPasswords& passwords);
// Encrypts `password` under the machine key and stores it at once; false when it could not be
// written (the stored one then stays).
bool SavePassword(PasswordKind kind, const std::string& password);

}  // namespace korvan
