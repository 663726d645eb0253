#pragma once
// "Image Settings": the timestamp and the logo overlay burnt into saved pictures.
#include <QColor>
#include <QDialog>
#include <functional>

#include "image/image_settings.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvan {

class CColourSwatch;

class CImageSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 660;

  // Asked for a new colour starting from the current one; an invalid colour means cancelled.
  using ColourPicker = std::function<QColor(const QColor& current, QWidget* parent)>;
  // Asked for a bitmap file; an empty name means cancelled.
  using FilePicker = std::function<QString(const QString& current, QWidget* parent)>;

  explicit CImageSettingsDialog(const ImageSettings& settings, QWidget* parent = nullptr);

  // The settings given to the dialog with the edits made in it.
  ImageSettings EditedSettings() const;
  // After "OK": the settings that were stored and written.
  const ImageSettings& Settings() const { return settings_; }

  void SetColourPicker(ColourPicker picker) { pickColour_ = std::move(picker); }
  void SetFilePicker(FilePicker picker) { pickFile_ = std::move(picker); }

  // "OK" stores the edits and writes the "Image" section.
  void accept() override;

  // Runs the dialog; on "OK" true with the edits stored in `settings` and written.
  static bool Run(ImageSettings& settings, QWidget* parent);

 private:
  void ChooseColour(QColor& colour, CColourSwatch* swatch);
  void BrowseForLogo();

  ImageSettings settings_;
  ColourPicker pickColour_;
  FilePicker pickFile_;
  QColor textColour_;
  QColor backColour_;

  QCheckBox* stampEnable_;
  QCheckBox* stampTransparent_;
  QButtonGroup* dateOrder_;
  QButtonGroup* digitSize_;
  CColourSwatch* textSwatch_;
  CColourSwatch* backSwatch_;
  QCheckBox* overlayEnable_;
  QCheckBox* overlayTransparent_;
  QLineEdit* logoFile_;
  QButtonGroup* logoColumn_;
  QButtonGroup* logoRow_;
};

}  // namespace korvan
