#pragma once
// Colours of on and off minutes, the same on the clock face and the minute bar.
#include <QColor>

namespace korvan {

inline QColor MinuteOnColour() { return QColor(0, 224, 78); }
inline QColor MinuteOffColour() { return QColor(224, 0, 78); }

}  // namespace korvan
