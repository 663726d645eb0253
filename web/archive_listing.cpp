/*
 * Builds the HTML of the archive pages as one string per request: the JPG folder index, one
 * folder's pictures, and the AVI file list. Each page starts with a fixed head and a translated
 * title, then gets one line per entry read through CArchiveDirectory, then the save hint (file
 * pages only), the footer and a closing tail. A name from disk or from the request goes through
 * EncodeComponent before it enters a link and through EscapeHtml before it shows as text. Every
 * link also gets the client query, which is built once per page.
 */
#include "web/archive_listing.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "support/messages.h"
#include "web/archive_directory.h"

namespace korvan {
namespace {

constexpr std::string_view kJpgHead = "<html>\r\n<body bgcolor='#b8ddd3'>\r\n<center>\r\n";
constexpr std::string_view kAviHead = "<html>\r\n<body bgcolor='#b8ddd3'>\r\n<center>";
// Defines open_server, which appends a random number to the window name, so each click opens a new
// small window instead of reusing the last one.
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
    // The cast keeps bytes above 0x7F out of std::isalnum's negative range, and it makes the
    // shifts below give indices 0 to 15. A space (0x20) becomes "%20", and byte 0xE9 becomes
    // "%E9".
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

std::string DateTime(std::time_t when) {
  std::tm local{};
  // localtime_r fills this call's own tm, so connection threads calling at once share no static
  // buffer.
  localtime_r(&when, &local);
  char text[64];
  // tm_year counts years from 1900 and tm_mon counts months from 0, hence the +1900 and +1. Every
  // field has a fixed width, so the lines of a listing align.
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

// The name is escaped and then spliced in place of the first "%s" by hand rather than passed to a
// printf-style call, so a "%" in a folder name stays text. A translation without "%s" gives the
// title without the name.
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
  // A client "a b" gives "?a%20b"; an empty id gives an empty string, so the links then carry no
  // query.
  return clientId.empty() ? std::string() : "?" + EncodeComponent(clientId);
}

// A link that opens `path` in a small window of its own (named after `window`), or as a plain
// link where scripts are off.
std::string OpenerLink(const std::string& path, std::string_view window, const std::string& label) {
  // `path` is already percent-encoded, so it can sit both in the single-quoted href and in the
  // script's string. The href serves clients without scripts, and `return false` stops the browser
  // from also following it.
  return "<a href='" + path + "' onClick=\"open_server('" + path + "', '" + std::string(window) +
         "'); return false;\">" + label + "</a>";
}

// One line of a file listing: its link, then its size and when it was made.
std::string FileLine(const std::string& link, const ArchiveEntry& file) {
  // The size prints as a plain decimal, then two spaces, then the creation time from DateTime.
  return link + std::to_string(file.size) + "  " + DateTime(file.created) + std::string(kLineEnd);
}

}  // namespace

std::string BuildJpgArchivePage(const std::string& jpgRoot, const std::string& folder, const std::string& makerUrl,
                                const std::string& clientId) {
  std::string page(kJpgHead);
  const std::string clientQuery = ClientQuery(clientId);
  const CArchiveDirectory root = CArchiveDirectory::Open(jpgRoot);
  if (folder.empty()) {
    page += Title(Translate(kJpgRootTitle));
    // A folder link puts the client first: "?<client>&<folder>".
    const std::string folderQuery = clientQuery.empty() ? "?" : clientQuery + "&";
    for (const ArchiveEntry& entry : root.Entries(ArchiveEntryKind::kFolder)) {
      const std::string link = EncodeComponent(entry.name);
      page += "<a href='archivedjpgs.html" + folderQuery + link + "'>" + EscapeHtml(entry.name) + " </a>" +
              DateTime(entry.created);
      page += kLineEnd;
    }
    page += Footer(makerUrl);
    page += kJpgEnd;
    return page;
  }
  // The check below runs on the decoded name, so an encoded separator is judged as the character
  // it decodes to.
  const std::string name = DecodeFolderName(folder);
  page += FolderTitle(name);
  page += kOpenerScript;
  // A name that fails still gets the title, script, hint and footer, just no file lines.
  if (IsPlainFolderName(name)) {
    const std::string folderLink = EncodeComponent(name);
    for (const ArchiveEntry& entry : root.Folder(name).Entries(ArchiveEntryKind::kFile, ".jpg")) {
      // Folder and file are encoded separately, so the "/" between them is the only separator the
      // path holds.
      const std::string path = "kv_archivedjpg/" + folderLink + "/" + EncodeComponent(entry.name) + clientQuery;
      page += FileLine(OpenerLink(path, "ArchivedJPG", EscapeHtml(entry.name) + " "), entry);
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
  for (const ArchiveEntry& entry :
       CArchiveDirectory::Open(aviDirectory).Entries(ArchiveEntryKind::kFile, ".avi")) {
    // The AVI list is flat: one encoded name under kv_archivedavi, then the client query.
    const std::string path = "kv_archivedavi/" + EncodeComponent(entry.name) + clientQuery;
    page += FileLine(OpenerLink(path, "ArchivedAVI", EscapeHtml(entry.name)) + " ", entry);
  }
  page += SaveHint();
  page += Footer(makerUrl);
  page += kAviEnd;
  return page;
}

}  // namespace korvan
