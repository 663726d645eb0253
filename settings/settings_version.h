#pragma once
// The settings layout check of start-up, run on the unsuffixed application key "Tessaro 3.0"
// only: when its "Version" text is not "V3.0_S" byte for byte, the key is emptied and starts
// again with factory settings. Camera keys ("Tessaro 3.0 CAM1", ...) are never touched.

namespace korvan {

// Current layout version text.
inline constexpr const char* kSettingsVersion = "V3.0_S";

enum class SettingsVersionResult {
  kCurrent,  // the version matched; nothing was written
  kReset,    // the old key was deleted and a new one holds only "Version"
  kFailed,   // the store could not be reached or the reset did not finish; tried again next start
};

SettingsVersionResult CheckSettingsVersion();

}  // namespace korvan
