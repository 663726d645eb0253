/*
 * Builds the image settings dialog from a copy of ImageSettings and shows the timestamp and
 * overlay choices as check boxes, radio groups, colour swatches and a file field. EditedSettings
 * turns them back into ImageSettings. The colour and file pickers are function members, set to Qt
 * dialogs in the constructor, and ChooseColour and BrowseForLogo go through them. accept stores
 * and saves the edited settings before closing. Run shows a dialog on the stack and copies its
 * Settings() to the caller only when the user accepts.
 */
#include "image/dialogs/image_settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "image/dialogs/colour_swatch.h"
#include "image/logo_bitmap.h"
#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/dialog_controls.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

// Stored colours hold red in the low byte, then green and blue.
QColor FromStored(std::uint32_t colour) {
  // Unpacks the low three bytes. For example, 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF;
  // any high byte is ignored.
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// Packs the colour in the same order and drops alpha, so the high byte is always zero.
// Round-tripping through FromStored keeps a value only when its high byte was zero.
std::uint32_t ToStored(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
         static_cast<std::uint32_t>(colour.blue()) << 16;
}

struct Choice {
  const char* text;
  const char* objectName;
};

// Radio buttons of one choice, exclusive among themselves only; button ids are the stored values.
QButtonGroup* MakeChoice(QWidget* parent, std::initializer_list<Choice> choices, std::uint32_t selected) {
  // The group is parented to the widget, so it is freed with the widget. Ids count from 0 in list
  // order and so equal the stored enum values. A selected value outside the list leaves every
  // button unchecked.
  auto* group = new QButtonGroup(parent);
  int id = 0;
  for (const Choice& choice : choices) {
    auto* radio = new QRadioButton(QString::fromUtf8(choice.text), parent);
    radio->setObjectName(QString::fromLatin1(choice.objectName));
    // The group only keeps its buttons exclusive; the caller places each button in a layout
    // itself.
    group->addButton(radio, id);
    radio->setChecked(static_cast<std::uint32_t>(id) == selected);
    ++id;
  }
  return group;
}

std::uint32_t Chosen(const QButtonGroup* group) {
  // checkedId is -1 when no button is checked. The clamp turns that into 0, so an unchecked group
  // saves its first choice.
  return static_cast<std::uint32_t>(std::max(0, group->checkedId()));
}

QColor PickColourWithDialog(const QColor& current, QWidget* parent) {
  // Returns an invalid colour when the user cancels, which ChooseColour treats as no change.
  return QColorDialog::getColor(current, parent);
}

QString PickBitmapWithDialog(const QString& current, QWidget* parent) {
  // An empty field starts the file dialog in the application directory. A cancel returns an empty
  // string, which BrowseForLogo ignores.
  const QString start = current.isEmpty() ? QString::fromStdString(GetAppDir()) : current;
  return QFileDialog::getOpenFileName(parent, QString(), start, QStringLiteral("BMP files (*.bmp)"));
}

}  // namespace

