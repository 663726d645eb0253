#pragma once
// "Countdowning...": the small window that shows how long until detection is armed. Created
// hidden; the arming countdown shows, fills and hides it. Closing it, or the station going to
// the tray, only hides it: the countdown goes on.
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

  // Shows the window again while a countdown is under way (the station back from the tray).
  void ShowIfRunning();

 private:
  QProgressBar* progress_;
  QLabel* text_;
  // A countdown reports its progress from its start on and hides the window when it ends or is
  // cancelled; hiding for the tray does not end it.
  bool running_ = false;
};

}  // namespace korvan
