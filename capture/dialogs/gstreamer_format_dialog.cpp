/*
 * Shows a camera's GStreamer formats in a combo box led by an extra "As the source delivers"
 * entry. Combo index i+1 therefore stands for offered[i], and index 0 asks for no format. The
 * constructor shifts `chosen` onto that index, SelectedFormat shifts back by one, and Run writes
 * the result only on acceptance.
 */
#include "capture/dialogs/gstreamer_format_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {

CGStreamerFormatDialog::CGStreamerFormatDialog(const std::vector<GStreamerFormat>& offered, int chosen,
                                               QWidget* parent)
    : QDialog(parent), formats_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Capture Format"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  formats_->setObjectName(QStringLiteral("formats"));
  formats_->setMinimumWidth(220);
  // The first entry asks for nothing: the source keeps the format it has.
  formats_->addItem(QStringLiteral("As the source delivers"));
  for (const GStreamerFormat& format : offered) formats_->addItem(QString::fromStdString(DescribeFormat(format)));
  // An out-of-range `chosen`, for example 3 with two formats offered, falls back to entry 0.
  const bool known = chosen >= 0 && static_cast<std::size_t>(chosen) < offered.size();
  formats_->setCurrentIndex(known ? chosen + 1 : 0);
  auto* label = new QLabel(QStringLiteral("Format:"), this);
  label->setBuddy(formats_);
  form->addRow(label, formats_);
  layout->addLayout(form);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  formats_->setFocus();
  LocaliseDialog(this, *App().textTable);
}

// Entry 0 gives -1. The leading entry is always added, so the combo is never empty.
int CGStreamerFormatDialog::SelectedFormat() const { return formats_->currentIndex() - 1; }

bool CGStreamerFormatDialog::Run(const std::vector<GStreamerFormat>& offered, int& chosen, QWidget* parent) {
  CGStreamerFormatDialog dialog(offered, chosen, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen = dialog.SelectedFormat();
  return true;
}

}  // namespace korvan
