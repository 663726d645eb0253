/*
 * Shows a modal message whose OK button counts down and accepts the dialog once a deadline passes.
 * The constructor fixes the deadline from the injected clock and builds a read-only text area and
 * the shared button row. It then localises the dialog and keeps the translated OK text, so each
 * relabel appends the count to that text. A 500 ms timer drives Refresh, which either relabels
 * through ShowSecondsLeft or stops the timer and accepts.
 */
#include "support/dialogs/timed_message_box.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "platform/monotonic_clock.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr int kRefreshMs = 500;

}  // namespace

CTimedMessageBox::CTimedMessageBox(const std::string& text, const std::string& caption,
                                   int seconds, QWidget* parent, Clock clock)
    : QDialog(parent),
      clock_(clock ? std::move(clock) : Clock(&MonotonicMs)),
      deadlineMs_(clock_() + std::int64_t{seconds} * 1000),
      text_(new QPlainTextEdit(this)),
      timer_(new QTimer(this)) {
  setWindowTitle(QString::fromStdString(caption));

  auto* layout = new QVBoxLayout(this);
  text_->setObjectName(QStringLiteral("ctl1063"));
  text_->setReadOnly(true);
  text_->setPlainText(QString::fromStdString(text));
  // Read like a message rather than an input field: no frame, the window's own background.
  text_->setFrameShape(QFrame::NoFrame);
  text_->viewport()->setAutoFillBackground(false);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for four lines; a longer text scrolls.
  const int margin = static_cast<int>(text_->document()->documentMargin());
  text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 4 + 2 * margin);
  text_->setMinimumWidth(340);
  layout->addWidget(text_, 1);

  const DialogButtons buttons = MakeDialogButtons(this, false);
  ok_ = buttons.ok;
  ok_->setMinimumWidth(90);
  layout->addLayout(buttons.row);
  ok_->setFocus();

  LocaliseDialog(this, *App().textTable);
  // Taken after LocaliseDialog so the count follows the translated label, and before
  // ShowSecondsLeft first rewrites the button text.
  okText_ = ok_->text();
  connect(timer_, &QTimer::timeout, this, &CTimedMessageBox::Refresh);
  ShowSecondsLeft(deadlineMs_ - clock_());
  // Closing is left to the timer, so a box whose time is already over still closes once shown.
  timer_->start(kRefreshMs);
}

void CTimedMessageBox::Refresh() {
  const std::int64_t leftMs = deadlineMs_ - clock_();
  if (leftMs <= 0) {
    timer_->stop();
    // Stopping the timer first means no further tick arrives. accept() closes the box as the OK
    // button would, so exec() in Run returns.
    accept();
    return;
  }
  ShowSecondsLeft(leftMs);
}

void CTimedMessageBox::ShowSecondsLeft(std::int64_t leftMs) {
  // Rounds up: 1 ms left gives (1+999)/1000 = 1 and exactly 9000 ms gives 9. A past deadline such
  // as -1500 ms gives -501/1000 = 0, and the clamp keeps anything lower at 0.
  const std::int64_t seconds = std::max<std::int64_t>((leftMs + 999) / 1000, 0);
  ok_->setText(QStringLiteral("%1 (%2)").arg(okText_).arg(seconds));
}

void CTimedMessageBox::Run(const std::string& text, const std::string& caption, int seconds,
                           QWidget* parent) {
  CTimedMessageBox box(text, caption, seconds, parent);
  box.exec();
}

}  // namespace korvan
