#pragma once
// The "Alarm" section: how motion turns into an alarm (arming, minimum length, margin), what
// the notification sequence may do, and the central-registration report. Every number is kept
// inside the range its dialog field allows, so nothing that drives a timer can be out of range.
// The sequencer is the one holder of the settings in use; it clamps what it is given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings_table.h"

namespace korvan {

inline constexpr std::uint32_t kMaxAlarmMarginTime = 6000;  // seconds; 0 means 100 ms
inline constexpr std::uint32_t kMinDownTime = 5;             // seconds
inline constexpr std::uint32_t kMaxDownTime = 9000;
inline constexpr std::uint32_t kMinMinimumLength = 100;      // milliseconds
inline constexpr std::uint32_t kMaxMinimumLength = 4000;
inline constexpr std::uint32_t kMinAliveTime = 60;           // seconds
inline constexpr std::uint32_t kMaxAliveTime = 6000;
inline constexpr std::size_t kMaxKorvanUrlLength = 511;
inline constexpr std::size_t kMaxRelativUrlLength = 511;
inline constexpr std::size_t kMaxProxyServerLength = 99;

// "AlarmType": how the phone call and the dial-up connection share the line.
inline constexpr std::uint32_t kAlarmTypeOneModem = 0;    // call first, then dial up
inline constexpr std::uint32_t kAlarmTypeTwoModems = 1;   // both at once

// "AlarmMarginType".
inline constexpr std::uint32_t kMarginAfterLastMotion = 0;
inline constexpr std::uint32_t kMarginContinue = 1;       // the alarm never ends by itself

struct AlarmSettings {
  std::uint32_t alarmType = kAlarmTypeOneModem;        // "AlarmType" 0..1
  std::uint32_t marginType = kMarginAfterLastMotion;   // "AlarmMarginType" 0..1
  std::uint32_t marginTime = 30;                       // "AlarmMarginTime" s, 0..6000
  bool alarmOnce = false;                              // "AlarmOnce"
  bool disableAll = false;                             // "DisableAll"
  bool downcount = true;                               // "Downcount"
  std::uint32_t downTime = 10;                         // "DownTime" s, 5..9000
  bool smallImage = false;                             // "SmallImage"
  bool enableMotion = true;                            // "EnableMotion"
  bool minimum = false;                                // "Minimum"
  std::uint32_t minimumLength = 500;                   // "MinimumLength" ms, 100..4000
  bool screenSaverTrigger = false;                     // "ScreenSaverTrigger"
  bool sendIp = true;                                  // "SendIP"
  bool sendAlways = true;                              // "SendAlways"
  std::uint32_t aliveTime = 300;                       // "AliveTime" s, 60..6000
  std::string korvanUrl;                               // "KorvanURL": empty = no central server
  std::string relativUrl = "index.html";               // "RelativURL"
  bool proxyUse = false;                               // "PROXYUse"
  std::string proxyServer;                             // "PROXYServer"

  bool operator==(const AlarmSettings&) const = default;

  // The alarm margin timer's period: "AlarmMarginTime" seconds, 100 ms when it is 0.
  std::uint32_t MarginPeriodMs() const { return marginTime == 0 ? 100 : marginTime * 1000; }
};

// The section's stored names with their ranges and text lengths.
std::span<const SettingsField<AlarmSettings>> AlarmSettingsFields();

// Brings every number into its range and cuts every text to its length.
void ClampAlarmSettings(AlarmSettings& settings);

// Reads the values that are present with the right type into `settings` (numbers clamped to
// their ranges, texts cut to their lengths) with one read of the file; the others keep what
// `settings` holds. False when the section cannot be reached.
bool LoadAlarmSettings(AlarmSettings& settings);
// Writes every value of the section as they are (the sequencer holds them clamped) in one
// rewrite of the file; false when it could not be written.
bool SaveAlarmSettings(const AlarmSettings& settings);

}  // namespace korvan
