#pragma once
// Hands a web address or a folder to the desktop (xdg-open) and tells when nothing could open
// it: without a browser or a file manager the opener ends with an error, and the user must not be
// left waiting for a window that never comes.
#include <QObject>
#include <QUrl>
#include <functional>
#include <sys/types.h>
#include <vector>

class QTimer;

namespace korvan {

class CDesktopOpener final : public QObject {
  Q_OBJECT

 public:
  using Failure = std::function<void()>;

  explicit CDesktopOpener(QObject* parent = nullptr);
  // Openers still running are left to run: a browser started through one stays open.
  ~CDesktopOpener() override;

  // Starts opening `url`; `failed` runs on this thread, now or once the opener gave up.
  void Open(const QUrl& url, Failure failed);
  // Openers started and not yet ended.
  bool Busy() const { return !running_.empty(); }

 private:
  struct Running {
    pid_t pid;
    Failure failed;
  };
  void Poll();

  std::vector<Running> running_;
  QTimer* poll_;
};

}  // namespace korvan
