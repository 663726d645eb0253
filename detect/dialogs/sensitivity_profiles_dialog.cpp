/*
 * Builds and runs the sensitivity-profile dialog: a combo box over the profile list, plus a hidden
 * panel holding the selected profile's name and its numeric fields. Each field is tied through a
 * ValueField to one int or double member of SensitivityProfile and to its range. Choosing an entry
 * copies it into loaded_ and the fields, and enables editing only for a user profile. Store checks
 * the fields into the selected list entry, New appends a user copy of loaded_, and Delete removes
 * the selected user profile. OK checks the fields again and hands the whole list to
 * WriteProfileFile, and closes only when that succeeds.
 */
#include "detect/dialogs/sensitivity_profiles_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstdio>

#include "support/messages.h"
#include "support/qt/localise_dialog.h"
#include "support/text_table.h"
#include "support/qt/control_name.h"

namespace korvan {
namespace {

// Control ids of the dialog's template.
constexpr int kCtlOk = 1;
constexpr int kCtlCancel = 2;
constexpr int kCtlNew = 1007;
constexpr int kCtlDelete = 1013;
constexpr int kCtlProfiles = 1040;
constexpr int kCtlBlockSize = 1045;
constexpr int kCtlBackgroundAdaptation = 1046;
constexpr int kCtlFrameMemoryWeight = 1047;
constexpr int kCtlLearning = 1049;
constexpr int kCtlMinimalSize = 1053;
constexpr int kCtlBackgroundThreshold = 1055;
constexpr int kCtlLightInvariance = 1057;
constexpr int kCtlForgetting = 1061;
constexpr int kCtlNoiseThreshold = 1063;
constexpr int kCtlNoiseAdaptationWeight = 1064;
constexpr int kCtlClosingRadius = 1067;
constexpr int kCtlSettings = 1079;
constexpr int kCtlName = 1141;
constexpr int kCtlStore = 1143;
// Groups and labels carry ids of their own so that the text table reaches them.
constexpr int kCtlProfilesGroup = 2001;
constexpr int kCtlSelectedGroup = 2002;
constexpr int kCtlBackgroundGroup = 2003;
constexpr int kCtlNoiseGroup = 2004;
constexpr int kCtlRegionsGroup = 2005;
constexpr int kCtlNameLabel = 2100;

// Pixel width shared by every value edit, so the columns of all three groups line up.
constexpr int kFieldWidth = 96;

// The byte count is passed explicitly, so the whole string is converted rather than stopping at a
// first zero byte.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Cuts a name to the bytes a profile record holds, never inside a character.
QString CutToRecordLength(QString name) {
  // The limit is measured in UTF-8 bytes but the name is chopped in UTF-16 units. A trailing low
  // surrogate goes together with its high surrogate, so a pair is never split. For example, a name
  // that ends in a four-byte character and is over the limit loses two units, and so four bytes,
  // in one step.
  while (static_cast<std::size_t>(name.toUtf8().size()) > kMaxProfileNameLength) {
    name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
  }
  return name;
}

// Up to 15 significant digits in the shortest form: 0.5 shows as "0.5", and 1e-7 as "1e-07".
QString FormatNumber(double value) { return QString::number(value, 'g', 15); }

// printf with one or two text arguments.
std::string FormatText(const std::string& format, const std::string& first, const std::string& second) {
  // The first call, with a null buffer, only measures the output. A negative result returns the
  // format unchanged. The second call writes into size + 1 bytes to leave room for the terminator,
  // which resize then drops. Arguments the format does not use are ignored, so one-argument
  // formats work as well.
  const int size = std::snprintf(nullptr, 0, format.c_str(), first.c_str(), second.c_str());
  if (size < 0) return format;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), first.c_str(), second.c_str());
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace

CSensitivityProfilesDialog::CSensitivityProfilesDialog(std::vector<SensitivityProfile> profiles,
                                                       std::string profileFilePath, CTextTable* textTable,
                                                       QWidget* parent)
    : QDialog(parent),
      profiles_(std::move(profiles)),
      profileFilePath_(std::move(profileFilePath)),
      textTable_(textTable) {
  setWindowTitle(QStringLiteral("Motion Sensitivity Profiles"));

  // Top row: the profile list beside the stacked OK, Cancel and Settings buttons. The settings
  // panel goes below it and starts hidden.
  auto* top = new QHBoxLayout;
  top->addWidget(BuildProfilesGroup(), 1);
  auto* buttons = new QVBoxLayout;
  ok_ = Named(new QPushButton(QStringLiteral("OK"), this), kCtlOk);
  cancel_ = Named(new QPushButton(QStringLiteral("Cancel"), this), kCtlCancel);
  settingsButton_ = Named(new QPushButton(QStringLiteral("Settings >>"), this), kCtlSettings);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addWidget(settingsButton_);
  buttons->addStretch(1);
  top->addLayout(buttons);

  auto* main = new QVBoxLayout(this);
  // The window follows its contents when the settings are shown or hidden.
  main->setSizeConstraint(QLayout::SetFixedSize);
  main->addLayout(top);
  main->addWidget(BuildSettingsPanel());
  settingsPanel_->setVisible(false);

  connect(ok_, &QPushButton::clicked, this, &CSensitivityProfilesDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &CSensitivityProfilesDialog::reject);
  connect(settingsButton_, &QPushButton::clicked, this, &CSensitivityProfilesDialog::ToggleSettings);
  connect(new_, &QPushButton::clicked, this, &CSensitivityProfilesDialog::NewProfile);
  connect(delete_, &QPushButton::clicked, this, &CSensitivityProfilesDialog::DeleteProfile);
  connect(store_, &QPushButton::clicked, this, &CSensitivityProfilesDialog::StoreProfile);
  // Must run after both builders, because the order names widgets and fields that they create.
  SetUpTabOrder();

  // Combo entries match profiles_ index for index. Every later insert and removal keeps the two in
  // step, which SelectedIsUserProfile, StoreProfile and DeleteProfile rely on when they use the
  // combo index into the list.
  for (const SensitivityProfile& p : profiles_) combo_->addItem(FromUtf8(p.name));
  // Localised while every control is still enabled, so that the texts of controls that a
  // built-in profile disables are translated too.
  if (textTable_ != nullptr) LocaliseDialog(this, *textTable_);

  // Connected only after the items are added, so Qt's own index change when the first item goes in
  // loads nothing. The blocker also keeps setting index 0 silent. The explicit LoadProfile then
  // does the one load, and for an empty list passes -1, which disables all editing.
  connect(combo_, &QComboBox::currentIndexChanged, this, &CSensitivityProfilesDialog::SelectionChanged);
  if (!profiles_.empty()) {
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(0);
  }
  LoadProfile(profiles_.empty() ? -1 : 0);
}

QWidget* CSensitivityProfilesDialog::BuildProfilesGroup() {
  auto* group = Named(new QGroupBox(QStringLiteral("Profiles"), this), kCtlProfilesGroup);
  auto* layout = new QVBoxLayout(group);
  combo_ = Named(new QComboBox(group), kCtlProfiles);
  // Keeps the list at least 30 characters wide, whatever the entry names are.
  combo_->setMinimumContentsLength(30);
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  layout->addWidget(combo_);
  layout->addStretch(1);
  return group;
}

// Exactly one of intMember and realMember is given. ShowValues and ReadFields treat the field as
// an integer whenever intMember is non-null. The label is the edit's buddy, so its shortcut
// focuses the edit. fields_ keeps the order of the calls, which is both the tab order and the
// order the fields are checked in.
void CSensitivityProfilesDialog::AddValueField(QGridLayout* grid, int row, int id, int labelId, const char* label,
                                               ParameterRange range, int SensitivityProfile::*intMember,
                                               double SensitivityProfile::*realMember) {
  QWidget* parent = grid->parentWidget();
  auto* edit = Named(new QLineEdit(parent), id);
  edit->setFixedWidth(kFieldWidth);
  edit->setMaxLength(24);
  edit->setAlignment(Qt::AlignRight);
  auto* text = Named(new QLabel(QString::fromUtf8(label), parent), labelId);
  text->setBuddy(edit);
  grid->addWidget(text, row, 0);
  grid->addWidget(edit, row, 1);
  fields_.push_back(ValueField{edit, range, intMember, realMember});
}

QWidget* CSensitivityProfilesDialog::BuildSettingsPanel() {
  settingsPanel_ = new QWidget(this);
  auto* panel = new QVBoxLayout(settingsPanel_);
  panel->setContentsMargins(0, 0, 0, 0);

  // Name of the selected profile and the buttons that work on the list.
  auto* selected = Named(new QGroupBox(QStringLiteral("Selected profile"), settingsPanel_), kCtlSelectedGroup);
  auto* nameRow = new QHBoxLayout(selected);
  auto* nameLabel = Named(new QLabel(QStringLiteral("Name:"), selected), kCtlNameLabel);
  name_ = Named(new QLineEdit(selected), kCtlName);
  // This limit counts characters, not bytes, so ReadFields still cuts the name to the record's
  // byte length.
  name_->setMaxLength(static_cast<int>(kMaxProfileNameLength));
  nameLabel->setBuddy(name_);
  store_ = Named(new QPushButton(QStringLiteral("Store"), selected), kCtlStore);
  new_ = Named(new QPushButton(QStringLiteral("New"), selected), kCtlNew);
  delete_ = Named(new QPushButton(QStringLiteral("Delete"), selected), kCtlDelete);
  // Without auto-default, pressing Enter while one of these buttons has focus still triggers OK,
  // the default button.
  for (QPushButton* button : {store_, new_, delete_}) button->setAutoDefault(false);
  nameRow->addWidget(nameLabel);
  nameRow->addWidget(name_, 1);
  nameRow->addSpacing(8);
  nameRow->addWidget(store_);
  nameRow->addWidget(new_);
  nameRow->addWidget(delete_);
  panel->addWidget(selected);

  using P = SensitivityProfile;
  // Each value label takes the next id after the name label, so the eleven labels get 2101 to 2111
  // in the order the fields are added.
  int labelId = kCtlNameLabel + 1;
  auto grid = [](QGroupBox* group) {
    auto* layout = new QGridLayout(group);
    layout->setColumnStretch(0, 1);
    layout->setHorizontalSpacing(12);
    return layout;
  };

  auto* background = Named(new QGroupBox(QStringLiteral("Background"), settingsPanel_), kCtlBackgroundGroup);
  QGridLayout* g = grid(background);
  AddValueField(g, 0, kCtlBlockSize, labelId++, "Block size:", kBlockSizeRange, &P::blockSize, nullptr);
  AddValueField(g, 1, kCtlBackgroundAdaptation, labelId++, "Background adaptation:", kBackgroundAdaptationRange,
                &P::backgroundAdaptation, nullptr);
  AddValueField(g, 2, kCtlFrameMemoryWeight, labelId++, "Frame memory updating weight:", kFrameMemoryWeightRange,
                &P::frameMemoryWeight, nullptr);
  AddValueField(g, 3, kCtlBackgroundThreshold, labelId++, "Background threshold:", kBackgroundThresholdRange, nullptr,
                &P::backgroundThreshold);
  AddValueField(g, 4, kCtlLightInvariance, labelId++, "Light invariance:", kLightInvarianceRange, nullptr,
                &P::lightInvariance);
  // A spare stretching row keeps the five background rows at the top when the group is taller than
  // its contents.
  g->setRowStretch(5, 1);

  auto* noise = Named(new QGroupBox(QStringLiteral("Noise"), settingsPanel_), kCtlNoiseGroup);
  g = grid(noise);
  AddValueField(g, 0, kCtlNoiseAdaptationWeight, labelId++, "Noise adaptation weight:", kNoiseAdaptationWeightRange,
                &P::noiseAdaptationWeight, nullptr);
  AddValueField(g, 1, kCtlForgetting, labelId++, "Forgetting:", kForgettingRange, &P::forgetting, nullptr);
  AddValueField(g, 2, kCtlLearning, labelId++, "Learning:", kLearningRange, &P::learning, nullptr);
  AddValueField(g, 3, kCtlNoiseThreshold, labelId++, "Noise threshold:", kNoiseThresholdRange, nullptr,
                &P::noiseThreshold);

  auto* regions = Named(new QGroupBox(QStringLiteral("Regions"), settingsPanel_), kCtlRegionsGroup);
  g = grid(regions);
  AddValueField(g, 0, kCtlMinimalSize, labelId++, "Minimal size:", kMinimalSizeRange, &P::minimalSize, nullptr);
  AddValueField(g, 1, kCtlClosingRadius, labelId++, "Morphological closing radius:", kClosingRadiusRange,
                &P::closingRadius, nullptr);

  auto* right = new QVBoxLayout;
  right->addWidget(noise);
  right->addWidget(regions);
  auto* values = new QHBoxLayout;
  values->addWidget(background, 1);
  values->addLayout(right, 1);
  panel->addLayout(values);
  return settingsPanel_;
}

void CSensitivityProfilesDialog::SetUpTabOrder() {
  // Tab order runs from the list, through the dialog buttons and the name row, then through the
  // value edits in the order they were added.
  std::vector<QWidget*> order{combo_, ok_, cancel_, settingsButton_, name_, store_, new_, delete_};
  for (const ValueField& field : fields_) order.push_back(field.edit);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

std::string CSensitivityProfilesDialog::TranslateText(const std::string& text) const {
  std::string result = text;
  // The key is the profile text section, a hyphen and the English text. The result starts as the
  // English text, which is what comes back when there is no table.
  if (textTable_ != nullptr) textTable_->Lookup(std::string(kProfileTextSection) + "-" + text, result);
  return result;
}

void CSensitivityProfilesDialog::Warn(const std::string& format, const std::string& first,
                                      const std::string& second) {
  std::string translated = format;
  // The format is translated before the arguments go in, so a translated format has to keep the
  // same %s conversions.
  if (textTable_ != nullptr) textTable_->LookupFormat("Message-" + format, translated);
  ShowMessage(FormatText(translated, first, second), kMbOk | kMbIconWarning, false);
}

void CSensitivityProfilesDialog::ToggleSettings() {
  expanded_ = !expanded_;
  settingsPanel_->setVisible(expanded_);
  // The button text is looked up again on every toggle, because setText replaces whatever
  // localisation put there.
  settingsButton_->setText(FromUtf8(TranslateText(expanded_ ? "Settings <<" : "Settings >>")));
}

bool CSensitivityProfilesDialog::SelectedIsUserProfile() const {
  // currentIndex is -1 when the combo is empty, hence the bounds check before indexing the list.
  const int index = combo_->currentIndex();
  return index >= 0 && static_cast<std::size_t>(index) < profiles_.size() &&
         !profiles_[static_cast<std::size_t>(index)].builtIn;
}

void CSensitivityProfilesDialog::SelectionChanged(int index) { LoadProfile(index); }

void CSensitivityProfilesDialog::LoadProfile(int index) {
  // An invalid index leaves loaded_ and the shown values as they were and only disables the
  // controls. New stays enabled for any valid entry, built-in ones included, because the copy it
  // makes is a user profile.
  const bool valid = index >= 0 && static_cast<std::size_t>(index) < profiles_.size();
  if (valid) {
    loaded_ = profiles_[static_cast<std::size_t>(index)];
    ShowValues(loaded_);
  }
  const bool editable = valid && !loaded_.builtIn;
  for (const ValueField& field : fields_) field.edit->setEnabled(editable);
  name_->setEnabled(editable);
  store_->setEnabled(editable);
  delete_->setEnabled(editable);
  new_->setEnabled(valid);
}

void CSensitivityProfilesDialog::ShowValues(const SensitivityProfile& profile) {
  name_->setText(FromUtf8(profile.name));
  for (const ValueField& field : fields_) {
    // Integer members are shown as plain integers, and real members through FormatNumber.
    field.edit->setText(field.intMember != nullptr ? QString::number(profile.*field.intMember)
                                                   : FormatNumber(profile.*field.realMember));
  }
}

bool CSensitivityProfilesDialog::ReadFields(SensitivityProfile& profile) {
  auto reject = [](QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
  };
  // The name is checked and taken only for a user profile. The fields of a built-in profile are
  // disabled but are still parsed and range-checked.
  if (SelectedIsUserProfile()) {
    // The name is cut to the record length before the blank check, so the name stored is the cut
    // one.
    const QString name = CutToRecordLength(name_->text());
    if (name.trimmed().isEmpty()) {
      Warn("Please enter a name for the profile.");
      return reject(name_);
    }
    profile.name = Utf8(name);
  }
  for (const ValueField& field : fields_) {
    const QString text = field.edit->text().trimmed();
    bool ok = false;
    // Integer fields accept whole numbers only: "12" passes, while "12.0" and "1e2" fail
    // toLongLong. The value is compared as a double and cast to int only once it is known to lie
    // in the range.
    const double value = field.intMember != nullptr ? static_cast<double>(text.toLongLong(&ok)) : text.toDouble(&ok);
    // NaN fails both comparisons.
    if (!ok || !(value >= field.range.low && value <= field.range.high)) {
      // The range ends are printed through FormatNumber, so a range of 0 to 1 reads "between 0 and
      // 1".
      Warn(field.intMember != nullptr ? "Please enter an integer between %s and %s."
                                      : "Please enter a number between %s and %s.",
           Utf8(FormatNumber(field.range.low)), Utf8(FormatNumber(field.range.high)));
      // Stops at the first bad field. Fields before it have already been written into `profile`,
      // which is why callers pass a copy.
      return reject(field.edit);
    }
    if (field.intMember != nullptr) {
      profile.*field.intMember = static_cast<int>(value);
    } else {
      profile.*field.realMember = value;
    }
  }
  return true;
}

void CSensitivityProfilesDialog::NewProfile() {
  // Starts from loaded_, which holds the values last loaded or stored, not any unstored edits in
  // the fields.
  SensitivityProfile profile = loaded_;
  profile.builtIn = false;
  std::string format = "User defined (%d)";
  if (textTable_ != nullptr) textTable_->LookupFormat(std::string(kProfileTextSection) + "-" + format, format);
  char name[256];
  // The number is the list size before the append less three: with five profiles, the new one is
  // "User defined (2)". The translated format has to keep a single %d.
  std::snprintf(name, sizeof name, format.c_str(), static_cast<int>(profiles_.size()) - 3);
  profile.name = Utf8(CutToRecordLength(QString::fromUtf8(name)));
  profiles_.push_back(profile);
  combo_->addItem(FromUtf8(profile.name));
  // Selecting the new last entry emits currentIndexChanged, so SelectionChanged loads it and
  // enables editing, since it is not built-in.
  combo_->setCurrentIndex(combo_->count() - 1);
}

void CSensitivityProfilesDialog::DeleteProfile() {
  // Only a user profile can be deleted. The list entry is erased first, then the combo item is
  // removed with signals blocked, so no load runs while Qt moves the current index. The entry
  // before it is then selected and loaded explicitly.
  if (!SelectedIsUserProfile()) return;
  const int index = combo_->currentIndex();
  profiles_.erase(profiles_.begin() + index);
  {
    const QSignalBlocker block(combo_);
    combo_->removeItem(index);
    combo_->setCurrentIndex(index - 1);
  }
  LoadProfile(index - 1);
}

void CSensitivityProfilesDialog::StoreProfile() {
  if (!SelectedIsUserProfile()) return;
  const int index = combo_->currentIndex();
  // Reads into a copy so that a rejected field leaves the list entry as it was, even though
  // ReadFields has already filled in the fields before that one.
  SensitivityProfile profile = profiles_[static_cast<std::size_t>(index)];
  if (!ReadFields(profile)) return;
  profiles_[static_cast<std::size_t>(index)] = profile;
  // Refreshing loaded_ makes a following New copy the values just stored.
  loaded_ = profile;
  combo_->setItemText(index, FromUtf8(profile.name));
  // Puts the cut, and possibly shortened, name back into the edit.
  name_->setText(FromUtf8(profile.name));
}

void CSensitivityProfilesDialog::accept() {
  // The fields are checked once more so that OK does not close on an invalid entry. The values
  // read here are dropped, and only what Store put into profiles_ reaches the file. A failed write
  // keeps the dialog open.
  SensitivityProfile unused;
  if (!ReadFields(unused)) return;
  if (!WriteProfileFile(profileFilePath_, profiles_)) {
    Warn("The profile file %s could not be written.", profileFilePath_);
    return;
  }
  QDialog::accept();
}

}  // namespace korvan
