#pragma once
// The three archive switches of the "Archive" section: the video log, the JPEG pictures of
// alarms and the periodic remote upload. Each is off until a user switches it on.
namespace korvan {

struct ArchiveSwitches {
  bool aviEnable = false;     // "AVIEnable"
  bool jpgEnable = false;     // "JPGEnable"
  bool remoteEnable = false;  // "RemoteEnable"

  bool operator==(const ArchiveSwitches&) const = default;
};

// Reads the values found (others keep their value); false when the section cannot be reached.
bool LoadArchiveSwitches(ArchiveSwitches& switches);
bool SaveArchiveSwitches(const ArchiveSwitches& switches);

}  // namespace korvan
