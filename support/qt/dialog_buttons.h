#pragma once
// The "OK" / "Cancel" row shared by the capture dialogs: buttons on the right, "OK" the default.
class QDialog;
class QHBoxLayout;
class QPushButton;

namespace korvan {

struct DialogButtons {
  QHBoxLayout* row = nullptr;
  QPushButton* ok = nullptr;      // id 1
  QPushButton* cancel = nullptr;  // id 2, absent when not asked for
};

// Makes the row with its buttons wired to accept and reject `dialog`; the caller adds the row to
// the dialog's layout.
DialogButtons MakeDialogButtons(QDialog* dialog, bool withCancel = true);

}  // namespace korvan
