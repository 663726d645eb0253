#pragma once
// One picture to attach to a mail: a file read when the mail is handed over, or a JPEG already
// in memory with an optional name.
#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

struct MailPicture {
  std::string path;                // the file to attach; empty for an in-memory picture
  std::vector<std::uint8_t> jpeg;  // the bytes of an in-memory picture
  std::string name;                // its name; empty gives "alarm_<index>.jpg"

  static MailPicture File(std::string path) { return MailPicture{std::move(path), {}, {}}; }
};

}  // namespace korvan
