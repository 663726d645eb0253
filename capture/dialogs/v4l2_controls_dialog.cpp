/*
 * Builds one row per camera control: a checkbox for a switch, otherwise a slider with a label
 * showing its value, or a single note when the camera has no controls. Every change goes through
 * Changed, which snaps the value onto the control's step grid, stores it in the dialog's own copy
 * and hands it to `apply` at once. Run copies the stored values back to the caller only on OK.
 */
#include "capture/dialogs/v4l2_controls_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/control_name.h"
#include "support/qt/localise_dialog.h"

namespace korvan {

CV4l2ControlsDialog::CV4l2ControlsDialog(std::vector<V4l2Control> controls, Apply apply, QWidget* parent)
    : QDialog(parent), controls_(std::move(controls)), apply_(std::move(apply)) {
  setWindowTitle(QStringLiteral("Video Source"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setHorizontalSpacing(16);
  if (controls_.empty()) {
    auto* none = new QLabel(QStringLiteral("The camera has no picture controls."), this);
    none->setObjectName(ControlName(2311));
    layout->addWidget(none);
  }
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const V4l2Control& control = controls_[i];
    // The camera's own names of its controls; the driver decides their language.
    const QString name = QString::fromStdString(control.name);
    const QString objectName = QStringLiteral("control%1").arg(control.id);
    if (control.isSwitch) {
      auto* box = new QCheckBox(this);
      box->setObjectName(objectName);
      box->setChecked(control.value != 0);
      // Captures the index, not the control: Changed looks it up in controls_, which nothing
      // resizes after this loop.
      connect(box, &QCheckBox::toggled, this, [this, i](bool on) { Changed(i, on ? 1 : 0); });
      form->addRow(new QLabel(name, this), box);
      continue;
    }
    auto* row = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(objectName);
    slider->setRange(control.minimum, control.maximum);
    slider->setSingleStep(control.step);
    // A tenth of the range, but at least one step: 0 to 255 with step 1 gives 25.
    slider->setPageStep(std::max(control.step, (control.maximum - control.minimum) / 10));
    slider->setValue(control.value);
    slider->setMinimumWidth(200);
    // Shows the slider's raw value, which Changed may then move onto a step.
    auto* shown = new QLabel(QString::number(control.value), this);
    shown->setMinimumWidth(40);
    row->addWidget(slider);
    row->addWidget(shown);
    connect(slider, &QSlider::valueChanged, this, [this, i, shown](int value) {
      shown->setNum(value);
      Changed(i, value);
    });
    form->addRow(new QLabel(name, this), row);
  }
  layout->addLayout(form);
  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  LocaliseDialog(this, *App().textTable);
}

void CV4l2ControlsDialog::Changed(std::size_t index, int value) {
  V4l2Control& control = controls_[index];
  // A slider's steps need not fall on the camera's: the value is put on the nearest step.
  const std::int64_t offset = std::int64_t{value} - control.minimum;
  // Rounds to the nearest step counted from minimum: with minimum 0 and step 10, value 27 gives
  // (27 + 5) / 10 * 10 = 30 and value 24 gives 20. The sums are done in 64 bits so that they
  // cannot overflow an int.
  const std::int64_t stepped = control.minimum + (offset + control.step / 2) / control.step * control.step;
  // Rounding up can pass the top: with maximum 255 and step 10, value 255 gives 260, which is
  // capped to 255.
  control.value = static_cast<std::int32_t>(std::min<std::int64_t>(stepped, control.maximum));
  if (apply_) apply_(control.id, control.value);
}

bool CV4l2ControlsDialog::Run(std::vector<V4l2Control>& controls, const Apply& apply, QWidget* parent) {
  CV4l2ControlsDialog dialog(controls, apply, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  controls = dialog.Controls();
  return true;
}

}  // namespace korvan
