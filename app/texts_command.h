#pragma once
// korvan --texts-export FILE and --texts-import FILE: the station directory's "titles.txt" as
// plain text for translators, and a translation made from it put back in its place.
#include "app/cli_arguments.h"

namespace korvan {

// Writes the records of "titles.txt" in the current directory to the file as plain text.
int RunTextsExport(const CliArguments& args);

// Reads a plain text file and, when every line of it is well formed, replaces "titles.txt" in
// the current directory with its records; a refused file changes nothing.
int RunTextsImport(const CliArguments& args);

}  // namespace korvan
