/*
 * Walks a dialog's widget tree and a menu's actions, replacing their texts with the text table's.
 * LocaliseDialog translates the title under "Dialog-" + title. It then recurses depth-first
 * through the children, translating buttons, group boxes and labels whose object name passes
 * HasControlId and which are enabled relative to the dialog. Keys are built from the texts the
 * widgets hold at the time of the call. Every miss is recorded by the table's Lookup.
 */
#include "support/qt/localise_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "support/text_table.h"

namespace korvan {
namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The length is passed explicitly, so the whole std::string is converted, embedded NUL bytes
// included.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Looks `text` up under `key` and returns the (possibly replaced) text.
QString Translated(CTextTable& table, const std::string& key, const QString& text) {
  std::string value = Utf8(text);
  table.Lookup(key, value);
  return FromUtf8(value);
}

void LocaliseControl(QWidget& control, const std::string& prefix, CTextTable& table) {
  // The casts are tried in order and the first match wins; other widget kinds that carry an id are
  // left alone. Empty texts are skipped, so no key made of the bare prefix is ever recorded.
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    if (!button->text().isEmpty()) {
      button->setText(Translated(table, prefix + Utf8(button->text()), button->text()));
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    if (!group->title().isEmpty()) {
      group->setTitle(Translated(table, prefix + Utf8(group->title()), group->title()));
    }
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    if (!label->text().isEmpty()) {
      label->setText(Translated(table, prefix + Utf8(label->text()), label->text()));
    }
  }
}

void LocaliseChildren(QWidget& dialog, QObject& parent, const std::string& prefix,
                      CTextTable& table) {
  for (QObject* child : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Windows of their own (nested dialogs, menus) localise themselves when they open.
    if (widget == nullptr || widget->isWindow()) continue;
    // isEnabledTo checks the widget and its ancestors up to the dialog, so children of a disabled
    // group are not translated even though the recursion below still visits them.
    if (HasControlId(*widget) && widget->isEnabledTo(&dialog)) {
      LocaliseControl(*widget, prefix, table);
    }
    LocaliseChildren(dialog, *widget, prefix, table);
  }
}

}  // namespace

bool HasControlId(const QWidget& widget) {
  const QString name = widget.objectName();
  // Example: "ctl1063" passes, while "ctl" (only 3 characters), "ctlx1" and "ctl12a" do not.
  if (name.size() <= 3 || !name.startsWith(QLatin1String("ctl"))) return false;
  for (qsizetype i = 3; i < name.size(); ++i) {
    if (name[i] < QLatin1Char('0') || name[i] > QLatin1Char('9')) return false;
  }
  return true;
}

void LocaliseDialog(QWidget* dialog, CTextTable& table) {
  if (dialog == nullptr) return;
  const QString title = dialog->windowTitle();
  dialog->setWindowTitle(Translated(table, "Dialog-" + Utf8(title), title));
  // The prefix is the untranslated title, read before setWindowTitle above. Control keys therefore
  // stay the same whatever language the title ends up in.
  LocaliseChildren(*dialog, *dialog, Utf8(title) + "-", table);
}

void LocaliseMenu(QMenu* menu, const std::string& menuName, CTextTable& table) {
  if (menu == nullptr) return;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || action->text().isEmpty()) continue;
    action->setText(Translated(table, menuName + "-" + Utf8(action->text()), action->text()));
  }
}

}  // namespace korvan
