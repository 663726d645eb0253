#pragma once
// The station with its desktop window: splash screen, message boxes and the Qt event loop.
#include "app/cli_arguments.h"

namespace korvan {

int RunWindowStation(int& argc, char** argv, const CliArguments& args);

}  // namespace korvan
