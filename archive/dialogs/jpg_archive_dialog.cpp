/*
 * Builds the "JPG Archive" dialog: the JPG directory with a browse button, a quality scroll bar
 * mirrored into a read-only figure, the save rate, and the pre-alarm fields that are enabled only
 * while "Save latest images" is checked. Every number control takes its range from the stored
 * field definitions, and the initial values are clamped into it. EditedSettings reads the widgets
 * into a copy of the given settings; Run copies that back to the caller and saves it only on "OK".
 */
#include "archive/dialogs/jpg_archive_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/directory_row.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "JPG Archive";

// The platform's folder dialog, which returns an empty string when the user cancels.
QString PickWithShell(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

// The range of the stored value `valueName`.
const SettingsField<JpgArchiveSettings>& Field(std::string_view valueName) {
  return FieldNamed(JpgArchiveSettingsFields(), valueName);
}

// The range comes from the stored field's low and high, and an out-of-range value is clamped: with
// low 100 and high 5000, a stored 20 shows as 100. Without arrows the box has no step buttons.
QSpinBox* MakeNumber(QWidget* parent, const char* objectName, std::string_view valueName, std::uint32_t value,
                     bool arrows) {
  const std::uint32_t low = Field(valueName).low;
  const std::uint32_t high = Field(valueName).high;
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(objectName));
  spin->setRange(static_cast<int>(low), static_cast<int>(high));
  spin->setValue(static_cast<int>(std::clamp(value, low, high)));
  spin->setAlignment(Qt::AlignRight);
  if (!arrows) spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // Wide enough for the largest number of any of the fields, so they line up.
  spin->setMinimumWidth(90);
  return spin;
}

QLabel* MakeLabel(const char* text, QWidget* parent) {
  return new QLabel(QString::fromLatin1(text), parent);
}

}  // namespace

const char* const CJpgArchiveDialog::kBrowseTitle = "Please select directory for JPG files";

// An empty picker falls back to PickWithShell; a caller can pass its own to answer Browse without
// a real folder dialog.
CJpgArchiveDialog::CJpgArchiveDialog(const JpgArchiveSettings& settings, QWidget* parent,
                                     FolderPicker picker)
    : QDialog(parent), settings_(settings), picker_(picker ? std::move(picker) : PickWithShell) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setProperty("helpTopic", kHelpTopic);

  auto* layout = new QVBoxLayout(this);
  auto* dirLabel = MakeLabel("Directory for JPG files:", this);
  const DirectoryRow dirRow = MakeDirectoryRow(this, settings.dir, kBrowseTitle);
  dir_ = dirRow.edit;
  browse_ = dirRow.browse;
  // The length limit is the field's capacity less one: a capacity of 256 allows 255 characters.
  dir_->setMaxLength(static_cast<int>(Field("JPGDir").capacity - 1));
  dirLabel->setBuddy(dir_);
  layout->addWidget(dirLabel);
  layout->addLayout(dirRow.row);
  layout->addSpacing(6);

  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  grid->setHorizontalSpacing(8);

  quality_ = new QScrollBar(Qt::Horizontal, this);
  quality_->setObjectName(QStringLiteral("ctl1100"));
  const auto& quality = Field("JPGQuality");
  quality_->setRange(static_cast<int>(quality.low), static_cast<int>(quality.high));
  quality_->setSingleStep(1);
  quality_->setPageStep(kQualityPageStep);
  quality_->setFocusPolicy(Qt::StrongFocus);
  // A stored quality outside the field's range is shown, and saved after "OK", as the nearest
  // limit.
  quality_->setValue(
      static_cast<int>(std::clamp(settings.quality, quality.low, quality.high)));
  qualityText_ = new QLineEdit(this);
  qualityText_->setObjectName(QStringLiteral("ctl1063"));
  qualityText_->setReadOnly(true);
  qualityText_->setFocusPolicy(Qt::NoFocus);
  qualityText_->setAlignment(Qt::AlignRight);
  qualityText_->setFixedWidth(48);
  auto* qualityLabel = MakeLabel("Quality:", this);
  qualityLabel->setBuddy(quality_);
  grid->addWidget(qualityLabel, 0, 0);
  grid->addWidget(quality_, 0, 1, 1, 2);
  grid->addWidget(qualityText_, 0, 3);

  saveRate_ = MakeNumber(this, "ctl1005", "JPGSaveRate", settings.saveRateMs, true);
  auto* rateLabel = MakeLabel("Saving rate while alarming:", this);
  rateLabel->setBuddy(saveRate_);
  grid->addWidget(rateLabel, 1, 0);
  grid->addWidget(saveRate_, 1, 2);
  grid->addWidget(MakeLabel("msec", this), 1, 3);
  layout->addLayout(grid);
  layout->addSpacing(6);

  keepPreAlarm_ = new QCheckBox(QStringLiteral("Save latest images"), this);
  keepPreAlarm_->setObjectName(QStringLiteral("ctl1165"));
  keepPreAlarm_->setChecked(settings.keepPreAlarm);
  layout->addWidget(keepPreAlarm_);

  auto* preAlarm = new QGridLayout;
  preAlarm->setContentsMargins(20, 0, 0, 0);
  preAlarm->setColumnStretch(1, 1);
  preAlarm->setHorizontalSpacing(8);
  timeBetween_ = MakeNumber(this, "ctl1167", "JPGTimeBetween", settings.timeBetweenMs, false);
  auto* betweenLabel = MakeLabel("Time between images:", this);
  betweenLabel->setBuddy(timeBetween_);
  preAlarm->addWidget(betweenLabel, 0, 0);
  preAlarm->addWidget(timeBetween_, 0, 2);
  preAlarm->addWidget(MakeLabel("msec", this), 0, 3);
  maxImages_ = MakeNumber(this, "ctl1014", "JPGMaxImages", settings.maxImages, true);
  auto* maxLabel = MakeLabel("Max number of images:", this);
  maxLabel->setBuddy(maxImages_);
  preAlarm->addWidget(maxLabel, 1, 0);
  preAlarm->addWidget(maxImages_, 1, 2);
  // Keeps the number fields of both grids in one column.
  preAlarm->addItem(new QSpacerItem(qualityText_->width(), 0), 1, 3);
  layout->addLayout(preAlarm);
  layout->addSpacing(10);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Tab order runs top to bottom as laid out, ending with "OK" and "Cancel".
  setTabOrder(dir_, browse_);
  setTabOrder(browse_, quality_);
  setTabOrder(quality_, saveRate_);
  setTabOrder(saveRate_, keepPreAlarm_);
  setTabOrder(keepPreAlarm_, timeBetween_);
  setTabOrder(timeBetween_, maxImages_);
  setTabOrder(maxImages_, buttons.ok);
  setTabOrder(buttons.ok, buttons.cancel);
  dir_->setFocus();

  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(quality_, &QScrollBar::valueChanged, this, [this](int value) { ShowQuality(value); });
  connect(keepPreAlarm_, &QCheckBox::toggled, this, [this] { EnablePreAlarm(); });
  // The quality figure is set by hand once, because the initial setValue ran before valueChanged
  // was connected.
  ShowQuality(quality_->value());
  LocaliseDialog(this, *App().textTable);
  // Sets the pre-alarm fields for the initial state of the check box; toggled keeps them in step
  // afterwards.
  EnablePreAlarm();
}

