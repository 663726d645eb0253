/*
 * Builds the refresh-type group: two radio buttons for continuous or timed refresh, beside a
 * seconds box and a milliseconds box that hold one interval between them. The constructor splits
 * the interval into the two boxes and IntervalMs joins them again. EnableInterval runs once at
 * construction and again on every toggle of "At times", so the boxes are enabled only while it is
 * checked.
 */
#include "capture/dialogs/refresh_type_group.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "support/qt/dialog_controls.h"

namespace korvan {
namespace {

constexpr int kMaxMilliseconds = 1000;

}  // namespace

CRefreshTypeGroup::CRefreshTypeGroup(bool atTimes, std::uint32_t intervalMs, int maxSeconds, QWidget* parent)
    : QGroupBox(QStringLiteral(" Refresh type "), parent) {
  auto* layout = new QHBoxLayout(this);
  auto* choices = new QVBoxLayout;
  continuous_ = new QRadioButton(QStringLiteral("Continuous"), this);
  continuous_->setObjectName(QStringLiteral("ctl1169"));
  atTimes_ = new QRadioButton(QStringLiteral("At times"), this);
  atTimes_->setObjectName(QStringLiteral("ctl1170"));
  (atTimes ? atTimes_ : continuous_)->setChecked(true);
  choices->addWidget(continuous_);
  choices->addWidget(atTimes_);
  layout->addLayout(choices);
  layout->addSpacing(12);

  // Splits the interval: 2500 ms puts 2 in the seconds box and 500 in the milliseconds box.
  seconds_ = MakeSpinBox(this, 1175, maxSeconds, static_cast<int>(std::min<std::uint32_t>(intervalMs / 1000, 1u << 30)));
  milliseconds_ = MakeSpinBox(this, 1174, kMaxMilliseconds, static_cast<int>(intervalMs % 1000));
  auto* interval = new QHBoxLayout;
  interval->addWidget(seconds_);
  interval->addWidget(new QLabel(QStringLiteral("sec"), this));
  interval->addSpacing(8);
  interval->addWidget(milliseconds_);
  interval->addWidget(new QLabel(QStringLiteral("msec"), this));
  layout->addLayout(interval);
  layout->addStretch(1);

  setTabOrder(continuous_, atTimes_);
  setTabOrder(atTimes_, seconds_);
  setTabOrder(seconds_, milliseconds_);
  connect(atTimes_, &QRadioButton::toggled, this, [this] { EnableInterval(); });
  // toggled fires only on later changes, so this call sets the starting enabled state.
  EnableInterval();
}

bool CRefreshTypeGroup::AtTimes() const { return atTimes_->isChecked(); }

std::uint32_t CRefreshTypeGroup::IntervalMs() const {
  return static_cast<std::uint32_t>(milliseconds_->value()) + static_cast<std::uint32_t>(seconds_->value()) * 1000;
}

QWidget* CRefreshTypeGroup::FirstControl() const { return continuous_; }

QWidget* CRefreshTypeGroup::LastControl() const { return milliseconds_; }

void CRefreshTypeGroup::EnableInterval() {
  seconds_->setEnabled(AtTimes());
  milliseconds_->setEnabled(AtTimes());
}

}  // namespace korvan
