/*
 * Builds the "Image Resolution" dialog: a combo box with one row per kFrameResolutions entry,
 * beside a fixed "RGB 24" depth that cannot be changed. The rows are added in table order, so a
 * row's index is the table index. Run shows the dialog modally and hands back the selected row.
 */
#include "capture/dialogs/resolution_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "capture/frame_resolutions.h"
#include "support/qt/localise_dialog.h"

namespace korvan {

CResolutionDialog::CResolutionDialog(int entry, QWidget* parent)
    : QDialog(parent), sizes_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Image Resolution"));

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignLeft);
  form->setHorizontalSpacing(16);
  sizes_->setObjectName(QStringLiteral("ctl1178"));
  sizes_->setMinimumWidth(140);
  for (const FrameResolution& resolution : kFrameResolutions) {
    sizes_->addItem(QString::fromStdString(ResolutionText(resolution)));
  }
  // Checked against the rows just added, so both -1 and the table's size fall back to row 0.
  const bool known = entry >= 0 && entry < sizes_->count();
  sizes_->setCurrentIndex(known ? entry : 0);
  auto* sizeLabel = new QLabel(QStringLiteral("Resolution:"), this);
  sizeLabel->setBuddy(sizes_);
  form->addRow(sizeLabel, sizes_);
  form->addRow(new QLabel(QStringLiteral("Bits per pixel:"), this),
               new QLabel(QStringLiteral("RGB 24"), this));
  layout->addLayout(form);
  layout->addSpacing(6);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  setTabOrder(sizes_, buttons.ok);
  setTabOrder(buttons.ok, buttons.cancel);
  // Focus starts on the list, so the arrow keys change the size at once.
  sizes_->setFocus();

  LocaliseDialog(this, *App().textTable);
}

int CResolutionDialog::SelectedEntry() const { return sizes_->currentIndex(); }

bool CResolutionDialog::Run(int& entry, QWidget* parent) {
  CResolutionDialog dialog(entry, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Written only after OK; on Cancel `entry` keeps the value it was given.
  entry = dialog.SelectedEntry();
  return true;
}

}  // namespace korvan
