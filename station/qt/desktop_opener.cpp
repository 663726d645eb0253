#include "station/qt/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QDesktopServices>
#include <QStandardPaths>
#include <QTimer>
#include <string>

extern char** environ;

namespace korvan {
namespace {

// An opener may run as long as the browser it started (xdg-open waits for a plain browser), so
// its end is looked for now and then rather than waited for.
constexpr int kPollMs = 250;

}  // namespace

CDesktopOpener::CDesktopOpener(QObject* parent) : QObject(parent), poll_(new QTimer(this)) {
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &CDesktopOpener::Poll);
}

CDesktopOpener::~CDesktopOpener() = default;

void CDesktopOpener::Open(const QUrl& url, Failure failed) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    // No xdg-open: Qt looks for a browser or a launcher of its own and says whether it found one.
    if (!QDesktopServices::openUrl(url) && failed) failed();
    return;
  }
  const std::string program = opener.toStdString();
  // A local folder goes as its path, which every opener understands.
  const std::string target = (url.isLocalFile() ? url.toLocalFile() : url.toString()).toStdString();
  // The address is one argument of its own: no shell reads it.
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    if (failed) failed();
    return;
  }
  running_.push_back({pid, std::move(failed)});
  if (!poll_->isActive()) poll_->start();
}

void CDesktopOpener::Poll() {
  std::vector<Failure> failures;
  for (auto it = running_.begin(); it != running_.end();) {
    int status = 0;
    const pid_t ended = waitpid(it->pid, &status, WNOHANG);
    if (ended == 0) {
      ++it;
      continue;
    }
    // An opener reaped elsewhere (-1) is not known to have failed.
    const bool opened = ended != it->pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!opened && it->failed) failures.push_back(std::move(it->failed));
    it = running_.erase(it);
  }
  if (running_.empty()) poll_->stop();
  // Last: a failure shows a message, which runs an event loop that may poll again.
  for (const Failure& failed : failures) failed();
}

}  // namespace korvan
