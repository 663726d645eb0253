#pragma once
// The application object: what start-up learns about this process and every part of the
// station reads afterwards. Written on the main thread before any worker thread exists,
// read-only from then on, so it needs no lock.
#include <cstdint>
#include <memory>
#include <string>

#include "support/camera_suffix.h"

namespace korvan {

class CTextTable;

// Settings key name of the station before a camera suffix is added.
inline constexpr const char* kBaseAppTitle = "Tessaro 3.0";

struct CKorvanApp {
  CKorvanApp();
  ~CKorvanApp();

  std::string appTitle = kBaseAppTitle;  // "Tessaro 3.0" or "Tessaro 3.0 CAM<n>"
  int cameraIndex = kNoCamera;
  std::string appDir;      // current directory at start, always ending in '/'
  std::string machineKey;  // 16 decimal digits, key of the stored-password cipher
  std::unique_ptr<CTextTable> textTable;
  unsigned helpMessage = 0;  // in-process message number of "Korvan Context Help Message"
  int helpViewerPid = 0;     // process id of the help viewer started by this station, 0 = none
};

// The process's application object.
CKorvanApp& App();

// A copy of the station directory, trailing '/' included.
std::string GetAppDir();

}  // namespace korvan
