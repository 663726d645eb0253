/*
 * Persists MailSettings in two places. The field table kFields drives loading, saving and clamping
 * of the section's single values, while the recipient and server lists go into a fixed-slot side
 * file whose entry counts are stored in the section. DecodeMailLists can only read back what
 * EncodeMailLists wrote when those counts match the file. The password passes through the
 * machine-key cipher in both directions, and ToSmtpConfig turns the settings into the sender's
 * configuration.
 */
#include "notify/mail_settings.h"

#include "platform/file_bytes.h"
#include "platform/password_cipher.h"
#include "settings/settings_section.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Alarm";
constexpr const char* kRecipientCount = "SMTPAddresses";
constexpr const char* kServerCount = "SMTPServers";
constexpr std::size_t kPasswordCapacity = 600;
constexpr std::size_t kPathCapacity = 1024;
// The read limit given to ReadFileBytes for the side file; whenever that read fails,
// LoadMailSettings goes on with empty lists.
constexpr std::int64_t kMaxListsFile = 16 * 1024 * 1024;

std::string StoredPassword(const MailSettings& settings) {
  return EncryptPassword(settings.password, App().machineKey);
}

// A text that does not decrypt under this machine's key leaves no password.
bool TakePassword(MailSettings& settings, std::string&& stored) {
  // Returning true in every case keeps a bad stored password from failing the field load.
  settings.password = DecryptPassword(stored, App().machineKey).value_or(std::string());
  return true;
}

// The password row goes through StoredPassword and TakePassword instead of a member pointer, so
// only ciphertext reaches the store.
constexpr SettingsField<MailSettings> kFields[] = {
    TextField<&MailSettings::nick>("SMTPNick", kMaxMailNick + 1, kMaxMailNick),
    TextField<&MailSettings::subject>("SMTPSubject", kMaxMailSubject + 1, kMaxMailSubject),
    TextField<&MailSettings::ownAddress>("SMTPOwnAddress", kMaxMailNick + 1, kMaxMailNick),
    NumberField<&MailSettings::mailType>("SMTPType", kMailOnlyText, kMailTextAndJpg, OutOfRange::kKeep),
    NumberField<&MailSettings::sizeLimitOn>("SMTPEnableMax"),
    NumberField<&MailSettings::sizeLimitKb>("SMTPMax", kMinMailSizeKb, kMaxMailSizeKb),
    NumberField<&MailSettings::enabled>("SMTPEnabled"),
    NumberField<&MailSettings::continuous>("SMTPCont"),
    NumberField<&MailSettings::continuousMs>("SMTPContTime", kMinMailIntervalMs, kMaxMailIntervalMs),
    NumberField<&MailSettings::seriesLimit>("SMTPMaxMails"),
    NumberField<&MailSettings::seriesMax>("SMTPMaxMailsCount", kMinMailSeries, kMaxMailSeries),
    ChoiceField<&MailSettings::security>("SMTPSecurity", static_cast<std::uint32_t>(SmtpSecurity::kTls)),
    TextField<&MailSettings::login>("SMTPLogin", kMaxMailEntry + 1, kMaxMailEntry),
    TextFieldOf<MailSettings>("SMTPPassword", kPasswordCapacity, &StoredPassword, &TakePassword),
    TextField<&MailSettings::caFile>("SMTPCAFile", kPathCapacity, kPathCapacity - 1),
    NumberField<&MailSettings::deadlineS>("SMTPDeadline", kMinMailDeadlineS, kMaxMailDeadlineS),
};

// Cuts each entry at its first NUL and then to kMaxMailEntry (150) bytes, as EncodeMailLists does,
// so a clamped entry always fits a 151-byte slot with a zero after it; an entry "ab\0cd" becomes
// "ab".
void CutEntries(std::vector<std::string>& entries) {
  for (std::string& entry : entries) {
    entry = entry.substr(0, entry.find('\0'));
    CutText(entry, kMaxMailEntry, TextUnit::kBytes);
  }
}

}  // namespace

std::span<const SettingsField<MailSettings>> MailSettingsFields() { return kFields; }

std::string MailListsPath() { return GetAppDir() + ResolveCameraSuffix("smtp#_CAM.cfg"); }

void ClampMailSettings(MailSettings& settings) {
  ClampFields(MailSettingsFields(), settings);
  // SMTPType is marked OutOfRange::kKeep in the table, so this separate check is what maps a type
  // outside kMailOnlyText..kMailTextAndJpg to kMailOnlyJpg.
  if (settings.mailType < kMailOnlyText || settings.mailType > kMailTextAndJpg) settings.mailType = kMailOnlyJpg;
  if (settings.security > SmtpSecurity::kTls) settings.security = SmtpSecurity::kNone;
  CutEntries(settings.recipients);
  CutEntries(settings.servers);
}

