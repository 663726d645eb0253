#pragma once
// The events page of the web root: a script part that sets fifty variables from the ten newest
// events (start_N, name_N, image_N, image_N_x, image_N_y for N = 1 to 10, newest first) followed
// by the template "events_def.html", which closes the script element and lays the events out.
//
// Two page files, "events___0_CAM<n>.html" and "events___1_CAM<n>.html", take turns: a new event
// is written into the page that is not current and only a complete page becomes current, so
// the web server's "events.html" always names a whole page. At every alarm start the current
// page is copied to "events_CAM<n>.html", the page the alarm's mail and FTP upload carry.
// Pages are written on the station's main thread; CurrentPage may be read from any thread.
#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "archive/event_list.h"

namespace korvan {

// The template is read once, whole, at start-up; a longer one is not used at all (a page cut
// in the middle of its markup would be broken), and the pages are then the script part alone.
inline constexpr std::size_t kEventsTemplateMaxBytes = 10240;
inline constexpr const char* kEventsTemplateName = "events_def.html";
// The picture an empty slot of the page shows, in the web root.
inline constexpr const char* kNoEventPictureName = "noimage.gif";

enum class EventsTemplateLoad {
  kLoaded,
  kMissing,     // no template: the pages are the script part alone
  kTooLong,     // longer than kEventsTemplateMaxBytes: not used
  kUnreadable,  // not a regular file or not readable: not used
};

// The whole page for `records` (newest first) and `templateText`, byte for byte.
std::string BuildEventsPage(const std::array<EventRecord, kEventListLength>& records,
                            std::string_view templateText);

class CEventsPages {
 public:
  // The pages of camera `cameraIndex` in `webRoot` (ending in '/').
  CEventsPages(std::string webRoot, int cameraIndex);
  CEventsPages(const CEventsPages&) = delete;
  CEventsPages& operator=(const CEventsPages&) = delete;

  // "events___<index>_CAM<n>.html" in the web root, index 0 or 1.
  std::string PagePath(int index) const;
  // "events_CAM<n>.html" in the web root: the copy an alarm's mail and upload carry.
  std::string AlarmCopyPath() const;

  // Reads "events_def.html" of the web root; what it returns tells what the pages carry.
  EventsTemplateLoad LoadTemplate();
  const std::string& Template() const { return template_; }

  // At start-up, after the event list is loaded: page 0 becomes current and is written from
  // `events` (ten "------" lines for an empty list), so that the current page always shows
  // the list as it is, whichever page was written last before the restart. False when the
  // page cannot be written; it stays current all the same (an older page 0 stays as it was).
  bool WriteStartPage(const CEventList& events);

  // A new event: the page that is not current is created first; when it cannot be, false and
  // nothing else happens (`addEvent` is not called, the current page stays). Otherwise
  // `addEvent` adds the event to `events` and takes its picture, the page is written from
  // `events` and becomes current. False, with the current page unchanged, when the page
  // cannot be completed.
  bool WriteEventsPage(const CEventList& events, const std::function<void()>& addEvent);

  // The full path of the current page. Any thread.
  std::string CurrentPage() const;

  // Copies the current page to AlarmCopyPath(), replacing it; false when it cannot be copied.
  bool CopyCurrentPage() const;

  // What an alarm's mail and FTP upload carry of the web root: "noimage.gif", the alarm copy
  // of the page, then the pictures of `events` from the newest to the first empty slot.
  std::vector<std::string> AlarmFiles(const CEventList& events) const;

 private:
  // Writes `page` at `path` through a temporary file, so a reader never sees half a page.
  bool WritePage(const std::string& path, const CEventList& events,
                 const std::function<void()>& beforeWriting) const;
  void SetCurrent(int index);

  std::string webRoot_;
  int cameraIndex_;
  std::string template_;
  int index_ = 0;  // the current page
  mutable std::mutex currentLock_;
  std::string currentPath_;
};

}  // namespace korvan
