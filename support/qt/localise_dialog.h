#pragma once
// Applies the text table to a dialog's title, labels and buttons, and to a pop-up menu's items.
// Controls are known by their object name "ctl<id>"; a control without one has no id and is
// never translated.
#include <string>

class QMenu;
class QWidget;

namespace korvan {

class CTextTable;

// Title key "Dialog-" + title; control keys untranslated title + "-" + text. Buttons (push,
// check, radio), group boxes and labels that carry an id, are enabled and have a text are
// translated, in creation order (children depth-first). Call at the end of the dialog's set-up,
// before the dialog changes any text itself.
void LocaliseDialog(QWidget* dialog, CTextTable& table);

// Keys menuName + "-" + item text, one level deep; separators are skipped and every action
// keeps its data, shortcut and connections.
void LocaliseMenu(QMenu* menu, const std::string& menuName, CTextTable& table);

// True when the widget's object name is "ctl" followed by decimal digits only.
bool HasControlId(const QWidget& widget);

}  // namespace korvan
