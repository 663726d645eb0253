/*
 * Builds the OK/Cancel row: a stretch pushes the buttons to the right, OK is the default button
 * and accepts, and Cancel rejects.
 */
#include "support/qt/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace korvan {

DialogButtons MakeDialogButtons(QDialog* dialog, bool withCancel) {
  DialogButtons buttons;
  buttons.row = new QHBoxLayout;
  buttons.row->addStretch(1);
  // The buttons are parented to the dialog. The row layout is returned without a parent, for the
  // caller to add to the dialog's layout.
  buttons.ok = new QPushButton(QStringLiteral("OK"), dialog);
  // "ctl1" gives OK a control id, so LocaliseDialog translates its label.
  buttons.ok->setObjectName(QStringLiteral("ctl1"));
  buttons.ok->setDefault(true);
  buttons.row->addWidget(buttons.ok);
  QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
  if (withCancel) {
    buttons.cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    buttons.cancel->setObjectName(QStringLiteral("ctl2"));
    buttons.row->addWidget(buttons.cancel);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  }
  return buttons;
}

}  // namespace korvan
