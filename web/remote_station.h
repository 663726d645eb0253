#pragma once
// What the request dispatcher needs from the station: a snapshot of its state for the status
// text and the guards, and a way to hand it the remote commands.
#include <array>
#include <string>

namespace korvan {

// One snapshot, safe to take from any thread.
struct RemoteStatus {
  bool running = false;          // monitoring is running
  bool onlyOnceUsed = false;     // the only-once alarm has already run
  bool dialUpConnected = false;  // the dial-up connection is up
  bool alarmOn = false;          // an alarm is in progress
  bool detecting = false;        // motion enabled and within a detection period
  std::array<std::string, 10> eventImages, eventStamps;  // newest first, "" for empty slots
};

enum class RemoteCommand {
  kDisconnectDialUp,
  kClearAlarm,
  kClearOnceStatus,
  kEnableDetection,
  kDisableDetection,
  kStartAlarm,
  kStartMonitoring,
  kStopWebServer,
};

class IRemoteStation {
 public:
  virtual ~IRemoteStation() = default;
  // Any thread.
  virtual RemoteStatus Status() const = 0;
  // Any thread; the station carries the command out on its main thread, so the reply to the
  // client is sent first.
  virtual void Run(RemoteCommand command) = 0;
};

}  // namespace korvan
