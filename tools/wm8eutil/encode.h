#pragma once
// Turns one input that FFmpeg reads into wmav2 in ASF, written aside as OUTPUT + ".part" and
// renamed into place only when every write, the trailer and the close succeeded.
#include "options.h"

#include <string>

namespace wm8eutil {

// Returns an ExitCode. On failure `error` holds one English line, the .part file is removed and
// no OUTPUT is left.
int Encode(const Options& options, std::string& error);

}  // namespace wm8eutil
