/*
 * Formats a station snapshot as CR LF terminated lines: name, description and address, then date,
 * time and refresh interval, five YES/NO flags, and last the event pictures and their stamps.
 */
#include "web/status_text.h"

#include <cstdio>

namespace korvan {
namespace {

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

}  // namespace

std::string BuildStatusText(const StatusTextInputs& inputs) {
  const RemoteStatus& status = inputs.status;
  const LocalDateTime& now = inputs.now;
  char clock[64];
  // Month comes before day here, unlike the access log's time stamps; refreshMs is printed
  // unsigned with %u.
  std::snprintf(clock, sizeof clock, "%02d/%02d/%04d\r\n%02d:%02d:%02d\r\n%u\r\n", now.date.month, now.date.day,
                now.date.year, now.hour, now.minute, now.second, inputs.refreshMs);
  std::string text = inputs.pcName + "\r\n" + inputs.pcDescription + "\r\n" + inputs.localAddress + "\r\n" + clock;
  // The only-once flag shows YES only while monitoring is running, even if the alarm has been
  // used.
  for (bool flag : {status.onlyOnceUsed && status.running, status.dialUpConnected, status.alarmOn, status.detecting,
                    status.running}) {
    text += YesNo(flag);
    text += "\r\n";
  }
  for (const std::string& image : status.eventImages) text += image + "\r\n";
  for (const std::string& stamp : status.eventStamps) text += stamp + "\r\n";
  return text;
}

}  // namespace korvan
