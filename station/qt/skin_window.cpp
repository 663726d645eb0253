#include "station/qt/skin_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <vector>

#include "image/frame_jpeg.h"
#include "support/messages.h"
#include "image/frame_image.h"
#include "station/qt/skin_button.h"
#include "station/qt/tray_icon.h"

namespace korvan {
namespace {

constexpr const char* kTipSection = "Tip";

std::string TranslatedTip(const char* tip) {
  return *tip == '\0' ? std::string() : Translate(tip, kTipSection);
}

// The buttons in reading order: rows from the top, each from the left. A button joins a row while
// its top lies within half the height of the row's first button, so a skin's slightly uneven
// rows still read across.
std::vector<CSkinButton*> ReadingOrder(const std::array<CSkinButton*, kSkinButtonCount>& buttons) {
  std::vector<CSkinButton*> byTop(buttons.begin(), buttons.end());
  std::stable_sort(byTop.begin(), byTop.end(),
                   [](const CSkinButton* a, const CSkinButton* b) { return a->y() < b->y(); });
  std::vector<CSkinButton*> order;
  for (auto rowStart = byTop.begin(); rowStart != byTop.end();) {
    const int rowEnd = (*rowStart)->y() + (*rowStart)->height() / 2;
    const auto next = std::find_if(rowStart, byTop.end(), [rowEnd](const CSkinButton* b) { return b->y() > rowEnd; });
    std::vector<CSkinButton*> row(rowStart, next);
    std::stable_sort(row.begin(), row.end(),
                     [](const CSkinButton* a, const CSkinButton* b) { return a->x() < b->x(); });
    order.insert(order.end(), row.begin(), row.end());
    rowStart = next;
  }
  return order;
}

// The focus ring round the button's visible shape (its active area): light with a dark edge, so
// that it shows on a light and on a dark skin alike. Round buttons get a round ring.
void DrawFocusRing(QPainter& painter, const CSkinButton& button) {
  const CSkinButtonState::Bounds& shape = button.State().ActiveBounds();
  const QRectF ring = QRectF(button.x() + shape.left, button.y() + shape.top, shape.right - shape.left,
                             shape.bottom - shape.top)
                          .adjusted(-2.5, -2.5, 2.5, 2.5);
  const qreal radius = std::min(ring.width(), ring.height()) / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(20, 20, 20), 1));
  painter.drawRoundedRect(ring.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
  painter.setPen(QPen(QColor(255, 210, 60), 2));
  painter.drawRoundedRect(ring, radius, radius);
  painter.restore();
}

}  // namespace

CSkinWindow::CSkinWindow(QWidget* parent) : QWidget(parent) {
  // No maximise: the window keeps the background's size.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // A click on the background takes the focus from the buttons; Tab only visits the buttons.
  setFocusPolicy(Qt::ClickFocus);
  setProperty("helpTopic", kHelpTopic);
  setWindowIcon(ProgramIcon());
  // The whole client area is painted from the background picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CSkinWindow::LoadSkin(const std::string& skinDir) {
  error_.clear();
  const SkinLayout layout = LoadSkinLayout(skinDir);
  bool allCreated = true;
  for (std::size_t i = 0; i < kSkinButtonCount; ++i) {
    const SkinButtonRow& row = kSkinButtonRows[i];
    if (buttons_[i] == nullptr) {
      buttons_[i] = new CSkinButton(this);
      buttons_[i]->setObjectName(QString::fromLatin1(row.control));
      buttons_[i]->SetComposedByParent(true);
      connect(buttons_[i], &CSkinButton::clicked, this, &CSkinWindow::command);
    }
    int x = 0;
    int y = 0;
    SkinButtonPosition(layout, i, x, y);
    const std::string file = skinDir + layout.buttons[i].picture;
    if (!buttons_[i]->Create(file, row.id, row.kind, TranslatedTip(row.tip),
                             TranslatedTip(row.alternateTip), x, y)) {
      allCreated = false;
      error_ += (error_.empty() ? "" : ", ") + file;
    }
  }
  if (!allCreated) {
    error_ = "cannot load the skin pictures " + error_;
    return false;
  }
  // Before any button is made inactive: Qt leaves a button that takes no focus out of the order.
  std::vector<CSkinButton*> order = ReadingOrder(buttons_);
  std::erase_if(order, [](const CSkinButton* button) { return button->focusPolicy() == Qt::NoFocus; });
  // The window heads the chain, so that Tab from the window itself (no button focused yet)
  // begins at the first button.
  if (!order.empty()) setTabOrder(this, order.front());
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  for (int id : {kCmdMotion, kCmdLive, kCmdSound, kCmdClearAlarm}) Button(id)->SetInactive(true);

  CFrameImage background;
  std::string reason;
  const std::string file = skinDir + layout.background;
  if (!DecodeJpegFile(file, background, &reason)) {
    error_ = "cannot load the skin background " + file + ": " + reason;
    return false;
  }
  background_ = QImage(background.Pixels(), background.Width(), background.Height(),
                       background.Stride(), QImage::Format_BGR888)
                    .copy();
  setFixedSize(background_.size());
  update();
  return true;
}

CSkinButton* CSkinWindow::Button(int id) const {
  const int index = SkinRowIndex(id);
  return index < 0 ? nullptr : buttons_[static_cast<std::size_t>(index)];
}

void CSkinWindow::CloseForGood() {
  closing_ = true;
  close();
}

void CSkinWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  if (background_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawImage(0, 0, background_);
  for (int id : kSkinDrawingOrder) {
    if (const CSkinButton* button = Button(id)) button->DrawInto(painter);
  }
  for (const CSkinButton* button : buttons_) {
    if (button != nullptr && button->hasFocus()) DrawFocusRing(painter, *button);
  }
}

void CSkinWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    Q_EMIT helpRequested();
    return;
  }
  // Enter and Escape must not end the main window; nothing else is bound.
  event->accept();
}

void CSkinWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) != 0) {
    Q_EMIT minimiseRequested();
  }
}

void CSkinWindow::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  event->ignore();
  Q_EMIT closeRequested();
}

}  // namespace korvan
