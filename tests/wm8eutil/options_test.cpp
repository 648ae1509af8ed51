// The utility's command line: options in any order, every value taken as given, and each kind
// of usage error refused with a reason.
#include "wm8eutil/options.h"

#include <gtest/gtest.h>

using wm8eutil::ParseOptions;

// Each case gives a whole argument list and the options it must yield; a setting such as
// "128_44_2" reads as 128000 bit/s, 44100 Hz and 2 channels, and "24_11_1" as 24000, 11025 and 1.
TEST(Wm8eutilOptions, ReadsEveryOrderAndTakesTheNextArgumentAsTheValue) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        wm8eutil::Options want;
    };
    // In "values that look like options", the argument after an option is its value even when it
    // starts with a dash, so "-title -o" sets the title to "-o" and "-input -output" sets the
    // input to "-output".
    const Case cases[] = {
        {"the caller's order",
         {"-input", "/rec/Track 1.wav", "-output", "/rec/Song.wma", "-a_setting", "128_44_2",
          "-title", "Song", "-author", "Band", "-copyright", "(c) 1977", "-description", "Live"},
         {"/rec/Track 1.wav", "/rec/Song.wma", 128000, 44100, 2, "Song", "Band", "(c) 1977",
          "Live"}},
        {"reversed, no tags",
         {"-a_setting", "32_44_2", "-output", "o.wma", "-input", "i.wav"},
         {"i.wav", "o.wma", 32000, 44100, 2, "", "", "", ""}},
        {"values that look like options",
         {"-title", "-o", "-input", "-output", "-output", "-input", "-a_setting", "64_22_1",
          "-author", "-a_setting"},
         {"-output", "-input", 64000, 22050, 1, "-o", "-a_setting", "", ""}},
        {"quotes, blanks, empty and non-ASCII values",
         {"-input", "a \"b\".wav", "-output", " o.wma ", "-a_setting", "192_48_2", "-title", "",
          "-author", "Rock & Roll", "-copyright", "東京", "-description", "Tïtle \"x\""},
         {"a \"b\".wav", " o.wma ", 192000, 48000, 2, "", "Rock & Roll", "東京", "Tïtle \"x\""}},
        {"11 kHz mono",
         {"-input", "i", "-output", "o", "-a_setting", "24_11_1"},
         {"i", "o", 24000, 11025, 1, "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wm8eutil::ParseResult r = ParseOptions(c.args);
        // An assertion rather than an expectation, since the fields below would be read from an
        // empty optional; a failure ends the whole test and shows the parser's reason.
        ASSERT_TRUE(r.options.has_value()) << r.error;
        EXPECT_EQ(r.options->input, c.want.input);
        EXPECT_EQ(r.options->output, c.want.output);
        EXPECT_EQ(r.options->bitRate, c.want.bitRate);
        EXPECT_EQ(r.options->sampleRate, c.want.sampleRate);
        EXPECT_EQ(r.options->channels, c.want.channels);
        EXPECT_EQ(r.options->title, c.want.title);
        EXPECT_EQ(r.options->author, c.want.author);
        EXPECT_EQ(r.options->copyright, c.want.copyright);
        EXPECT_EQ(r.options->description, c.want.description);
    }
}

TEST(Wm8eutilOptions, RefusesUsageErrorsWithAReason) {
    // The base list has no -a_setting, so on its own it is already a usage error; with() appends
    // the extra arguments after it on a copy.
    const std::vector<std::string> base = {"-input", "i.wav", "-output", "o.wma"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Only a part of the reason is checked, found anywhere in the error text.
        const char* reasonHas;
    };
    // The -a_setting cases refuse a zero rate, channels other than 1 or 2, a field too few or too
    // many, a sign, a trailing blank and a number too large to hold.
    const Case cases[] = {
        {"nothing", {}, "usage"},
        {"no -a_setting", base, "usage"},
        {"no -output", {"-input", "i", "-a_setting", "128_44_2"}, "usage"},
        {"missing value at the end", with({"-a_setting"}), "-a_setting needs a value"},
        {"missing tag value", with({"-a_setting", "128_44_2", "-title"}), "-title needs a value"},
        {"unknown option", with({"-a_setting", "128_44_2", "-bitrate", "128"}), "unknown option \"-bitrate\""},
        {"option in another case", with({"-A_SETTING", "128_44_2"}), "unknown option"},
        {"stray argument", with({"-a_setting", "128_44_2", "extra"}), "unknown option \"extra\""},
        {"option given twice", with({"-a_setting", "128_44_2", "-input", "j.wav"}), "-input given twice"},
        {"empty input", {"-input", "", "-output", "o", "-a_setting", "128_44_2"}, "must not be empty"},
        {"no leading number", with({"-a_setting", "_44_2"}), "bad -a_setting"},
        {"zero bit rate", with({"-a_setting", "0_44_2"}), "bad -a_setting"},
        {"three channels", with({"-a_setting", "128_44_3"}), "bad -a_setting"},
        {"no channels", with({"-a_setting", "128_44"}), "bad -a_setting"},
        {"four fields", with({"-a_setting", "128_44_2_1"}), "bad -a_setting"},
        {"trailing blank", with({"-a_setting", "128_44_2 "}), "bad -a_setting"},
        {"sign", with({"-a_setting", "+128_44_2"}), "bad -a_setting"},
        {"huge number", with({"-a_setting", "99999999999_44_2"}), "bad -a_setting"},
        {"text", with({"-a_setting", "128 kbps Normal Quality"}), "bad -a_setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wm8eutil::ParseResult r = ParseOptions(c.args);
        // A refused command line yields no options at all, not a partial set.
        EXPECT_FALSE(r.options.has_value());
        EXPECT_NE(r.error.find(c.reasonHas), std::string::npos) << r.error;
        // The reason must fit on one line, with no newline anywhere in it.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}
