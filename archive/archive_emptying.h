#pragma once
// Emptying the archives. Every removal works on the entries of one opened directory and never
// follows a symbolic link: a link is removed as a link, a linked directory is left alone, so
// nothing outside the archive's own directory is ever touched. Entries that cannot be removed
// stay without a message.
#include <cstddef>
#include <string>

namespace korvan {

// Removes the files directly in `dir` whose names begin with `prefix` and end with `suffix`;
// returns how many went.
std::size_t RemoveMatchingFiles(const std::string& dir, const std::string& prefix, const std::string& suffix);

// Removes every file directly in the directory `name` of `parent`, then the directory itself
// (it stays when it holds a subdirectory). True when it is gone.
bool RemoveAlarmDirectory(const std::string& parent, const std::string& name);

// Empties the JPG archive: every first-level subdirectory of `root` whose name does not begin
// with '.', as RemoveAlarmDirectory does. Files lying in the root stay. Returns how many
// directories went.
std::size_t EmptyAlarmDirectories(const std::string& root);

}  // namespace korvan
