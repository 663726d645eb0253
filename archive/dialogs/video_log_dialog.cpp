/*
 * Shows the recorded video log through a CVideoLogPlayer, which holds the index and the current
 * position. The constructor fills the list with the player's line texts and wires three signals:
 * the Play button starts and stops a timer, each timer tick advances the player, and a change of
 * list row selects that record. SelectLine and PlayTick both end in ShowFrame, which paints the
 * player's current picture and texts. The `following_` flag is raised whenever the dialog moves
 * the list row itself, so the row-change handler does not select the same record a second time.
 */
#include "archive/dialogs/video_log_dialog.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "archive/video_recorder.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Video Log";
constexpr const char* kPlay = "Play";
constexpr const char* kStop = "Stop";
constexpr const char* kNoRecordings = "There are no recordings yet.";

QString Tr(const char* text) { return QString::fromStdString(Translate(text, kTitle)); }

// The progress bar counts in int: very long logs are shown in steps.
int ProgressDivisor(std::uint64_t range) {
  // Doubles until the range fits an int. For example, a range of 5,000,000,000 gives 5e9, then
  // 2.5e9, then 1.25e9 ≤ 2,147,483,647, so the divisor is 4.
  std::uint64_t divisor = 1;
  while (range / divisor > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) divisor *= 2;
  return static_cast<int>(divisor);
}

}  // namespace

CVideoLogDialog::CVideoLogDialog(CVideoLogIndex index, VideoLogSettings settings, QWidget* parent)
    : QDialog(parent), player_(std::move(index), std::move(settings)) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setObjectName(QStringLiteral("dlg133"));
  setProperty("helpTopic", 630);
  auto* layout = new QVBoxLayout(this);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("ctl1018"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(kMinPictureWidth, 240);
  layout->addWidget(picture_, 1);

  auto* row = new QHBoxLayout;
  play_ = new QPushButton(QString::fromLatin1(kPlay), this);
  play_->setObjectName(QStringLiteral("ctl1015"));
  play_->setCheckable(true);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ctl1021"));
  progress_->setTextVisible(false);
  row->addWidget(play_);
  row->addWidget(progress_, 1);
  layout->addLayout(row);

  auto* texts = new QHBoxLayout;
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("ctl1022"));
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("ctl1023"));
  texts->addWidget(position_, 1);
  texts->addWidget(time_);
  layout->addLayout(texts);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ctl1016"));
  list_->setMinimumHeight(120);
  for (int line = 0; line < player_.LineCount(); ++line) {
    list_->addItem(QString::fromStdString(player_.LineText(line)));
  }
  layout->addWidget(list_);

  const std::uint64_t range = player_.ProgressRange();
  // At least 1: an empty range would make the bar a busy indicator.
  progress_->setRange(0, std::max(1, static_cast<int>(range / static_cast<std::uint64_t>(ProgressDivisor(range)))));

  timer_ = new QTimer(this);
  timer_->setInterval(kPlayIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { PlayTick(); });
  connect(play_, &QPushButton::toggled, this, [this](bool on) { SetPlaying(on); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int line) {
    // Row changes made by the dialog itself are skipped. Row -1, sent when no row is current, is
    // skipped too.
    if (!following_ && line >= 0) SelectLine(line);
  });
  LocaliseDialog(this, *App().textTable);
  if (player_.LineCount() > 0) {
    // With `following_` false, the row-change connection turns this into SelectLine(0), so the
    // first record's frame is shown on opening.
    list_->setCurrentRow(0);
  } else {
    ShowNoRecordings();
  }
}

void CVideoLogDialog::ShowNoRecordings() {
  progress_->setValue(0);
  progress_->setEnabled(false);
  play_->setEnabled(false);
  list_->setEnabled(false);
  picture_->setText(Tr(kNoRecordings));
  picture_->setWordWrap(true);
}

void CVideoLogDialog::SelectLine(int line) {
  std::string error;
  // On failure the error replaces the position text, and the list row and picture stay as they
  // were.
  if (!player_.Select(line, &error)) {
    position_->setText(QString::fromStdString(error));
    return;
  }
  // `following_` keeps the row change from re-entering SelectLine through the currentRowChanged
  // connection.
  if (list_->currentRow() != line) {
    following_ = true;
    list_->setCurrentRow(line);
    following_ = false;
  }
  ShowFrame();
}

void CVideoLogDialog::ShowFrame() {
  const CFrameImage& frame = player_.Picture();
  if (!frame.Empty()) {
    // The QImage wraps the player's pixel buffer without owning it (3 bytes per pixel, B,G,R
    // order). copy() gives the pixmap its own data before the player moves on.
    const QImage image(frame.Pixels(), frame.Width(), frame.Height(), frame.Stride(), QImage::Format_BGR888);
    picture_->setPixmap(QPixmap::fromImage(image.copy()));
    // The picture area grows to the frame size but is never narrower than kMinPictureWidth.
    picture_->setMinimumSize(std::max(frame.Width(), kMinPictureWidth), frame.Height());
  }
  const std::uint64_t range = player_.ProgressRange();
  // Divided by the same divisor as the range in the constructor, so value and maximum stay on one
  // scale.
  progress_->setValue(static_cast<int>(player_.Progress() / static_cast<std::uint64_t>(ProgressDivisor(range))));
  position_->setText(QString::fromStdString(player_.PositionText()));
  time_->setText(QString::fromStdString(player_.TimeText()));
}

void CVideoLogDialog::PlayTick() {
  // Unchecking the button emits toggled(false), and SetPlaying then stops the timer and restores
  // the "Play" text.
  if (!player_.PlayStep()) {
    play_->setChecked(false);
    return;
  }
  following_ = true;
  list_->setCurrentRow(player_.SelectedLine());
  following_ = false;
  ShowFrame();
}

void CVideoLogDialog::SetPlaying(bool on) {
  play_->setText(Tr(on ? kStop : kPlay));
  if (on) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

void CVideoLogDialog::Run(const CAviRecorder& recorder, QWidget* parent) {
  CVideoLogDialog dialog(recorder.Index(), recorder.Settings(), parent);
  dialog.exec();
}

}  // namespace korvan
