#pragma once
// Stored numbers that a load replaces because they lie outside their field's range. A value that
// is silently replaced leaves the user puzzled (a port above the allowed ones makes a station
// listen on its default port), so each one is named once per process: the station listens and
// writes the notices where the user looks. Notices that come before anyone listens wait for the
// first listener.
#include <cstdint>
#include <functional>
#include <string>

namespace korvan {

struct OutOfRangeValue {
  std::string section;  // key path below the application key ("" for the application key)
  std::string name;
  std::uint32_t stored = 0;
  std::uint32_t used = 0;  // what the setting holds instead
  std::uint32_t low = 0;
  std::uint32_t high = 0;

  friend bool operator==(const OutOfRangeValue&, const OutOfRangeValue&) = default;
};

// "stored setting HttpServer\Port=35107 is outside 0 to 32768: 80 is used".
std::string DescribeOutOfRange(const OutOfRangeValue& value);

using OutOfRangeListener = std::function<void(const OutOfRangeValue&)>;

// Makes `listener` (empty: none) the one that hears the notices, from whatever thread loads the
// settings; it is called with a lock held and must only hand the notice on. Notices waiting for
// a listener are given to it at once.
void SetOutOfRangeListener(OutOfRangeListener listener);

// Names `value` unless this process named the same stored value of the same field before.
void NoteOutOfRange(const OutOfRangeValue& value);

}  // namespace korvan