std::vector<std::uint8_t> EncodeMailLists(const MailSettings& settings) {
  std::vector<std::uint8_t> data;
  // Every entry takes a full kMailSlotBytes slot: two recipients and one server give 3 * 151 = 453
  // bytes.
  data.reserve((settings.recipients.size() + settings.servers.size()) * kMailSlotBytes);
  for (const auto* list : {&settings.recipients, &settings.servers}) {
    // Each entry is a copy, so the cut below shapes only the file's text, never settings.
    for (std::string entry : *list) {
      entry = entry.substr(0, entry.find('\0'));
      CutText(entry, kMaxMailEntry, TextUnit::kBytes);
      const std::size_t start = data.size();
      // resize fills the slot with zeros first; an entry of at most 150 bytes therefore leaves at
      // least the slot's last byte as its terminator.
      data.resize(start + kMailSlotBytes, 0);
      std::copy(entry.begin(), entry.end(), data.begin() + static_cast<std::ptrdiff_t>(start));
    }
  }
  return data;
}

void DecodeMailLists(std::span<const std::uint8_t> data, std::uint32_t recipients, std::uint32_t servers,
                     MailSettings& settings) {
  settings.recipients.clear();
  settings.servers.clear();
  std::size_t offset = 0;
  auto take = [&](std::uint32_t count, std::vector<std::string>& list) {
    // Only whole slots are read. With 400 bytes and counts 2 and 1, the recipients use 302 bytes
    // and the server slot would end at 453, so no server is read. The offset carries over, so
    // servers begin after the recipients actually read.
    for (std::uint32_t i = 0; i < count && offset + kMailSlotBytes <= data.size(); ++i, offset += kMailSlotBytes) {
      const auto* slot = reinterpret_cast<const char*>(data.data() + offset);
      std::size_t length = 0;
      while (length < kMaxMailEntry && slot[length] != '\0') ++length;
      list.emplace_back(slot, length);
    }
  };
  take(recipients, settings.recipients);
  take(servers, settings.servers);
}

bool LoadMailSettings(MailSettings& settings) {
  CSettingsSnapshot snapshot;
  // When the section cannot be read, settings stays untouched and false comes back.
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, false) != kSettingsOk) return false;
  LoadFields(snapshot, MailSettingsFields(), settings);
  std::uint32_t recipients = 0;
  std::uint32_t servers = 0;
  // A missing count stays 0, which reads no entries of that list.
  snapshot.QueryDword(kRecipientCount, recipients);
  snapshot.QueryDword(kServerCount, servers);
  std::vector<std::uint8_t> data;
  // An unreadable side file becomes an empty buffer, giving empty lists whatever the counts say.
  if (!ReadFileBytes(MailListsPath(), data, kMaxListsFile)) data.clear();
  DecodeMailLists(data, recipients, servers, settings);
  return true;
}

bool SaveMailSettings(const MailSettings& settings) {
  CSettingsBatch batch = SaveFields(MailSettingsFields(), settings);
  batch.SetDword(kRecipientCount, static_cast<std::uint32_t>(settings.recipients.size()));
  batch.SetDword(kServerCount, static_cast<std::uint32_t>(settings.servers.size()));
  // The side file is written first and regardless of the section; true needs both writes to
  // succeed.
  const bool lists = WriteFileReplacing(MailListsPath(), EncodeMailLists(settings));
  return WriteSettingsSection(App().appTitle, kSection, batch) == kSettingsOk && lists;
}

bool SaveMailSwitch(bool enabled) {
  CSettingsBatch batch;
  // Same key as the SMTPEnabled row of kFields; the batch holds only this key.
  batch.SetDword("SMTPEnabled", enabled ? 1u : 0u);
  return WriteSettingsSection(App().appTitle, kSection, batch) == kSettingsOk;
}

SmtpConfig ToSmtpConfig(const MailSettings& settings) {
  SmtpConfig config;
  config.ownAddress = settings.ownAddress;
  config.nick = settings.nick;
  config.subject = settings.subject;
  config.servers = settings.servers;
  config.recipients = settings.recipients;
  config.mailType = settings.mailType;
  config.sizeLimitOn = settings.sizeLimitOn;
  config.sizeLimitKb = settings.sizeLimitKb;
  config.security = settings.security;
  config.login = settings.login;
  config.password = settings.password;
  config.caFile = settings.caFile;
  // Seconds become milliseconds: the default 60 gives 60000, the clamped maximum 3600 gives
  // 3,600,000.
  config.deadlineMs = settings.deadlineS * 1000;
  return config;
}

}  // namespace korvan
