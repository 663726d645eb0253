#pragma once
// "Select Capture Device": the list of every available capture device.
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

namespace korvan {

class CSelectDeviceDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 600;

  // Lists `names` in order with `current` selected (none when outside the list). When none of
  // them is a camera found on the computer, a line that cannot be chosen says so at the top.
  CSelectDeviceDialog(const std::vector<std::string>& names, int current,
                      QWidget* parent = nullptr);

  // The selected index, or -1 when nothing is selected.
  int SelectedIndex() const;

  // Runs the dialog: the selected index (-1 for none) on "OK", -2 on "Cancel".
  static int Run(const std::vector<std::string>& names, int current, QWidget* parent);

 private:
  QListWidget* list_;
};

}  // namespace korvan
