#pragma once
// The utility's command line: -input PATH -output PATH -a_setting KBPS_KHZ_CH and the optional
// tags, in any order. The argument after an option is always its value, whatever it looks like.
#include <optional>
#include <string>
#include <vector>

namespace wm8eutil {

// Exit codes of the utility.
enum ExitCode : int {
    kDone = 0,
    kUsage = 1,           // unknown option, missing value, bad -a_setting, a rate the encoder refuses
    kInputUnreadable = 2,
    kOutputUnwritable = 3,  // includes a full disk
    kEncoderFailure = 4,
};

struct Options {
    std::string input;
    std::string output;
    long long bitRate = 0;  // bit/s (the setting's kbit/s × 1000)
    int sampleRate = 0;     // Hz
    int channels = 0;       // 1 or 2
    // Tags; an empty value writes no tag.
    std::string title, author, copyright, description;
};

struct ParseResult {
    std::optional<Options> options;  // set when the command line is usable
    std::string error;               // otherwise one English line saying why
};

// Parses the arguments after the program name.
ParseResult ParseOptions(const std::vector<std::string>& args);

// Reads "KBPS_KHZ_CH" (e.g. "128_44_2"): kHz 44, 22 and 11 mean 44,100, 22,050 and 11,025 Hz,
// any other kHz value that many thousand Hz. False when the text is not three positive decimal
// numbers joined by "_" or the channel count is not 1 or 2.
bool ParseAudioSetting(const std::string& text, Options& into);

}  // namespace wm8eutil
