#pragma once
// The text form of an application key, used for the stored files and for export and import.
// It is the registry export format:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Quendra\Tessaro 3.0 CAM2]
//   "Version"="V3.0_S"
//
//   [HKEY_CURRENT_USER\Software\Quendra\Tessaro 3.0 CAM2\Alarm]
//   "AlarmType"=dword:0000001e
//   "SMTPSubject"="Alarm \"front door\""
//
// Every key has a header of its own, also when it holds no values, so that the presence of a
// key is kept. "@" names a key's default value. Inside quotes "\\" and "\"" stand for a
// backslash and a quote, "\n", "\r" and "\t" for LF, CR and TAB, and "\xHH" (two hex digits)
// for any other control byte (0x00-0x1F, 0x7F); every other byte stands for itself, so any
// byte string survives a write and a read unchanged.
//
// Reading is lenient where hand edits need it: LF or CRLF, a UTF-8 byte order mark, blank
// lines, lines starting with ';', blanks around '=' and around lines, names in any ASCII case,
// "dword:" with 1 to 8 hex digits in either case. It also takes the deletion forms
// "[-HKEY_...]" (the key and all below it) and "Name"=- (one value). Anything else is refused
// with a message naming the line, and so is what the store does not accept: a key more than
// kMaxKeyDepth levels below the application key, an over-long name or text, or a text larger
// than kMaxSettingsFileSize.
#include <cstddef>
#include <string>
#include <string_view>

#include "settings/settings_document.h"

namespace korvan {

// "larger than 16 MiB": what is said of a text or file beyond kMaxSettingsFileSize.
std::string SizeLimitText();

// "HKEY_CURRENT_USER\Software\Quendra\<appKey>".
std::string AppKeyRegistryPath(std::string_view appKey);

// The whole text of `doc` for application key `appKey`; the application key's own header
// comes first even when `doc` is empty.
std::string FormatSettingsText(std::string_view appKey, const SettingsDocument& doc);

// What a text does, counted by its lines.
struct SettingsTextChanges {
  std::size_t valuesSet = 0;
  std::size_t valuesDeleted = 0;
  std::size_t keysDeleted = 0;
};

// Applies `text` onto `doc`: keys are created (with their parents) or deleted, values set or
// deleted. Every header must name `appKey` or a key below it. On error returns false with
// `error` naming the line ("line 7: ..."), and `doc` is left as it was. On success `changes`
// (when given) counts what the text did.
bool ReadSettingsText(std::string_view text, std::string_view appKey, SettingsDocument& doc,
                      std::string& error, SettingsTextChanges* changes = nullptr);

}  // namespace korvan
