/*
 * Stores one station password from standard input. It looks the name up in a fixed table of slots
 * and reads one line, without echo when input is a terminal. It rejects control characters and
 * text longer than the slot allows. It then writes the password, encrypted with a key built from
 * the current directory, into the slot's setting in its section under the application title. An
 * empty line writes an empty value, which clears the password.
 */
#include "app/password_command.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "app/station_run.h"
#include "app/station_startup.h"
#include "platform/machine_key.h"
#include "platform/password_cipher.h"
#include "settings/settings_section.h"
#include "settings/settings_snapshot.h"
#include "settings/settings_table.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

// name is the command-line name. section and value locate the setting. maxCharacters is the length
// limit. guards is the description listed by PasswordNamesText.
struct PasswordSlot {
  std::string_view name;
  const char* section;
  const char* value;
  std::size_t maxCharacters;
  const char* guards;
};

// Each stored password of the station, where it lives and how long its dialog lets it be.
constexpr std::array<PasswordSlot, 7> kSlots{{
    {"network", "Preferences", "NetworkPswd", 40, "remote commands over the web"},
    {"image", "Preferences", "ImagePswd", 40, "the live and event pictures over the web"},
    {"shell", "Preferences", "ShellPswd", 40, "the tray menu's Show, Live video and Exit"},
    {"mail", "Alarm", "SMTPPassword", 150, "the login at the alarm mail's server"},
    {"upload", "Alarm", "FTPPasswd", 40, "the login at the alarm upload's FTP server"},
    {"ftp-camera", "Capture", "FTPPassword", 100, "the login at the FTP picture source"},
    {"camera-url", "Capture", "DSPassword", 2047, "the network camera's address"},
}};

// Linear search by exact name; unknown names give nullptr.
const PasswordSlot* FindSlot(std::string_view name) {
  const auto found = std::find_if(kSlots.begin(), kSlots.end(), [&](const PasswordSlot& s) { return s.name == name; });
  return found == kSlots.end() ? nullptr : &*found;
}

// One line of standard input without its line end; typed without echo on a terminal.
bool ReadPasswordLine(std::string_view name, std::string& line) {
  const bool terminal = isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
    std::fprintf(stderr, "Password for %.*s: ", static_cast<int>(name.size()), name.data());
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  // An empty line (just Enter) still succeeds with an empty password. A closed, empty input gives
  // false.
  const bool read = static_cast<bool>(std::getline(std::cin, line)) || !line.empty();
  if (terminal) {
    // The saved attributes are put back after the read. The newline moves past the Enter that was
    // typed without echo.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
  }
  // Removes the carriage return of CRLF input, which would otherwise be refused as a control
  // character.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return read;
}

std::string AppTitleFor(const CliArguments& args) {
  // With /c, the title becomes the base title plus " #CAM", resolved by ResolveCameraSuffix with
  // the camera, and that title selects where the settings are written.
  if (!args.camera) return kBaseAppTitle;
  return ResolveCameraSuffix(std::string(kBaseAppTitle) + " #CAM", *args.camera);
}

}  // namespace

std::string PasswordNamesText() {
  std::string text;
  for (const PasswordSlot& slot : kSlots) {
    // Pads names to a 12-column field. "network" (7) gets 5 spaces and "camera-url" (10) gets 2.
    // Names of 11 or more characters get one space.
    text += "  " + std::string(slot.name) + std::string(12 - std::min<std::size_t>(slot.name.size(), 11), ' ') +
            slot.guards + "\n";
  }
  return text;
}

int RunSetPassword(const CliArguments& args) {
  const PasswordSlot* slot = FindSlot(args.passwordName);
  if (slot == nullptr) {
    std::string names = PasswordNamesText();
    // Each listed line ends with '\n'.
    names.pop_back();  // the refusal ends the line itself
    return ReportRefusal("no password is called \"" + args.passwordName + "\"; the names are:\n" + names);
  }
  std::string password;
  if (!ReadPasswordLine(slot->name, password)) return ReportRefusal("no password on standard input");
  // Tab and every other byte below 0x20 are refused. Bytes of 0x80 and above, as in UTF-8 text,
  // pass.
  if (std::any_of(password.begin(), password.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return ReportRefusal("a password may not hold control characters");
  }
  std::string cut = password;
  // Cutting a copy to the limit counted in characters, not bytes, and comparing the result shows
  // whether the password was too long.
  CutText(cut, slot->maxCharacters, TextUnit::kCharacters);
  if (cut != password) {
    return ReportRefusal("the " + std::string(slot->name) + " password may have at most " +
                         std::to_string(slot->maxCharacters) + " characters");
  }
  // The key is built from this directory, so the command must be run in the station's own
  // directory.
  const std::string stationDir = CurrentDirectoryWithSlash();
  if (stationDir.empty()) return ReportRefusal("the current directory cannot be named");
  CSettingsBatch batch;
  // Only a non-empty password is encrypted. An empty one writes an empty string.
  batch.SetString(slot->value, password.empty() ? std::string() : EncryptPassword(password, BuildMachineKey(stationDir)));
  if (WriteSettingsSection(AppTitleFor(args), slot->section, batch) != kSettingsOk) {
    return ReportRefusal("the settings could not be written");
  }
  std::fprintf(stderr, "korvan: the %.*s password is %s\n", static_cast<int>(slot->name.size()), slot->name.data(),
               password.empty() ? "cleared" : "stored");
  return kExitOk;
}

}  // namespace korvan
