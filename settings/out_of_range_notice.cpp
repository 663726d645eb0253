/*
 * Keeps the notices of one process in a single lazily built state guarded by one mutex.
 * NoteOutOfRange drops repeats and either calls the listener or queues the notice.
 * SetOutOfRangeListener replaces the listener and flushes the queue into it, all under the same
 * lock.
 */
#include "settings/out_of_range_notice.h"

#include <mutex>
#include <set>
#include <tuple>
#include <vector>


namespace korvan {
namespace {

struct NoticeState {
  std::mutex mutex;
  OutOfRangeListener listener;
  // Field and stored value of every notice so far; names compare as the store compares them.
  std::set<std::tuple<std::string, std::string, std::uint32_t>> named;
  std::vector<OutOfRangeValue> waiting;
};

NoticeState& State() {
  // Constructed on first use, so notes made during other files' static setup still find it.
  static NoticeState state;
  return state;
}

// ASCII letters only, matching the store's case-insensitive name comparison; other bytes pass
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string DescribeOutOfRange(const OutOfRangeValue& value) {
  // An empty section gives just the name, for example "Port=..." with no leading backslash.
  const std::string where = value.section.empty() ? value.name : value.section + "\\" + value.name;
  return "stored setting " + where + "=" + std::to_string(value.stored) + " is outside " +
         std::to_string(value.low) + " to " + std::to_string(value.high) + ": " + std::to_string(value.used) +
         " is used";
}

void SetOutOfRangeListener(OutOfRangeListener listener) {
  NoticeState& state = State();
  std::lock_guard lock(state.mutex);
  state.listener = std::move(listener);
  // Clearing the listener leaves queued notices waiting for the next one.
  if (!state.listener) return;
  for (const OutOfRangeValue& value : state.waiting) state.listener(value);
  state.waiting.clear();
}

void NoteOutOfRange(const OutOfRangeValue& value) {
  NoticeState& state = State();
  std::lock_guard lock(state.mutex);
  // The key is lowercased section, lowercased name and stored value; used, low and high are
  // ignored. "HttpServer", "Port", 35107 then "httpserver", "PORT", 35107 names once, and a
  // different stored value names again.
  if (!state.named.emplace(Lower(value.section), Lower(value.name), value.stored).second) return;
  if (state.listener) {
    state.listener(value);
  } else {
    state.waiting.push_back(value);
  }
}

}  // namespace korvan
