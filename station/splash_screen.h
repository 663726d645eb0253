#pragma once
#include <string>

namespace korvan {

// The picture shown while a station starts (none in headless mode).
class ISplashScreen {
 public:
  virtual ~ISplashScreen() = default;
  // Shows the picture centred on the screen; false when it cannot be loaded (nothing shown).
  virtual bool Start(const std::string& picturePath) = 0;
  // Closes the splash screen; a second call does nothing.
  virtual void Close() = 0;
};

}  // namespace korvan
