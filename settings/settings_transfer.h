#pragma once
// Export and import of one application key as text (format of
// platform/settings_text_format.h); this is how headless stations are configured.
#include <string>
#include <string_view>

#include "settings/settings_text_format.h"

namespace korvan {

// The whole application key `appTitle`, its own header first even when it holds nothing or is
// not stored yet. Returns "" when the stored key cannot be read, with the reason in `error`
// when given (a successful export is never empty).
std::string ExportSettings(std::string_view appTitle, std::string* error = nullptr);

// Merges `text` into application key `appTitle`: values are overwritten, keys created, and
// "[-key]" and "Name"=- delete. Keys outside the application key (another camera's, or
// anywhere else) and malformed lines are refused with a message in `error`, and then nothing
// at all is written. True on success, with what the text did in `changes` when given.
bool ImportSettings(std::string_view text, std::string_view appTitle, std::string& error,
                    SettingsTextChanges* changes = nullptr);

}  // namespace korvan
