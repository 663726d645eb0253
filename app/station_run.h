#pragma once
// The run modes of the korvan program, each returning the process's exit status.
#include "app/cli_arguments.h"

namespace korvan {

// Exit statuses shared by every mode.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // station limit, camera in use, no display, unusable
                                        // directory, failed import
inline constexpr int kExitUsage = 2;    // unusable arguments
inline constexpr int kExitStuck = 3;    // a stop did not finish in time

// Starts the station without a window and runs it until SIGINT or SIGTERM.
int RunHeadlessStation(const CliArguments& args);

// Prints the settings of the camera's application key on standard output.
int RunSettingsExport(const CliArguments& args);

// Merges a file of exported settings into the camera's application key.
int RunSettingsImport(const CliArguments& args);

// Runs recorded pictures through the motion detector (korvan --replay).
int RunReplayCommand(const CliArguments& args);

// Keeps a picture file rewritten with the demo scene until SIGINT or SIGTERM (korvan --demo-feeder).
int RunDemoFeederCommand(const CliArguments& args);

// The line a station prints on standard error once it runs.
void AnnounceRunningStation();

class CStationController;
// The lines that say where the station's web and polling servers answer, when they run.
void AnnounceWebServers(CStationController& station);

// Reports a refused start on standard error; returns the exit status for it.
int ReportRefusal(const std::string& reason);

}  // namespace korvan
