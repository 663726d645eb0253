/*
 * Builds the mask editor around a canvas that edits a copy of the detector's mask, and runs it for
 * the "Masking" command. The constructor stacks a framed canvas, a translated hint and OK/Cancel,
 * then localises the controls. accept copies the copy back into the mask and saves it; closing any
 * other way leaves the mask untouched. EditMask refuses when there is no editable mask or the
 * picture is empty, and RunMaskingCommand turns that refusal into a warning.
 */
#include "detect/dialogs/mask_editor_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "detect/dialogs/mask_canvas.h"
#include "detect/motion_detector.h"
#include "support/qt/localise_dialog.h"
#include "support/text_table.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Ignored regions";
constexpr const char* kHint =
    "Drag with the left mouse button to ignore an area, with the right button to watch it again. "
    "Double-click left to clear the mask, right to invert it.";

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Room the picture may take: the screen less the frame, the hint and the buttons.
QSize AvailableForCanvas(const QWidget* parent) {
  // The parent's screen, so the picture fits the monitor the dialog opens over. With no screen at
  // all, an invalid size is returned, and DisplaySize then sets no limit.
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QSize desktop = screen->availableGeometry().size();
  // The 64 and 180 pixels are kept for the frame, margins, hint and buttons; a 1920 x 1040 work
  // area leaves 1856 x 860 for the picture.
  return QSize(desktop.width() - 64, desktop.height() - 180);
}

}  // namespace

// The canvas works on edited_, a copy made here, so mask_ changes only in accept.
CMaskEditorDlg::CMaskEditorDlg(CRegionMask& mask, const GreyView& grey, std::string saveFile,
                               CTextTable& table, QWidget* parent)
    : QDialog(parent), mask_(mask), edited_(mask), saveFile_(std::move(saveFile)) {
  setWindowTitle(QString::fromLatin1(kTitle));

  auto* layout = new QVBoxLayout(this);
  // The dialog takes exactly the size of its contents, which follows the canvas, and cannot be
  // resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);

  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* frameLayout = new QVBoxLayout(frame);
  // Margins equal to the frame width put the canvas just inside the sunken border.
  frameLayout->setContentsMargins(frame->frameWidth(), frame->frameWidth(), frame->frameWidth(), frame->frameWidth());
  canvas_ = new CMaskCanvas(edited_, grey, AvailableForCanvas(parent), frame);
  canvas_->setObjectName(QStringLiteral("maskCanvas"));
  frameLayout->addWidget(canvas_);
  layout->addWidget(frame, 0, Qt::AlignHCenter);

  // No control id of its own: translated under the dialog's title like the controls are.
  std::string hint = kHint;
  // The key is the title, a dash and the English hint, which is also the starting value passed in.
  table.Lookup(std::string(kTitle) + "-" + hint, hint);
  auto* hintLabel = new QLabel(FromUtf8(hint), this);
  hintLabel->setObjectName(QStringLiteral("maskHint"));
  hintLabel->setWordWrap(true);
  hintLabel->setForegroundRole(QPalette::PlaceholderText);
  // The hint wraps at the canvas width, but never narrower than 320 pixels for a small picture.
  hintLabel->setMaximumWidth(std::max(canvas_->width(), 320));
  layout->addWidget(hintLabel);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ctl1"));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("ctl2"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Runs last, so every control created above exists when it is localised.
  LocaliseDialog(this, table);
}

void CMaskEditorDlg::accept() {
  // Copied before saving, so the file gets the accepted edits.
  mask_ = edited_;
  // A failed save is not reported: the edits stay in force until the station ends.
  mask_.Save(saveFile_);
  QDialog::accept();
}

void CMaskEditorDlg::keyPressEvent(QKeyEvent* event) {
  // F1 only signals the topic; the caller decides how help is shown.
  if (event->key() == Qt::Key_F1) {
    Q_EMIT HelpRequested(kHelpTopic);
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

int EditMask(CMotionDetector& detector, const GreyView& grey, QWidget* parent,
             const std::function<void(int)>& showHelp) {
  CRegionMask* mask = detector.EditableMask();
  // Nothing is built when this refuses; 0 tells the caller to show the warning.
  if (mask == nullptr || grey.Empty()) return 0;
  CMaskEditorDlg dialog(*mask, grey, detector.MaskFileName(), *App().textTable, parent);
  // Connected only when a handler is given; the dialog as context ends the connection with the
  // dialog.
  if (showHelp) QObject::connect(&dialog, &CMaskEditorDlg::HelpRequested, &dialog, showHelp);
  dialog.exec();
  // 1 whether the user chose OK or Cancel.
  return 1;
}

void RunMaskingCommand(CMotionDetector& detector, const GreyView& grey, QWidget* parent,
                       const std::function<void(int)>& showHelp) {
  if (EditMask(detector, grey, parent, showHelp) == 0) {
    ShowMessage(kMaskingNeedsImage, kMbOk | kMbIconWarning, true);
  }
}

}  // namespace korvan
