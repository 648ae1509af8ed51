#pragma once
// Turns one input that FFmpeg reads into wmav2 in ASF, written aside under a short hidden name
// beside OUTPUT (".wm8eutil-XXXXXX") and renamed into place only when every write, the trailer and
// the close succeeded. Silence of a block before the input and of one or two blocks after it
// lets a decoder give out every sample of the input, from its first on.
#include "options.h"

#include <string>

namespace wm8eutil {

// Returns an ExitCode. On failure `error` holds one English line, the file written aside is
// removed and an OUTPUT that existed before is left as it was.
int Encode(const Options& options, std::string& error);

}  // namespace wm8eutil
