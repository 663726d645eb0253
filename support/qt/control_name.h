#pragma once
// Controls carry their dialog id as the object name "ctl<id>": the text table and the tests find
// them by it.
#include <QString>

namespace korvan {

inline QString ControlName(int id) { return QStringLiteral("ctl%1").arg(id); }

// Names `widget` after control `id` and hands it back, for use right where it is created.
template <typename T>
T* Named(T* widget, int id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

}  // namespace korvan
