#pragma once
// A request to end the windowed station (SIGINT, SIGTERM) that may arrive while a start-up dialog
// runs its own event loop: QApplication::exit would end only that loop and the station would run
// on. So the request is remembered, every modal window (open now or opened later) is closed as
// if cancelled, and the main loop is left, or never entered.
#include <QObject>

class QEvent;

namespace korvan {

class CQtStopRequest final : public QObject {
 public:
  CQtStopRequest() = default;

  // Takes the request; the code that opened a closed dialog carries on as after "Cancel".
  void Request();
  bool Requested() const { return requested_; }

  // Runs the main loop and returns its exit status; returns 0 at once when the station was
  // asked to end before.
  int RunMainLoop();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool requested_ = false;
  bool mainLoopRunning_ = false;
};

}  // namespace korvan
