#pragma once
// "Image Resolution": the frame size of the picture sources.
#include <QDialog>

class QComboBox;

namespace korvan {

class CResolutionDialog final : public QDialog {
  Q_OBJECT

 public:
  // `entry` indexes kFrameResolutions; one outside it selects the first entry.
  explicit CResolutionDialog(int entry, QWidget* parent = nullptr);

  int SelectedEntry() const;

  // Runs the dialog with `entry` pre-selected; on "OK" true with `entry` set to the choice.
  static bool Run(int& entry, QWidget* parent);

 private:
  QComboBox* sizes_;
};

}  // namespace korvan
