/*
 * Builds the "Video Format" dialog from the formats a camera lists. It has three cascaded combo
 * boxes: the formats, the sizes of the selected format, and the rates of the selected size. A new
 * format refills both lower lists and a new size refills the rates; each reads Choice() before
 * refilling, so that it can keep what was chosen where the new list has it. Choice turns the
 * selection back into a V4l2FormatChoice, starting from the one given at construction. Run returns
 * that choice only on OK.
 */
#include "capture/dialogs/v4l2_format_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/frame_resolutions.h"
#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/control_name.h"
#include "support/qt/localise_dialog.h"
#include "support/messages.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Video Format";
// The entry that leaves the rate to the camera.
constexpr const char* kOwnRate = "Camera's own rate";

// Makes a form label named with ControlName(id) and tied to `buddy`, so that its shortcut puts
// focus on that list.
QLabel* Label(const char* text, int id, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(ControlName(id));
  label->setBuddy(buddy);
  return label;
}

}  // namespace

CV4l2FormatDialog::CV4l2FormatDialog(std::vector<PixelFormatOption> formats,
                                     const V4l2FormatChoice& choice, QWidget* parent)
    : QDialog(parent),
      formats_(std::move(formats)),
      initial_(choice),
      formatList_(new QComboBox(this)),
      sizeList_(new QComboBox(this)),
      rateList_(new QComboBox(this)) {
  setWindowTitle(QString::fromUtf8(kTitle));
  formatList_->setObjectName(QStringLiteral("formatList"));
  sizeList_->setObjectName(QStringLiteral("sizeList"));
  rateList_->setObjectName(QStringLiteral("rateList"));
  for (QComboBox* list : {formatList_, sizeList_, rateList_}) list->setMinimumWidth(180);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setHorizontalSpacing(16);
  form->addRow(Label("Format:", 2301, formatList_, this), formatList_);
  form->addRow(Label("Size:", 2302, sizeList_, this), sizeList_);
  form->addRow(Label("Frame rate:", 2303, rateList_, this), rateList_);
  layout->addLayout(form);
  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);

  // When no listed format matches the given fourcc, row 0 stays chosen.
  int selected = 0;
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    const PixelFormatOption& format = formats_[i];
    formatList_->addItem(QString::fromStdString(format.description + " (" + FourccText(format.fourcc) + ")"));
    if (format.fourcc == choice.fourcc) selected = static_cast<int>(i);
  }
  // Set before the connects below, so this first selection runs no handler; the lower lists are
  // filled explicitly next.
  formatList_->setCurrentIndex(selected);
  // Sizes come first, because FillRates reads the size row that FillSizes selects.
  FillSizes(choice.width, choice.height);
  FillRates(choice.interval);
  connect(formatList_, &QComboBox::currentIndexChanged, this, [this] {
    // Read before the refill, because FillSizes clears sizeList_ and with it the size and rate
    // that Choice reports.
    const V4l2FormatChoice now = Choice();
    FillSizes(now.width, now.height);
    FillRates(now.interval);
  });
  // A new size keeps the format, so only the rates are refilled.
  connect(sizeList_, &QComboBox::currentIndexChanged, this, [this] { FillRates(Choice().interval); });
  formatList_->setFocus();

  LocaliseDialog(this, *App().textTable);
}

const FrameSizeOption* CV4l2FormatDialog::SelectedSize() const {
  const int format = formatList_->currentIndex();
  const int size = sizeList_->currentIndex();
  // Either list may be empty (index -1). The size list may also hold only the placeholder row of a
  // format that lists no sizes, where row 0 is past an empty vector; each of these cases gives
  // nullptr.
  if (format < 0 || static_cast<std::size_t>(format) >= formats_.size()) return nullptr;
  const std::vector<FrameSizeOption>& sizes = formats_[static_cast<std::size_t>(format)].sizes;
  if (size < 0 || static_cast<std::size_t>(size) >= sizes.size()) return nullptr;
  return &sizes[static_cast<std::size_t>(size)];
}

void CV4l2FormatDialog::FillSizes(int width, int height) {
  // Blocks the size list's signals so that clearing and refilling do not run the size handler part
  // way through. The callers refill the rates themselves.
  const QSignalBlocker quiet(sizeList_);
  sizeList_->clear();
  const int format = formatList_->currentIndex();
  // With no format selected, the size list stays empty.
  if (format < 0) return;
  int selected = 0;
  const std::vector<FrameSizeOption>& sizes = formats_[static_cast<std::size_t>(format)].sizes;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    sizeList_->addItem(QString::fromStdString(ResolutionText({sizes[i].width, sizes[i].height})));
    if (sizes[i].width == width && sizes[i].height == height) selected = static_cast<int>(i);
  }
  if (sizes.empty()) {
    // The camera lists no sizes: it keeps the one it has.
    sizeList_->addItem(QString::fromStdString(ResolutionText({initial_.width, initial_.height})));
  }
  // Row 0 is used when the wanted size is absent, or when only the placeholder row is listed.
  sizeList_->setCurrentIndex(selected);
}

void CV4l2FormatDialog::FillRates(const FrameInterval& interval) {
  const QSignalBlocker quiet(rateList_);
  rateList_->clear();
  // Row 0 always means the camera's own rate, so interval i sits on list row i + 1.
  rateList_->addItem(QString::fromStdString(Translate(kOwnRate, kTitle)));
  int selected = 0;
  if (const FrameSizeOption* size = SelectedSize()) {
    for (std::size_t i = 0; i < size->intervals.size(); ++i) {
      rateList_->addItem(QString::fromStdString(FrameRateText(size->intervals[i])));
      // A match on the third interval (i = 2) selects row 3.
      if (size->intervals[i] == interval) selected = static_cast<int>(i) + 1;
    }
  }
  rateList_->setCurrentIndex(selected);
}

V4l2FormatChoice CV4l2FormatDialog::Choice() const {
  // Starts from the construction-time choice, so with no size selected its width and height stay
  // as they were.
  V4l2FormatChoice choice = initial_;
  const int format = formatList_->currentIndex();
  if (format >= 0 && static_cast<std::size_t>(format) < formats_.size()) {
    choice.fourcc = formats_[static_cast<std::size_t>(format)].fourcc;
  }
  // Cleared first, so that the own-rate row, or having no size, yields a value-initialised
  // interval.
  choice.interval = {};
  if (const FrameSizeOption* size = SelectedSize()) {
    choice.width = size->width;
    choice.height = size->height;
    // Row 0 (own rate) gives -1 and keeps the cleared interval; row 3 gives intervals[2].
    const int rate = rateList_->currentIndex() - 1;
    if (rate >= 0 && static_cast<std::size_t>(rate) < size->intervals.size()) {
      choice.interval = size->intervals[static_cast<std::size_t>(rate)];
    }
  }
  return choice;
}

bool CV4l2FormatDialog::Run(const std::vector<PixelFormatOption>& formats, V4l2FormatChoice& choice,
                            QWidget* parent) {
  CV4l2FormatDialog dialog(formats, choice, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // On Cancel `choice` keeps the values it was given.
  choice = dialog.Choice();
  return true;
}

}  // namespace korvan
