#pragma once
// "Video Format": the picture format, size and rate of a camera, offered as the camera lists
// them.
#include <QDialog>
#include <vector>

#include "capture/v4l2_options.h"

class QComboBox;

namespace korvan {

class CV4l2FormatDialog final : public QDialog {
  Q_OBJECT

 public:
  CV4l2FormatDialog(std::vector<PixelFormatOption> formats, const V4l2FormatChoice& choice,
                    QWidget* parent = nullptr);

  // The format, size and rate selected; the size of `choice` given at the start when the
  // camera lists no sizes.
  V4l2FormatChoice Choice() const;

  // Runs the dialog with `choice` pre-selected; on "OK" true with `choice` set.
  static bool Run(const std::vector<PixelFormatOption>& formats, V4l2FormatChoice& choice,
                  QWidget* parent);

 private:
  // Fills the sizes of the format selected, keeping `width` x `height` when it has that size.
  void FillSizes(int width, int height);
  // Fills the rates of the size selected, keeping `interval` when it has that rate.
  void FillRates(const FrameInterval& interval);
  const FrameSizeOption* SelectedSize() const;

  std::vector<PixelFormatOption> formats_;
  V4l2FormatChoice initial_;
  QComboBox* formatList_;
  QComboBox* sizeList_;
  QComboBox* rateList_;
};

}  // namespace korvan
