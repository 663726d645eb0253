#pragma once
// "Countdowning...": the small window that shows how long until detection is armed. Created
// hidden; the arming countdown shows, fills and hides it. Closing it only hides it, the
// countdown goes on.
#include <QDialog>

#include "detect/arming_countdown.h"

class QLabel;
class QProgressBar;

namespace korvan {

class CCountdownWindow final : public QDialog, public ICountdownView {
  Q_OBJECT

 public:
  explicit CCountdownWindow(QWidget* parent = nullptr);

  void ShowCountdown() override;
  void HideCountdown() override;
  void SetCountdownProgress(int percent) override;
  void SetCountdownText(const std::string& text) override;

 private:
  QProgressBar* progress_;
  QLabel* text_;
};

}  // namespace korvan
