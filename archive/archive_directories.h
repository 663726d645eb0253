#pragma once
// Where the archives are, as the settings say: the video log's directory ("Path" of the
// "Logging" section) for the space figures and the space guard, which read it without owning
// the video log's settings.
#include <string>

namespace korvan {

// "<station directory>avi/" and, for a camera station, its "CAM<n>/" below.
std::string DefaultVideoLogDirectory();
// The stored "Path", ending in '/', or the default when none is stored.
std::string VideoLogDirectoryFromSettings();

}  // namespace korvan
