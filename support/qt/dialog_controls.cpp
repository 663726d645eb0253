/*
 * Builds the check boxes, line edits and spin boxes of settings dialogs, each parented to the
 * given widget and named "ctl<id>" through Named so that localising and tests can find it.
 */
#include "support/qt/dialog_controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

#include "support/qt/control_name.h"

namespace korvan {

QCheckBox* MakeCheckBox(QWidget* parent, int id, const char* text, bool checked) {
  auto* check = Named(new QCheckBox(QString::fromUtf8(text), parent), id);
  check->setChecked(checked);
  return check;
}

QLineEdit* MakeLineEdit(QWidget* parent, int id, const std::string& text, std::size_t maxLength) {
  auto* edit = Named(new QLineEdit(QString::fromStdString(text), parent), id);
  edit->setMaxLength(static_cast<int>(maxLength));
  return edit;
}

QSpinBox* MakeSpinBox(QWidget* parent, int id, int maximum, int value) {
  auto* spin = Named(new QSpinBox(parent), id);
  spin->setRange(0, maximum);
  // Clamping keeps an out-of-range stored value visible at the nearest bound: with maximum 100, a
  // value of 250 shows 100 and -5 shows 0.
  spin->setValue(std::clamp(value, 0, maximum));
  spin->setAlignment(Qt::AlignRight);
  return spin;
}

}  // namespace korvan
