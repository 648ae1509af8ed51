/*
 * Turns the command-line words into Options: each known option takes the next word as its value
 * and may appear once. ParseOptions fills the string slots first, then checks that -input, -output
 * and -a_setting are present and the paths are not empty, and parses the setting last. It returns
 * at the first error with one message.
 */
#include "options.h"

#include <charconv>

namespace wm8eutil {

namespace {

// A positive decimal number of at most 6 digits (no sign, no blanks).
bool ParseCount(const std::string& text, int& value) {
    // Capping at 6 digits keeps any value below 1,000,000, so from_chars cannot overflow an int
    // and khz * 1000 stays within int range; "0" or "000" parse to 0 and are refused below.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // The digit check leaves only digits in text, so from_chars reads all of it and its result
    // needs no check.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value > 0;
}

}  // namespace

// Options is written only after every field has passed, so a refused setting leaves `into` as it
// was.
bool ParseAudioSetting(const std::string& text, Options& into) {
    const auto first = text.find('_');
    if (first == std::string::npos) return false;
    // Everything after the second underscore is the channel count: "128_44_2_x" fails there, and
    // "128__2" fails on its empty field.
    const auto second = text.find('_', first + 1);
    if (second == std::string::npos) return false;
    int kbps = 0, khz = 0, channels = 0;
    if (!ParseCount(text.substr(0, first), kbps) ||
        !ParseCount(text.substr(first + 1, second - first - 1), khz) ||
        !ParseCount(text.substr(second + 1), channels)) {
        return false;
    }
    if (channels != 1 && channels != 2) return false;
    into.bitRate = static_cast<long long>(kbps) * 1000;
    // Example: "128_44_2" gives bitRate 128000, sampleRate 44100 and channels 2. The three named
    // values stand for the 44.1 kHz family; "48" becomes 48000.
    switch (khz) {
    case 44: into.sampleRate = 44100; break;
    case 22: into.sampleRate = 22050; break;
    case 11: into.sampleRate = 11025; break;
    default: into.sampleRate = khz * 1000; break;
    }
    into.channels = channels;
    return true;
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool haveInput = false, haveOutput = false, haveSetting = false;
    bool haveTitle = false, haveAuthor = false, haveCopyright = false, haveDescription = false;
    struct Slot {
        const char* name;
        std::string* value;
        bool* seen;
    };
    std::string setting;
    const Slot slots[] = {
        {"-input", &options.input, &haveInput},
        {"-output", &options.output, &haveOutput},
        {"-a_setting", &setting, &haveSetting},
        {"-title", &options.title, &haveTitle},
        {"-author", &options.author, &haveAuthor},
        {"-copyright", &options.copyright, &haveCopyright},
        {"-description", &options.description, &haveDescription},
    };
    ParseResult result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Slot* slot = nullptr;
        for (const Slot& s : slots) {
            if (args[i] == s.name) slot = &s;
        }
        if (!slot) {
            result.error = "unknown option \"" + args[i] + "\"";
            return result;
        }
        if (*slot->seen) {
            result.error = std::string("option ") + slot->name + " given twice";
            return result;
        }
        // Any next word is taken as the value, so "-title -author" sets the title to "-author".
        if (i + 1 >= args.size()) {
            result.error = std::string("option ") + slot->name + " needs a value";
            return result;
        }
        *slot->value = args[++i];
        *slot->seen = true;
    }
    if (!haveInput || !haveOutput || !haveSetting) {
        result.error = "usage: wm8eutil -input PATH -output PATH -a_setting KBPS_KHZ_CH [-title T] "
                       "[-author A] [-copyright C] [-description D]";
        return result;
    }
    if (options.input.empty() || options.output.empty()) {
        result.error = "the input and output paths must not be empty";
        return result;
    }
    if (!ParseAudioSetting(setting, options)) {
        result.error = "bad -a_setting \"" + setting + "\" (expected KBPS_KHZ_CH, e.g. 128_44_2)";
        return result;
    }
    result.options = std::move(options);
    return result;
}

}  // namespace wm8eutil