void CJpgArchiveDialog::Browse() {
  // The picker starts at the current text; a cancelled pick leaves it alone, and a chosen
  // "/data/jpg" becomes "/data/jpg/".
  const QString title = QString::fromStdString(Translate(kBrowseTitle, kTitle));
  QString chosen = picker_(this, title, dir_->text());
  if (chosen.isEmpty()) return;
  if (!chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
  dir_->setText(chosen);
}

void CJpgArchiveDialog::ShowQuality(int quality) { qualityText_->setText(QString::number(quality)); }

void CJpgArchiveDialog::EnablePreAlarm() {
  const bool on = keepPreAlarm_->isChecked();
  timeBetween_->setEnabled(on);
  maxImages_->setEnabled(on);
}

JpgArchiveSettings CJpgArchiveDialog::EditedSettings() const {
  JpgArchiveSettings edited = settings_;
  const QString dir = dir_->text();
  // A blank or whitespace-only entry gives DefaultJpgDir; any other entry is kept untrimmed, with
  // a trailing slash ensured.
  edited.dir = dir.trimmed().isEmpty() ? DefaultJpgDir() : WithTrailingSlash(dir.toStdString());
  edited.quality = static_cast<std::uint32_t>(quality_->value());
  edited.saveRateMs = static_cast<std::uint32_t>(saveRate_->value());
  edited.keepPreAlarm = keepPreAlarm_->isChecked();
  // Disabled fields are still read, so the pre-alarm values keep what they show while the check
  // box is off.
  edited.timeBetweenMs = static_cast<std::uint32_t>(timeBetween_->value());
  edited.maxImages = static_cast<std::uint32_t>(maxImages_->value());
  return edited;
}

// The caller's settings are replaced and saved only on "OK"; otherwise they stay as given and
// false is returned.
bool CJpgArchiveDialog::Run(JpgArchiveSettings& settings, QWidget* parent) {
  CJpgArchiveDialog dialog(settings, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.EditedSettings();
  SaveJpgArchiveSettings(settings);
  return true;
}

}  // namespace korvan
