#pragma once
// "Live Video Stream": the camera picture inside a border that is green while all is quiet and
// red while motion is held. Pictures come from the processing thread through a CLiveFrame and are
// painted on this thread at the pace it can paint them. Closing the window hides it.
#include <QDialog>
#include <QImage>

namespace korvan {

class CLiveFrame;

class CLiveWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kBorder = 10;

  CLiveWindow(CLiveFrame& source, QWidget* parent = nullptr);
  ~CLiveWindow() override;

  // Sizes the client area to the picture plus the border.
  void SetLiveSize(int width, int height);
  // Paints the waiting picture, if any.
  void TakePicture();
  const QImage& Picture() const { return picture_; }
  bool MotionShown() const { return motion_; }

 Q_SIGNALS:
  // The user closed the window.
  void closedByUser();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CLiveFrame& source_;
  QImage picture_;
  bool motion_ = false;
};

}  // namespace korvan
