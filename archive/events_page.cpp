/*
 * Builds the text of the events page and writes it to one of two page files that take turns.
 * BuildEventsPage turns each record into one script line and appends the template that
 * LoadTemplate last read, so LoadTemplate must run before the first page if the template is to
 * appear. CPendingPage carries each page from a hidden temporary file to its final name, and only
 * a complete page gets that name. CEventsPages writes a new event into the page that is not
 * current and switches to it only after the rename. The current path is kept under a mutex so that
 * other threads can read it while the main thread writes.
 */
#include "archive/events_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/file_bytes.h"
#include "support/camera_suffix.h"

namespace korvan {
namespace {

constexpr std::string_view kPageHead = "<HTML>\r\n<HEAD>\r\n<SCRIPT LANGUAGE=\"JavaScript\">\r\n";
// Generated part and template together stay well below this; anything larger is not a page of
// ours.
constexpr std::int64_t kMaxPageBytes = 64 * 1024;

// A page file on its way: a hidden temporary file beside the page, created before anything
// else happens and renamed over the page once it is complete. Removed when never completed.
class CPendingPage {
 public:
  explicit CPendingPage(const std::string& path) : path_(path) {
    // Example: for "/web/events___0_CAM1.html" the temporary file is
    // "/web/.events___0_CAM1.html.<pid>-<serial>". The leading dot hides it, and nameAt stays 0
    // when the path has no '/'.
    const std::size_t slash = path.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // Shared by every pending page in the process, so two pages written close together never try
    // the same name; the pid keeps other processes apart.
    static std::atomic<unsigned> serial{0};
    // Only EEXIST leads to a new name, with up to 100 names tried; any other open error ends the
    // attempts with Created() false.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = path.substr(0, nameAt) + "." + path.substr(nameAt) + "." + std::to_string(::getpid()) + "-" +
                   std::to_string(serial.fetch_add(1));
      // The usual permissions of a page: 0666 less the umask.
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    // Remembered apart from fd_, because Commit closes fd_ before the rename and the destructor
    // must still remove a temporary file that was never renamed.
    created_ = fd_ >= 0;
  }
  ~CPendingPage() {
    if (fd_ >= 0) ::close(fd_);
    // After a failed write, close or rename, the temporary file is removed and the page keeps its
    // old content.
    if (created_ && !committed_) ::unlink(temporary_.c_str());
  }
  CPendingPage(const CPendingPage&) = delete;
  CPendingPage& operator=(const CPendingPage&) = delete;

  bool Created() const { return fd_ >= 0; }

