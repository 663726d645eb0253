#pragma once
// korvan --set-password NAME [/c N]: stores one of the station's passwords, read from standard
// input, encrypted with the key of the station directory (the current directory). A station
// without a window gets its passwords this way, and no password ever stands on a command line.
#include <string>

#include "app/cli_arguments.h"

namespace korvan {

// The names the command knows, with what each password guards, one a line, for messages.
std::string PasswordNamesText();

int RunSetPassword(const CliArguments& args);

}  // namespace korvan
