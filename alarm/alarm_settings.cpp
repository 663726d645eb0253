#include "alarm/alarm_settings.h"

#include <algorithm>

#include "support/korvan_app.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Alarm";
// Texts longer than their field are read this far and then cut, rather than dropped.
constexpr std::size_t kReadCapacity = 64 * 1024;

void LoadClamped(const CSettingsKey& key, const char* name, std::uint32_t low,
                 std::uint32_t high, std::uint32_t& field) {
  std::uint32_t value = 0;
  if (LoadDword(key, name, value)) field = std::clamp(value, low, high);
}

// Cuts `text` to at most `length` bytes without splitting a UTF-8 sequence.
void CutText(std::string& text, std::size_t length) {
  if (text.size() <= length) return;
  std::size_t end = length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

void LoadText(const CSettingsKey& key, const char* name, std::size_t length, std::string& field) {
  std::string text;
  if (!LoadString(key, name, text, kReadCapacity)) return;
  CutText(text, length);
  field = std::move(text);
}

}  // namespace

void ClampAlarmSettings(AlarmSettings& s) {
  s.alarmType = std::min(s.alarmType, kAlarmTypeTwoModems);
  s.marginType = std::min(s.marginType, kMarginContinue);
  s.marginTime = std::min(s.marginTime, kMaxAlarmMarginTime);
  s.downTime = std::clamp(s.downTime, kMinDownTime, kMaxDownTime);
  s.minimumLength = std::clamp(s.minimumLength, kMinMinimumLength, kMaxMinimumLength);
  s.aliveTime = std::clamp(s.aliveTime, kMinAliveTime, kMaxAliveTime);
  CutText(s.korvanUrl, kMaxKorvanUrlLength);
  CutText(s.relativUrl, kMaxRelativUrlLength);
  CutText(s.proxyServer, kMaxProxyServerLength);
}

bool LoadAlarmSettings(AlarmSettings& s) {
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  LoadClamped(key, "AlarmType", 0, kAlarmTypeTwoModems, s.alarmType);
  LoadClamped(key, "AlarmMarginType", 0, kMarginContinue, s.marginType);
  LoadClamped(key, "AlarmMarginTime", 0, kMaxAlarmMarginTime, s.marginTime);
  LoadDword(key, "AlarmOnce", s.alarmOnce);
  LoadDword(key, "DisableAll", s.disableAll);
  LoadDword(key, "Downcount", s.downcount);
  LoadClamped(key, "DownTime", kMinDownTime, kMaxDownTime, s.downTime);
  LoadDword(key, "SmallImage", s.smallImage);
  LoadDword(key, "EnableMotion", s.enableMotion);
  LoadDword(key, "Minimum", s.minimum);
  LoadClamped(key, "MinimumLength", kMinMinimumLength, kMaxMinimumLength, s.minimumLength);
  LoadDword(key, "ScreenSaverTrigger", s.screenSaverTrigger);
  LoadDword(key, "SendIP", s.sendIp);
  LoadDword(key, "SendAlways", s.sendAlways);
  LoadClamped(key, "AliveTime", kMinAliveTime, kMaxAliveTime, s.aliveTime);
  LoadText(key, "KorvanURL", kMaxKorvanUrlLength, s.korvanUrl);
  LoadText(key, "RelativURL", kMaxRelativUrlLength, s.relativUrl);
  LoadDword(key, "PROXYUse", s.proxyUse);
  LoadText(key, "PROXYServer", kMaxProxyServerLength, s.proxyServer);
  return true;
}

bool SaveAlarmSettings(const AlarmSettings& settings) {
  AlarmSettings s = settings;
  ClampAlarmSettings(s);
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  bool ok = true;
  auto dword = [&](const char* name, auto value) {
    ok = SaveDword(key, name, value) == kSettingsOk && ok;
  };
  auto text = [&](const char* name, const std::string& value) {
    ok = SaveString(key, name, value) == kSettingsOk && ok;
  };
  dword("AlarmType", s.alarmType);
  dword("AlarmMarginType", s.marginType);
  dword("AlarmMarginTime", s.marginTime);
  dword("AlarmOnce", s.alarmOnce);
  dword("DisableAll", s.disableAll);
  dword("Downcount", s.downcount);
  dword("DownTime", s.downTime);
  dword("SmallImage", s.smallImage);
  dword("EnableMotion", s.enableMotion);
  dword("Minimum", s.minimum);
  dword("MinimumLength", s.minimumLength);
  dword("ScreenSaverTrigger", s.screenSaverTrigger);
  dword("SendIP", s.sendIp);
  dword("SendAlways", s.sendAlways);
  dword("AliveTime", s.aliveTime);
  text("KorvanURL", s.korvanUrl);
  text("RelativURL", s.relativUrl);
  dword("PROXYUse", s.proxyUse);
  text("PROXYServer", s.proxyServer);
  return ok;
}

}  // namespace korvan
