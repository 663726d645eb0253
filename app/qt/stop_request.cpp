#include "app/qt/stop_request.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <set>

#include "app/station_run.h"

namespace korvan {
namespace {

// Closes a modal window the way its "Cancel" (or its close button) would.
void CloseModalWindow(QWidget* window) {
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->reject();
  } else {
    window->close();
  }
}

}  // namespace

void CQtStopRequest::Request() {
  if (!requested_) {
    requested_ = true;
    // Windows shown from now on are closed as soon as their own loop runs.
    QApplication::instance()->installEventFilter(this);
  }
  // Innermost first; a window that refuses to close is not asked twice.
  std::set<QWidget*> asked;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (!asked.insert(modal).second) break;
    CloseModalWindow(modal);
  }
  if (mainLoopRunning_) QApplication::exit(kExitOk);
}

int CQtStopRequest::RunMainLoop() {
  if (requested_) return kExitOk;
  mainLoopRunning_ = true;
  const int status = QApplication::exec();
  mainLoopRunning_ = false;
  return status;
}

bool CQtStopRequest::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && widget->isModal()) {
      // Queued: a dialog's exec() shows it before its loop runs, and only a running loop can be
      // ended by closing the dialog.
      QMetaObject::invokeMethod(widget, [widget] { CloseModalWindow(widget); }, Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace korvan
