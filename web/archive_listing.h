#pragma once
// The archive pages the web server builds on request: the dated folders of the JPG archive, the
// pictures of one folder, and the files of the AVI video log. Every entry links into the web
// server's virtual directories "kv_archivedjpg" and "kv_archivedavi". Names taken from the disk
// or from the request are percent-encoded in links and escaped in text, so no name can add
// markup or script to a page. Connection threads call these; they only read directories.
#include <string>

namespace korvan {

// `jpgRoot` and `aviDirectory` are the archive directories (ending in '/'); `makerUrl` is the
// address the footer links to.
//
// `folder` is the request's query without its "?", as sent (it is percent-decoded here, once):
// empty lists the folders of `jpgRoot` (every directory whose name does not begin with "."),
// otherwise the ".jpg" files of that folder. A folder that is not one plain directory name
// (empty after decoding, ".", "..", or holding "/", "\\", ":" or a control character) lists no
// files. A missing directory gives the page with its titles and no lines. Symbolic links inside
// the archive are neither listed nor followed.
//
// `clientId` (empty, or the identifier a logged-in client named in its request) is carried by
// every link, so a client that has to log in for the pictures can follow them: folder links
// become "archivedjpgs.html?<client>&<folder>", file links "...jpg?<client>".
std::string BuildJpgArchivePage(const std::string& jpgRoot, const std::string& folder, const std::string& makerUrl,
                                const std::string& clientId = {});
// The ".avi" files of `aviDirectory`, their links carrying `clientId` as above.
std::string BuildAviArchivePage(const std::string& aviDirectory, const std::string& makerUrl,
                                const std::string& clientId = {});

}  // namespace korvan