  // Requires Created(). write may take only part of the bytes, so it loops, retries on EINTR and
  // gives up when write returns zero or an error.
  bool Commit(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    const int fd = fd_;
    // Cleared before close so that the destructor never closes the descriptor a second time, even
    // when close fails.
    fd_ = -1;
    // A close error can report a write that failed late; the page is then not renamed into place.
    if (::close(fd) != 0) return false;
    committed_ = ::rename(temporary_.c_str(), path_.c_str()) == 0;
    return committed_;
  }

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

}  // namespace

// Slot i becomes number i + 1, so the first record sets start_1. An empty third record gives
// start_3="------"; name_3="------"; image_3="noimage.gif"; image_3_x=0; image_3_y=0;
std::string BuildEventsPage(const std::array<EventRecord, kEventListLength>& records,
                            std::string_view templateText) {
  std::string page(kPageHead);
  char line[512];
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    const EventRecord& record = records[i];
    if (record.Empty()) {
      std::snprintf(line, sizeof line,
                    "start_%d=\"------\"; name_%d=\"------\"; image_%d=\"%s\"; image_%d_x=0; image_%d_y=0;\r\n", n,
                    n, n, kNoEventPictureName, n, n);
    } else {
      std::snprintf(line, sizeof line,
                    "start_%d=\"%s\"; name_%d=\"%s\"; image_%d=\"%s\"; image_%d_x=%d; image_%d_y=%d;\r\n", n,
                    record.Start().c_str(), n, record.Name().c_str(), n, record.Image().c_str(), n, record.imageX,
                    n, record.imageY);
    }
    page += line;
  }
  // A missing or refused template leaves template_ empty, so the page is then the script part
  // alone.
  page += templateText;
  return page;
}

CEventsPages::CEventsPages(std::string webRoot, int cameraIndex)
    : webRoot_(std::move(webRoot)), cameraIndex_(cameraIndex), currentPath_(PagePath(0)) {}

std::string CEventsPages::PagePath(int index) const {
  return webRoot_ + ResolveCameraSuffix("events___" + std::to_string(index) + "#_CAM.html", cameraIndex_);
}

std::string CEventsPages::AlarmCopyPath() const { return webRoot_ + ResolveCameraSuffix("events#_CAM.html", cameraIndex_); }

EventsTemplateLoad CEventsPages::LoadTemplate() {
  // Cleared first so that any outcome other than kLoaded leaves the pages without a template.
  template_.clear();
  std::vector<std::uint8_t> bytes;
  switch (ReadFileLimited(webRoot_ + kEventsTemplateName, bytes, kEventsTemplateMaxBytes)) {
    case FileReadResult::kRead:
      template_.assign(bytes.begin(), bytes.end());
      return EventsTemplateLoad::kLoaded;
    case FileReadResult::kMissing:
      return EventsTemplateLoad::kMissing;
    case FileReadResult::kRefused:
      break;
  }
  // Refused: too large, or not a readable regular file.
  int fd = -1;
  // A refused file that still opens as a regular file was refused only for its size.
  if (OpenRegularFile(webRoot_ + kEventsTemplateName, fd) == FileReadResult::kRead) {
    ::close(fd);
    return EventsTemplateLoad::kTooLong;
  }
  return EventsTemplateLoad::kUnreadable;
}

bool CEventsPages::WritePage(const std::string& path, const CEventList& events,
                             const std::function<void()>& beforeWriting) const {
  CPendingPage pending(path);
  if (!pending.Created()) return false;
  // Runs only after the temporary file exists, so the event is never added when the page cannot be
  // created.
  if (beforeWriting) beforeWriting();
  return pending.Commit(BuildEventsPage(events.Records(), template_));
}

void CEventsPages::SetCurrent(int index) {
  // index_ is read and written only on the main thread; only currentPath_, which CurrentPage reads
  // from other threads, needs the lock.
  index_ = index;
  std::lock_guard lock(currentLock_);
  currentPath_ = PagePath(index);
}

bool CEventsPages::WriteStartPage(const CEventList& events) {
  // Made current before the write, so page 0 stays current even when the write fails.
  SetCurrent(0);
  return WritePage(PagePath(0), events, {});
}

bool CEventsPages::WriteEventsPage(const CEventList& events, const std::function<void()>& addEvent) {
  // The pages alternate: when index_ is 0 the event goes to page 1, and the next event goes to
  // page 0.
  const int next = 1 - index_;
  if (!WritePage(PagePath(next), events, addEvent)) return false;
  SetCurrent(next);
  return true;
}

std::string CEventsPages::CurrentPage() const {
  std::lock_guard lock(currentLock_);
  return currentPath_;
}

bool CEventsPages::CopyCurrentPage() const {
  std::vector<std::uint8_t> page;
  // The path is taken under the lock, then read with a limit of kMaxPageBytes.
  if (!ReadFileBytes(CurrentPage(), page, kMaxPageBytes)) return false;
  return WriteFileReplacing(AlarmCopyPath(), page);
}

std::vector<std::string> CEventsPages::AlarmFiles(const CEventList& events) const {
  // The picture paths follow the placeholder picture and the alarm copy, in the order that
  // PicturePaths returns them.
  std::vector<std::string> files{webRoot_ + kNoEventPictureName, AlarmCopyPath()};
  for (std::string& picture : events.PicturePaths()) files.push_back(std::move(picture));
  return files;
}

}  // namespace korvan
