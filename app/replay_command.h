#pragma once
// korvan --replay: runs recorded pictures (the JPEG files of a directory, or the frames of an AVI
// file of the video log) through the motion detector exactly as a station's processing thread
// would, and prints what it found, frame by frame. Used to tune profiles and
// masks on footage, and to check the detector from outside.
#include <ostream>
#include <string>

#include "app/cli_arguments.h"

namespace korvan {

// Prints "frame=<i> regions=<n>" for every picture (and with printMap the block map: '#' for
// motion, '.' for quiet). Returns false with a reason in `error` when the pictures, the profile
// or the mask cannot be used; lines printed before that stay valid.
bool RunReplay(const ReplayOptions& options, std::ostream& out, std::string& error);

}  // namespace korvan