// The two colours are converted once here. The swatches show these members, and ChooseColour
// updates them in place until EditedSettings packs them back.
CImageSettingsDialog::CImageSettingsDialog(const ImageSettings& settings, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      pickColour_(PickColourWithDialog),
      pickFile_(PickBitmapWithDialog),
      textColour_(FromStored(settings.textColour)),
      backColour_(FromStored(settings.backColour)) {
  setWindowTitle(QStringLiteral("Image Settings"));
  setProperty("helpTopic", kHelpTopic);
  auto* layout = new QVBoxLayout(this);

  // Timestamp: switches, then date order beside digit size, then the two colours.
  auto* stamp = new QGroupBox(QStringLiteral("Timestamp"), this);
  auto* stampGrid = new QGridLayout(stamp);
  stampGrid->setHorizontalSpacing(24);
  stampEnable_ = MakeCheckBox(stamp, 1080, "Enable", settings.stampEnable);
  stampTransparent_ = MakeCheckBox(stamp, 1085, "Transparent", settings.stampTransparent);
  stampGrid->addWidget(stampEnable_, 0, 0);
  stampGrid->addWidget(stampTransparent_, 0, 1);
  dateOrder_ = MakeChoice(stamp, {{"dd/mm/yyyy", "ctl1081"}, {"mm/dd/yyyy", "ctl1082"}},
                          static_cast<std::uint32_t>(settings.dateOrder));
  digitSize_ = MakeChoice(stamp, {{"Small digits", "ctl1088"}, {"Normal digits", "ctl1089"}},
                          static_cast<std::uint32_t>(settings.digitSize));
  stampGrid->addWidget(dateOrder_->button(0), 1, 0);
  stampGrid->addWidget(dateOrder_->button(1), 2, 0);
  stampGrid->addWidget(digitSize_->button(0), 1, 1);
  stampGrid->addWidget(digitSize_->button(1), 2, 1);

  auto* textButton = new QPushButton(QStringLiteral("Text color"), stamp);
  textButton->setObjectName(QStringLiteral("ctl1083"));
  textSwatch_ = new CColourSwatch(stamp);
  textSwatch_->setObjectName(QStringLiteral("ctl1091"));
  textSwatch_->SetColour(textColour_);
  auto* backButton = new QPushButton(QStringLiteral("Bk. color"), stamp);
  backButton->setObjectName(QStringLiteral("ctl1084"));
  backSwatch_ = new CColourSwatch(stamp);
  backSwatch_->setObjectName(QStringLiteral("ctl1092"));
  backSwatch_->SetColour(backColour_);
  auto* textRow = new QHBoxLayout;
  textRow->addWidget(textButton);
  textRow->addWidget(textSwatch_);
  textRow->addStretch(1);
  auto* backRow = new QHBoxLayout;
  backRow->addWidget(backButton);
  backRow->addWidget(backSwatch_);
  backRow->addStretch(1);
  stampGrid->addLayout(textRow, 3, 0);
  stampGrid->addLayout(backRow, 3, 1);
  stampGrid->setColumnStretch(2, 1);
  layout->addWidget(stamp);

  // Overlay: switches, the bitmap file, then the place: across in a row, up and down in a column.
  auto* overlay = new QGroupBox(QStringLiteral("Overlay"), this);
  auto* overlayLayout = new QVBoxLayout(overlay);
  auto* switches = new QHBoxLayout;
  overlayEnable_ = MakeCheckBox(overlay, 1086, "Enable", settings.overlayEnable);
  overlayTransparent_ = MakeCheckBox(overlay, 1087, "Transparent", settings.overlayTransparent);
  switches->addWidget(overlayEnable_);
  switches->addSpacing(24);
  switches->addWidget(overlayTransparent_);
  switches->addStretch(1);
  overlayLayout->addLayout(switches);

  auto* fileLabel = new QLabel(QStringLiteral("BMP file:"), overlay);
  logoFile_ = new QLineEdit(QString::fromStdString(settings.logoFile), overlay);
  logoFile_->setObjectName(QStringLiteral("ctl1027"));
  // The field refuses text longer than kMaxLogoFileName characters.
  logoFile_->setMaxLength(static_cast<int>(kMaxLogoFileName));
  logoFile_->setMinimumWidth(280);
  fileLabel->setBuddy(logoFile_);
  auto* browse = new QPushButton(overlay);
  browse->setObjectName(QStringLiteral("ctl1026"));
  browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  browse->setToolTip(QStringLiteral("Browse"));
  browse->setAccessibleName(QStringLiteral("Browse"));
  // With auto-default off, this button never becomes the default when it has focus, so Enter goes
  // to the dialog's default button instead of opening the file dialog.
  browse->setAutoDefault(false);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(fileLabel);
  fileRow->addWidget(logoFile_, 1);
  fileRow->addWidget(browse);
  overlayLayout->addLayout(fileRow);

  logoColumn_ = MakeChoice(overlay, {{"Left", "ctl1138"}, {"Center", "ctl1139"}, {"Right", "ctl1140"}},
                           static_cast<std::uint32_t>(settings.logoColumn));
  logoRow_ = MakeChoice(overlay, {{"Top", "ctl1141"}, {"Center", "ctl1142"}, {"Bottom", "ctl1143"}},
                        static_cast<std::uint32_t>(settings.logoRow));
  auto* place = new QHBoxLayout;
  auto* across = new QHBoxLayout;
  for (int id = 0; id < 3; ++id) across->addWidget(logoColumn_->button(id));
  auto* upDown = new QVBoxLayout;
  for (int id = 0; id < 3; ++id) upDown->addWidget(logoRow_->button(id));
  place->addLayout(across);
  place->setAlignment(across, Qt::AlignVCenter);
  place->addSpacing(32);
  place->addLayout(upDown);
  place->addStretch(1);
  overlayLayout->addLayout(place);
  layout->addWidget(overlay);

  layout->addSpacing(4);
  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  QWidget* order[] = {stampEnable_, stampTransparent_, dateOrder_->button(0), dateOrder_->button(1),
                      digitSize_->button(0), digitSize_->button(1), textButton, backButton,
                      overlayEnable_, overlayTransparent_, logoFile_, browse,
                      logoColumn_->button(0), logoColumn_->button(1), logoColumn_->button(2),
                      logoRow_->button(0), logoRow_->button(1), logoRow_->button(2),
                      buttons.ok, buttons.cancel};
  // Each widget is chained to the one before it, so Tab follows the list's order through all
  // twenty controls.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  stampEnable_->setFocus();

  // The member colour is passed by reference, so a chosen colour replaces textColour_ or
  // backColour_ directly.
  connect(textButton, &QPushButton::clicked, this, [this] { ChooseColour(textColour_, textSwatch_); });
  connect(backButton, &QPushButton::clicked, this, [this] { ChooseColour(backColour_, backSwatch_); });
  connect(browse, &QPushButton::clicked, this, [this] { BrowseForLogo(); });
  // Runs after every control exists and has its object name, over the application's text table.
  LocaliseDialog(this, *App().textTable);
}

void CImageSettingsDialog::ChooseColour(QColor& colour, CColourSwatch* swatch) {
  const QColor chosen = pickColour_(colour, this);
  // An invalid colour means the user cancelled, and both the colour and the swatch stay as they
  // were.
  if (!chosen.isValid()) return;
  colour = chosen;
  swatch->SetColour(chosen);
}

void CImageSettingsDialog::BrowseForLogo() {
  const QString chosen = pickFile_(logoFile_->text(), this);
  // An empty name means the file dialog was cancelled, and the field keeps its text.
  if (chosen.isEmpty()) return;
  // The user hears when the file will not do, and the name is taken all the same.
  CheckBitmap(chosen.toStdString(), true);
  logoFile_->setText(chosen);
}

ImageSettings CImageSettingsDialog::EditedSettings() const {
  // Starts from the dialog's copy, so fields the dialog does not show are kept unchanged.
  ImageSettings edited = settings_;
  edited.stampEnable = stampEnable_->isChecked();
  edited.stampTransparent = stampTransparent_->isChecked();
  edited.dateOrder = DateOrder{Chosen(dateOrder_)};
  edited.digitSize = DigitSize{Chosen(digitSize_)};
  edited.textColour = ToStored(textColour_);
  edited.backColour = ToStored(backColour_);
  edited.logoFile = logoFile_->text().toStdString();
  edited.overlayEnable = overlayEnable_->isChecked();
  edited.overlayTransparent = overlayTransparent_->isChecked();
  edited.logoColumn = LogoColumn{Chosen(logoColumn_)};
  edited.logoRow = LogoRow{Chosen(logoRow_)};
  return edited;
}

void CImageSettingsDialog::accept() {
  // settings_ is assigned before the save, so Settings() returns the edited values once the dialog
  // closes.
  settings_ = EditedSettings();
  SaveImageSettings(settings_);
  QDialog::accept();
}

// On cancel or close, the caller's settings are left untouched and the result is false.
bool CImageSettingsDialog::Run(ImageSettings& settings, QWidget* parent) {
  CImageSettingsDialog dialog(settings, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.Settings();
  return true;
}

}  // namespace korvan
