#pragma once
// Changing one of the station's passwords: the current one (unless none is set yet), the new one
// and its confirmation, all masked.
#include <QDialog>
#include <string>

class QLineEdit;

namespace korvan {

class CChangePasswordDlg final : public QDialog {
  Q_OBJECT

 public:
  // The refusals, shown translated under "Message-".
  static constexpr const char* kNotDigitsMessage = "Password must consists of numbers.";
  static constexpr const char* kIncorrectMessage = "Password incorrect.";
  static constexpr const char* kNotMatchingMessage = "New password not matching.";

  // `caption` is translated as a dialog title; `digitsOnly` refuses anything but 0 to 9.
  CChangePasswordDlg(std::string current, const std::string& caption, bool digitsOnly,
                     QWidget* parent = nullptr);

  // The new password once the dialog was closed with "Change".
  std::string NewPassword() const;

  // Runs the dialog; true with `password` replaced by the new one, false (and `password` as it
  // was) when cancelled.
  static bool Run(std::string& password, const std::string& caption, bool digitsOnly,
                  QWidget* parent);

 private:
  // "Change": closes the dialog when every check passes, otherwise says which failed.
  void TryChange();

  std::string current_;
  bool digitsOnly_;
  QLineEdit* entered_;
  QLineEdit* newPassword_;
  QLineEdit* confirm_;
};

}  // namespace korvan
