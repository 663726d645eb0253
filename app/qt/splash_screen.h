#pragma once
// The picture shown while a windowed station starts: a caption-less window centred on the
// screen that hides itself after three seconds.
#include <QWidget>
#include <memory>

#include "app/station_startup.h"

class QLabel;

namespace korvan {

class QtSplashScreen final : public ISplashScreen {
 public:
  QtSplashScreen();
  ~QtSplashScreen() override;

  bool Start(const std::string& picturePath) override;
  void Close() override;
  bool IsVisible() const;

 private:
  std::unique_ptr<QWidget> window_;
};

}  // namespace korvan
