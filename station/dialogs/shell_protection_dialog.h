#pragma once
// "Shell Protection": asks the shell password before the tray menu shows the window, opens the
// live view or ends the station.
#include <QDialog>
#include <string>

class QLineEdit;

namespace korvan {

class CShellProtectionDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CShellProtectionDlg(QWidget* parent = nullptr);

  std::string Entered() const;

  // Shows the dialog in front of everything; true only when it is closed with OK and the text
  // entered equals `stored` exactly.
  static bool Ask(const std::string& stored, QWidget* parent = nullptr);

 private:
  QLineEdit* password_;
};

}  // namespace korvan
