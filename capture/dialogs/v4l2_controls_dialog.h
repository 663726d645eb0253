#pragma once
// "Video Source": the picture controls of a camera (brightness, contrast, ...), one slider or
// switch each, handed to the camera as they are moved so the picture follows at once.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "capture/v4l2_options.h"

namespace korvan {

class CV4l2ControlsDialog final : public QDialog {
  Q_OBJECT

 public:
  using Apply = std::function<void(std::uint32_t id, std::int32_t value)>;

  CV4l2ControlsDialog(std::vector<V4l2Control> controls, Apply apply, QWidget* parent = nullptr);

  // The controls with the values set in the dialog.
  const std::vector<V4l2Control>& Controls() const { return controls_; }

  // Runs the dialog; on "OK" true with the values kept in `controls`. The caller puts back the
  // values of a cancelled dialog, which `apply` has already handed on.
  static bool Run(std::vector<V4l2Control>& controls, const Apply& apply, QWidget* parent);

 private:
  void Changed(std::size_t index, int value);

  std::vector<V4l2Control> controls_;
  Apply apply_;
};

}  // namespace korvan
