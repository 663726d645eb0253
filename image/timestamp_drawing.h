#pragma once
// The date and time burnt into the lower right corner of a picture.
#include <functional>
#include <string>

#include "image/bgr_view.h"
#include "image/image_settings.h"

namespace korvan {

// A local date and time as the stamp shows it (month and day from 1).
struct StampTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Where the stamp gets its time; tests set their own.
using StampClock = std::function<StampTime()>;

// The local date and time now.
StampTime LocalStampTime();

// "dd;mm;yyyy" or "mm;dd;yyyy" (the ';' is drawn as a dash) and "hh:mm:ss".
std::string StampDateText(const StampTime& time, DateOrder order);
std::string StampTimeText(const StampTime& time);

// Draws the date with its first character's top left corner at (W - 110, H - 50) and the time
// two characters further right at (W - 110 + 2w, H - h - 4), in the font, colours and
// transparency of `settings`. Pixels that would fall outside the picture are left out.
void DrawTimestamp(BgrView surface, const ImageSettings& settings, const StampTime& time);

}  // namespace korvan
