#pragma once
// "Capture Format": the formats a camera offers, or its own format.
#include <QDialog>
#include <vector>

#include "capture/gstreamer_format.h"

class QComboBox;

namespace korvan {

class CGStreamerFormatDialog final : public QDialog {
  Q_OBJECT

 public:
  // `chosen` indexes `offered`; -1 (or any other value) selects the camera's own format.
  CGStreamerFormatDialog(const std::vector<GStreamerFormat>& offered, int chosen, QWidget* parent = nullptr);

  // The index taken from `offered`, or -1 for the camera's own format.
  int SelectedFormat() const;

  // Runs the dialog; on "OK" true with `chosen` set.
  static bool Run(const std::vector<GStreamerFormat>& offered, int& chosen, QWidget* parent);

 private:
  QComboBox* formats_;
};

}  // namespace korvan
