#pragma once
// The " Refresh type " group of the picture sources: a new picture continuously or at times, the
// interval shown as whole seconds and the milliseconds beyond them. The interval edits only mean
// something while "At times" is chosen and are enabled only then.
#include <QGroupBox>
#include <cstdint>

class QRadioButton;
class QSpinBox;

namespace korvan {

class CRefreshTypeGroup final : public QGroupBox {
 public:
  CRefreshTypeGroup(bool atTimes, std::uint32_t intervalMs, int maxSeconds, QWidget* parent);

  bool AtTimes() const;
  std::uint32_t IntervalMs() const;
  // The group's controls in tab order, first and last.
  QWidget* FirstControl() const;
  QWidget* LastControl() const;

 private:
  void EnableInterval();

  QRadioButton* continuous_;
  QRadioButton* atTimes_;
  QSpinBox* seconds_;
  QSpinBox* milliseconds_;
};

}  // namespace korvan
