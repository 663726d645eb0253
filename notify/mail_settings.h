#pragma once
// The alarm mail's settings: values in the "Alarm" section, the recipient and server lists in
// the side file "smtp#_CAM.cfg" of the station directory (recipient slots, then server slots,
// 151 bytes each, a NUL-terminated text padded with zeros; the counts live in the section).
// The password is stored encrypted under the machine key.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "notify/smtp_sender.h"
#include "settings/settings_table.h"

namespace korvan {

inline constexpr std::size_t kMailSlotBytes = 151;
inline constexpr std::size_t kMaxMailEntry = 150;    // characters of one list entry
inline constexpr std::size_t kMaxMailNick = 150;     // also the sender's address
inline constexpr std::size_t kMaxMailSubject = 170;
inline constexpr std::uint32_t kMinMailSizeKb = 10;
inline constexpr std::uint32_t kMaxMailSizeKb = 2500;
inline constexpr std::uint32_t kMinMailIntervalMs = 100;
inline constexpr std::uint32_t kMaxMailIntervalMs = 200000;
inline constexpr std::uint32_t kMinMailSeries = 1;
inline constexpr std::uint32_t kMaxMailSeries = 1000;
inline constexpr std::uint32_t kMinMailDeadlineS = 1;
inline constexpr std::uint32_t kMaxMailDeadlineS = 3600;

struct MailSettings {
  std::string nick = "Tessaro";            // "SMTPNick"
  std::string subject = "Alarm.";          // "SMTPSubject"
  std::string ownAddress;                  // "SMTPOwnAddress"
  std::uint32_t mailType = kMailOnlyJpg;   // "SMTPType" 1..3
  bool sizeLimitOn = false;                // "SMTPEnableMax"
  std::uint32_t sizeLimitKb = 1500;        // "SMTPMax"
  bool enabled = false;                    // "SMTPEnabled"
  bool continuous = false;                 // "SMTPCont"
  std::uint32_t continuousMs = 500;        // "SMTPContTime"
  bool seriesLimit = false;                // "SMTPMaxMails"
  std::uint32_t seriesMax = 100;           // "SMTPMaxMailsCount"
  SmtpSecurity security = SmtpSecurity::kNone;  // "SMTPSecurity"
  std::string login;                       // "SMTPLogin"
  std::string password;                    // "SMTPPassword", encrypted in the store
  std::string caFile;                      // "SMTPCAFile"
  std::uint32_t deadlineS = 60;            // "SMTPDeadline": the longest one alarm mail may take
  // The side file's lists; their sizes are stored as "SMTPAddresses" and "SMTPServers".
  std::vector<std::string> recipients;
  std::vector<std::string> servers;

  bool operator==(const MailSettings&) const = default;
};

// The section's stored values (the two counts and the lists aside).
std::span<const SettingsField<MailSettings>> MailSettingsFields();

// "<station directory>smtp#_CAM.cfg" with the camera suffix resolved.
std::string MailListsPath();

// Reads the section and the side file; values not found keep what `settings` holds. Without the
// side file both lists are empty. False when the section cannot be reached.
bool LoadMailSettings(MailSettings& settings);
// Writes the section (with the list sizes) and the side file.
bool SaveMailSettings(const MailSettings& settings);
// Writes only the on/off switch.
bool SaveMailSwitch(bool enabled);

// The side file's format on its own: `recipients` slots then `servers` slots; a file shorter
// than that gives the whole slots it holds.
std::vector<std::uint8_t> EncodeMailLists(const MailSettings& settings);
void DecodeMailLists(std::span<const std::uint8_t> data, std::uint32_t recipients, std::uint32_t servers,
                     MailSettings& settings);

// Brings numbers into range and cuts texts and list entries to their limits.
void ClampMailSettings(MailSettings& settings);

// What the alarm mail's sender works with.
SmtpConfig ToSmtpConfig(const MailSettings& settings);

}  // namespace korvan
