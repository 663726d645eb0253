/*
 * Builds the countdown window, a centred text label over a progress bar fixed to 0..100, and
 * carries out the arming countdown's view calls. Progress reports set running_ and HideCountdown
 * clears it. This lets ShowIfRunning bring back only a countdown that is still reporting.
 */
#include "detect/dialogs/countdown_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "support/korvan_app.h"
#include "support/qt/localise_dialog.h"

namespace korvan {

CCountdownWindow::CCountdownWindow(QWidget* parent)
    : QDialog(parent), progress_(new QProgressBar(this)), text_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Countdowning..."));
  setModal(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 16);
  layout->setSpacing(10);
  // The text is filled in by the countdown, so it has none to translate here.
  text_->setObjectName(QStringLiteral("ctl1120"));
  text_->setAlignment(Qt::AlignCenter);
  // Sizes the label for the longest English text plus padding, so it stays steady as the seconds
  // count down.
  text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(
                             QStringLiteral("Detection will start in 9999 seconds...")) + 24);
  layout->addWidget(text_);
  progress_->setObjectName(QStringLiteral("ctl1117"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  layout->addWidget(progress_);
  // Not resizable, yet wide enough for a longer translated text.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Runs after the controls get their object names, which are how the text table reaches them.
  LocaliseDialog(this, *App().textTable);
}

void CCountdownWindow::ShowCountdown() {
  show();
  raise();
}

void CCountdownWindow::HideCountdown() {
  running_ = false;
  hide();
}

void CCountdownWindow::SetCountdownProgress(int percent) {
  // Any progress report marks the countdown as running, even while the window is hidden.
  running_ = true;
  progress_->setValue(percent);
}

void CCountdownWindow::ShowIfRunning() {
  if (running_) ShowCountdown();
}

void CCountdownWindow::SetCountdownText(const std::string& text) {
  text_->setText(QString::fromStdString(text));
}

}  // namespace korvan
