#pragma once
// Status codes of the settings store and of the key object in front of it. 0 is success;
// callers that only load and save treat every other code alike (the defaults stay in force).
namespace korvan {

enum SettingsStatus : int {
  kSettingsOk = 0,
  kSettingsNotFound = 1,      // key or value missing (also a key deleted meanwhile)
  kSettingsAccessDenied = 2,  // not writable here: fixed levels, or the file system refused
  kSettingsBadData = 3,       // the stored text is malformed; it is left as it is
  kSettingsTooLong = 4,       // a text does not fit the caller's buffer, or a name is too long
  kSettingsWrongType = 5,     // the value exists with the other type
  kSettingsNoMoreItems = 6,   // enumeration index past the last subkey
  kSettingsBadName = 7,       // empty or unusable key or value name
  kSettingsNotOpen = 8,       // the key object holds no key
  kSettingsHasSubkeys = 9,    // a key with subkeys cannot be deleted on its own
  kSettingsIoError = 10,      // reading, writing, locking or renaming failed
};

}  // namespace korvan
