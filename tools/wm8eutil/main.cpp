// wm8eutil: encodes one audio file into WMA (wmav2 in ASF) with its title, author, copyright
// and description. Exit codes: 0 done, 1 usage, 2 input unreadable, 3 output not writable,
// 4 encoder failure; every failure prints one line on stderr.
#include "encode.h"
#include "options.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One line on stderr, whatever line breaks the reason holds.
void PrintError(std::string error) {
    for (char& c : error) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "wm8eutil: %s\n", error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must fail a write, not kill the process before it has cleaned up.
    std::signal(SIGXFSZ, SIG_IGN);
    const wm8eutil::ParseResult parsed =
        wm8eutil::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        PrintError(parsed.error);
        return wm8eutil::kUsage;
    }
    std::string error;
    const int code = wm8eutil::Encode(*parsed.options, error);
    if (code != wm8eutil::kDone) PrintError(error);
    return code;
}
