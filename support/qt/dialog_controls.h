#pragma once
// The plain controls the settings dialogs make again and again, each named after its dialog id
// ("ctl<id>") so the text table and the tests find it.
#include <cstddef>
#include <string>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace korvan {

QCheckBox* MakeCheckBox(QWidget* parent, int id, const char* text, bool checked);
// An edit holding `text`, taking at most `maxLength` characters.
QLineEdit* MakeLineEdit(QWidget* parent, int id, const std::string& text, std::size_t maxLength);
// A right-aligned spin box from 0 to `maximum`, showing `value` brought into that range.
QSpinBox* MakeSpinBox(QWidget* parent, int id, int maximum, int value);

}  // namespace korvan
