#pragma once
// Starts the window toolkit for the station. A display that is named but cannot be opened makes
// the toolkit end the process with a fatal error and a core dump; the station says so in one
// line instead and ends with the refusal status.
#include <QApplication>
#include <memory>

namespace korvan {

std::unique_ptr<QApplication> StartApplicationOrExit(int& argc, char** argv);

}  // namespace korvan
