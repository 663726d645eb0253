/*
 * Binds each stored value name of the "Alarm" section to its AlarmSettings member, with a range
 * for numbers and a length for texts, and builds clamping, loading and saving on that one table.
 * The settings dialog looks up its field limits in the same table by name, so what a user can type
 * and what loading accepts cannot drift apart. Loading reads the whole section into a snapshot and
 * fills fields from it; saving writes every field of the table in one call.
 */
#include "alarm/alarm_settings.h"

#include "settings/settings_section.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

// Name of the section kept under the application's title, shared by loading and saving.
constexpr const char* kSection = "Alarm";
// Texts longer than their field are read this far and then cut, rather than dropped.
constexpr std::size_t kReadCapacity = 64 * 1024;

using Field = SettingsField<AlarmSettings>;
// Entries without bounds are the on/off values; bounded ones take their limits from the header's
// constants, e.g. "DownTime" 5..9000 s and "AliveTime" 60..6000 s.
constexpr Field kFields[] = {
    NumberField<&AlarmSettings::alarmType>("AlarmType", 0, kAlarmTypeTwoModems),
    NumberField<&AlarmSettings::marginType>("AlarmMarginType", 0, kMarginContinue),
    NumberField<&AlarmSettings::marginTime>("AlarmMarginTime", 0, kMaxAlarmMarginTime),
    NumberField<&AlarmSettings::alarmOnce>("AlarmOnce"),
    NumberField<&AlarmSettings::disableAll>("DisableAll"),
    NumberField<&AlarmSettings::downcount>("Downcount"),
    NumberField<&AlarmSettings::downTime>("DownTime", kMinDownTime, kMaxDownTime),
    NumberField<&AlarmSettings::smallImage>("SmallImage"),
    NumberField<&AlarmSettings::enableMotion>("EnableMotion"),
    NumberField<&AlarmSettings::minimum>("Minimum"),
    NumberField<&AlarmSettings::minimumLength>("MinimumLength", kMinMinimumLength, kMaxMinimumLength),
    NumberField<&AlarmSettings::screenSaverTrigger>("ScreenSaverTrigger"),
    NumberField<&AlarmSettings::sendIp>("SendIP"),
    NumberField<&AlarmSettings::sendAlways>("SendAlways"),
    NumberField<&AlarmSettings::aliveTime>("AliveTime", kMinAliveTime, kMaxAliveTime),
    TextField<&AlarmSettings::korvanUrl>("KorvanURL", kReadCapacity, kMaxKorvanUrlLength),
    TextField<&AlarmSettings::relativUrl>("RelativURL", kReadCapacity, kMaxRelativUrlLength),
    NumberField<&AlarmSettings::proxyUse>("PROXYUse"),
    TextField<&AlarmSettings::proxyServer>("PROXYServer", kReadCapacity, kMaxProxyServerLength),
};

}  // namespace

// The span views a static array, so callers may keep it for the whole run.
std::span<const SettingsField<AlarmSettings>> AlarmSettingsFields() { return kFields; }

// Uses the same table as loading, so a value set in code ends up in the same range a loaded one
// would.
void ClampAlarmSettings(AlarmSettings& settings) { ClampFields(AlarmSettingsFields(), settings); }

// On a failed read `settings` is left exactly as the caller passed it.
bool LoadAlarmSettings(AlarmSettings& settings) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  LoadFields(snapshot, AlarmSettingsFields(), settings);
  return true;
}

bool SaveAlarmSettings(const AlarmSettings& settings) {
  // No clamping here: the values are written as given.
  return WriteSettingsSection(App().appTitle, kSection, SaveFields(AlarmSettingsFields(), settings)) == kSettingsOk;
}

}  // namespace korvan
