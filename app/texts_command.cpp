/*
 * Moves the station's text table between its stored file in the current directory and a plain file
 * for translators. Export reads and decodes the stored table, then writes its plain form. Import
 * parses the whole plain file before encoding it and replacing the table, so a refused file leaves
 * the table as it was. Both sides read at most CTextTable::kMaxFileBytes and report every failure
 * through ReportRefusal.
 */
#include "app/texts_command.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/station_run.h"
#include "app/station_startup.h"
#include "app/texts_transfer.h"
#include "platform/file_bytes.h"
#include "support/text_table.h"

namespace korvan {
namespace {

// Generous: a table of every text of the station is a few hundred kilobytes.
constexpr std::int64_t kMaxTextsBytes = CTextTable::kMaxFileBytes;

// A default CTextTable is built only to ask for its file path, which is joined to the current
// directory.
std::string TitlesPath() { return CurrentDirectoryWithSlash() + CTextTable().FilePath(); }

bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, kMaxTextsBytes, &error)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  // Reinterprets the string's characters as bytes for the byte-based writer, over the same
  // storage.
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteFileReplacing(path, std::span<const std::uint8_t>(data, text.size()), &error);
}

}  // namespace

int RunTextsExport(const CliArguments& args) {
  std::string scrambled;
  std::string error;
  if (!ReadWhole(TitlesPath(), scrambled, error)) {
    return ReportRefusal(error + " (the station writes it when its windows open)");
  }
  if (!WriteWhole(args.textsFile, TextsToPlain(CTextTable::DecodeFile(scrambled)), error)) {
    return ReportRefusal(error);
  }
  return kExitOk;
}

int RunTextsImport(const CliArguments& args) {
  std::string plain;
  std::string error;
  if (!ReadWhole(args.textsFile, plain, error)) return ReportRefusal(error);
  TextRecords records;
  PlainTextsError refusal;
  if (!PlainToTexts(plain, records, refusal)) {
    const std::string where =
        refusal.line > 0 ? args.textsFile + ":" + std::to_string(refusal.line) : args.textsFile;
    return ReportRefusal(where + ": " + refusal.message);
  }
  // A new file renamed into place: a station reading the table sees the old one or the new one.
  if (!WriteWhole(TitlesPath(), CTextTable::EncodeFile(records), error)) return ReportRefusal(error);
  return kExitOk;
}

}  // namespace korvan
