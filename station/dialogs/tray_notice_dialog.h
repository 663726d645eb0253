#pragma once
// "Attention": told once before the main window goes into the tray, unless the user asked not
// to be told again ("DontShowMinMsg" under the station's application key).
#include <QDialog>

class QCheckBox;

namespace korvan {

class CTrayNoticeDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kSuppressValue = "DontShowMinMsg";

  explicit CTrayNoticeDlg(QWidget* parent = nullptr);

  bool DontShowAgain() const;

  // True when "DontShowMinMsg" is present (any value of up to four bytes).
  static bool Suppressed();
  // Shows the notice unless it is suppressed; "OK" with the box ticked stores "DontShowMinMsg"
  // = 1, any other way of closing stores nothing.
  static void RunUnlessSuppressed(QWidget* parent);

 private:
  QCheckBox* dontShow_;
};

}  // namespace korvan
