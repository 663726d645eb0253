#pragma once
// The archives as data for the start page's archive view: the alarm folders of the JPG archive
// with their picture counts and a cover picture, the pictures of one alarm, and the files of the
// AVI video log with their times. JSON, so the page lays them out itself instead of reading the
// old listing pages. Names from the disk are escaped as JSON strings; the page links them into
// "kv_archivedjpg/" and "kv_archivedavi/". Connection threads call this; it only reads
// directories.
#include <string>
#include <string_view>

namespace korvan {

struct ArchiveDirectories {
  std::string jpgRoot;       // ending in '/'; empty: no JPG archive
  std::string aviDirectory;  // ending in '/'; empty: no video log
  bool published = true;     // false: the archives are not on the web, so nothing is listed
};

// The answer to "kv_archive.json" with `query` (as sent, "?" included). The query is the
// client's number, as for every guarded picture, optionally followed by "&" and an alarm folder
// (percent-decoded once):
//   without a folder: {"published":B,"alarms":[{"folder","start","pictures","cover"}...],
//                      the cover being the alarm's first picture taken a second or more after
//                      it began (its last when none was),
//                      "videos":[{"file","size","start","end"}...]}, both newest first;
//   with a folder:    {"folder":S,"found":B,"pictures":[{"file","size","taken"}...]} in the
//                      order they were taken. A folder that is not one plain directory name of
//                      the archive is not found and lists nothing.
// Symbolic links inside the archive are neither listed nor followed, folders and files alike.
// Times are the station's local time, "YYYY-MM-DD hh:mm:ss" (pictures add ".mmm"), taken from
// the archive's own names where they follow its pattern, else from the file's creation time; a
// video's end is the time its file was last written.
std::string BuildArchiveIndex(const ArchiveDirectories& directories, std::string_view query);

}  // namespace korvan
