#include "web/archive_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "support/messages.h"

namespace korvan {
namespace {

constexpr std::string_view kJpgHead = "<html>\r\n<body bgcolor='#b8ddd3'>\r\n<center>\r\n";
constexpr std::string_view kAviHead = "<html>\r\n<body bgcolor='#b8ddd3'>\r\n<center>";
constexpr std::string_view kOpenerScript =
    "<script language='JavaScript1.2'>\r\nfunction open_server(URL1String, NameString)\r\n{ \r\n"
    "n = Math.ceil((Math.random())*10000000);\r\n"
    "window.open(URL1String,NameString+n,'resizable=1,scrollbars=no,width=320,height=240');\r\n}\r\n"
    "</script>\r\n";
constexpr std::string_view kLineEnd = "<br>\r\n";
constexpr std::string_view kJpgEnd = "</body>\r\n</html>";
constexpr std::string_view kAviEnd = "</center></body>\r\n</html>";

constexpr const char* kJpgRootTitle = "Archiv JPG fileok konyvtara.";
constexpr const char* kJpgFolderTitle = "Archiv fileok  %s";
constexpr const char* kAviTitle = "Archiv AVI fileok konyvtara.";
constexpr const char* kSaveHint =
    "Nyomja meg a jobb egergombot, majd 'Save Target As...' a file elmentesehez, majd nyissa meg a filet a "
    "helyi gepen.";
constexpr const char* kFooterText =
    "Ezt a filet a Tessaro generalta - egy igazan olcso tobbkameras megfigyelo szoftver.";

struct Entry {
  std::string name;
  std::int64_t size = 0;
  std::time_t created = 0;
};

enum class EntryKind { kDirectory, kRegularFile };

// When the entry came to be: its birth time where the file system keeps one, else the time of
// its last change.
std::time_t CreationTime(int directoryFd, const char* name, const struct stat& info) {
  struct statx extended {};
  if (statx(directoryFd, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0 &&
      (extended.stx_mask & STATX_BTIME) != 0) {
    return static_cast<std::time_t>(extended.stx_btime.tv_sec);
  }
  return info.st_mtime;
}

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

// The entries of the open directory `directoryFd` of that kind (symbolic links are not
// followed), without dot-names, with `ending` when one is given, in the order of their names.
// Takes `directoryFd` over.
std::vector<Entry> ListEntries(int directoryFd, EntryKind kind, std::string_view ending) {
  std::vector<Entry> entries;
  if (directoryFd < 0) return entries;
  DIR* dir = fdopendir(directoryFd);
  if (dir == nullptr) {
    close(directoryFd);
    return entries;
  }
  while (const dirent* found = readdir(dir)) {
    const std::string_view name = found->d_name;
    if (name.empty() || name.front() == '.') continue;
    if (!ending.empty() && !EndsWithNoCase(name, ending)) continue;
    struct stat info {};
    if (fstatat(directoryFd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool wanted = kind == EntryKind::kDirectory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    if (!wanted) continue;
    entries.push_back({std::string(name), static_cast<std::int64_t>(info.st_size),
                       CreationTime(directoryFd, found->d_name, info)});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// An archive directory as the settings name it; -1 when there is none.
int OpenArchiveDirectory(const std::string& directory) {
  return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The folder `name` right inside `root`, never through a symbolic link: a link placed in the
// archive would otherwise show names, sizes and dates from anywhere on the disk.
int OpenFolderNoFollow(const std::string& root, const std::string& name) {
  const int rootFd = OpenArchiveDirectory(root);
  if (rootFd < 0) return -1;
  const int folderFd = openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(rootFd);
  return folderFd;
}

// Text that shows as itself in a page.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A name as one component of a link: everything but letters, digits and "-._~" is
// percent-encoded, so a quote can end neither the attribute nor the script's string.
std::string EncodeComponent(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeOnce(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One directory name and nothing more: it cannot lead anywhere but into that folder.
bool PlainFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

std::string DateTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%4d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string Title(const std::string& text) { return "<H4> " + text + " </h4>\r\n"; }

std::string SaveHint() { return "<br>" + Translate(kSaveHint) + "<br>"; }

std::string Footer(const std::string& makerUrl) {
  return "<br><font size=-2><a href='" + EscapeHtml(makerUrl) + "'>" + Translate(kFooterText) +
         "</a></font></center>";
}

std::string FolderTitle(const std::string& folder) {
  const std::string format = TranslateFormat(kJpgFolderTitle);
  const std::size_t at = format.find("%s");
  const std::string escaped = EscapeHtml(folder);
  if (at == std::string::npos) return Title(format);
  return Title(format.substr(0, at) + escaped + format.substr(at + 2));
}

// What each link carries so that a guarded archive opens for the client that asked: "?" and its
// identifier, or nothing.
std::string ClientQuery(const std::string& clientId) {
  return clientId.empty() ? std::string() : "?" + EncodeComponent(clientId);
}

}  // namespace

std::string BuildJpgArchivePage(const std::string& jpgRoot, const std::string& folder, const std::string& makerUrl,
                                const std::string& clientId) {
  std::string page(kJpgHead);
  const std::string clientQuery = ClientQuery(clientId);
  if (folder.empty()) {
    page += Title(Translate(kJpgRootTitle));
    // A folder link puts the client first: "?<client>&<folder>".
    const std::string folderQuery = clientQuery.empty() ? "?" : clientQuery + "&";
    for (const Entry& entry : ListEntries(OpenArchiveDirectory(jpgRoot), EntryKind::kDirectory, {})) {
      const std::string link = EncodeComponent(entry.name);
      page += "<a href='archivedjpgs.html" + folderQuery + link + "'>" + EscapeHtml(entry.name) + " </a>" +
              DateTime(entry.created);
      page += kLineEnd;
    }
    page += Footer(makerUrl);
    page += kJpgEnd;
    return page;
  }
  const std::string name = DecodeOnce(folder);
  page += FolderTitle(name);
  page += kOpenerScript;
  if (PlainFolderName(name)) {
    const std::string folderLink = EncodeComponent(name);
    for (const Entry& entry :
         ListEntries(OpenFolderNoFollow(jpgRoot, name), EntryKind::kRegularFile, ".jpg")) {
      const std::string path = "kv_archivedjpg/" + folderLink + "/" + EncodeComponent(entry.name) + clientQuery;
      page += "<a href='" + path + "' onClick=\"open_server('" + path + "', 'ArchivedJPG'); return false;\">" +
              EscapeHtml(entry.name) + " </a>" + std::to_string(entry.size) + "  " + DateTime(entry.created);
      page += kLineEnd;
    }
  }
  page += SaveHint();
  page += Footer(makerUrl);
  page += kJpgEnd;
  return page;
}

std::string BuildAviArchivePage(const std::string& aviDirectory, const std::string& makerUrl,
                                const std::string& clientId) {
  std::string page(kAviHead);
  page += Title(Translate(kAviTitle));
  page += kOpenerScript;
  const std::string clientQuery = ClientQuery(clientId);
  for (const Entry& entry : ListEntries(OpenArchiveDirectory(aviDirectory), EntryKind::kRegularFile, ".avi")) {
    const std::string path = "kv_archivedavi/" + EncodeComponent(entry.name) + clientQuery;
    page += "<a href='" + path + "' onClick=\"open_server('" + path + "', 'ArchivedAVI'); return false;\">" +
            EscapeHtml(entry.name) + "</a> " + std::to_string(entry.size) + "  " + DateTime(entry.created);
    page += kLineEnd;
  }
  page += SaveHint();
  page += Footer(makerUrl);
  page += kAviEnd;
  return page;
}

}  // namespace korvan
