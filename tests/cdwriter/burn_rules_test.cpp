// discwright's rules without a window: command line, time texts, error and status texts, and the
// neighbour rule.
#include "cdwriter/burn_rules.h"

#include <gtest/gtest.h>

using namespace cdwriter;

namespace {

// Each case passes the whole command-line text. The path comes back with outer spaces and a quote
// at either end removed, even when only one of the two quotes is there. Spaces inside the quotes
// go too, as the sixth case shows. An empty text, or one made only of quotes, gives an empty path.
TEST(BurnRulesTest, CommandLineFormsGiveThePath) {
    const struct { const char* text; const char* path; } cases[] = {
        {"/rec/recording.xml", "/rec/recording.xml"},
        {"\"/rec dir/recording.xml\"", "/rec dir/recording.xml"},
        {"  \"/rec dir/recording.xml\"  ", "/rec dir/recording.xml"},
        {"\"/rec dir/recording.xml", "/rec dir/recording.xml"},
        {"/rec dir/recording.xml\"", "/rec dir/recording.xml"},
        {"\" /rec/recording.xml \"", "/rec/recording.xml"},
        {"", ""},
        {"\"\"", ""},
        {"\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BurnListPathFromCommandLine(QString::fromUtf8(c.text)), QString::fromUtf8(c.path));
    }
}

// Each text is hours:minutes:seconds and comes back as minutes: "1:12:30" is 60 + 12 + 30/60 =
// 72.5, and "2:00:01" is 120 + 1/60. The 1e-9 tolerance absorbs the rounding of divisions such as
// 59/60.
TEST(BurnRulesTest, ConvertTimeDecGivesMinutes) {
    const struct { const char* text; double minutes; } cases[] = {
        {"1:12:30", 72.5}, {"0:45:00", 45}, {"1:20:00", 80}, {"0:00:00", 0}, {"0:00:59", 59.0 / 60},
        {"1:19:57", 79.95}, {"2:00:01", 120 + 1.0 / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(ConvertTimeDec(c.text), c.minutes, 1e-9);
    }
}

// There is one error of each kind. The expected texts show that kind 1 reads DeviceErrorInfo and
// that kinds 2 and 3 read FileErrorInfo, giving the path in quotes on a second line. Kind 5 reads
// SystemErrorCode, and kind 4 reads ErrorText under "Write Error".
TEST(BurnRulesTest, ErrorTextsByKind) {
    disc::EngineError device;
    device.ErrorKind = 1;
    device.DeviceErrorInfo = {5, "A", "B", "C"};
    disc::EngineError output;
    output.ErrorKind = 2;
    output.FileErrorInfo = {"No space left on device", 28, "/w/disc-001.bin.part"};
    // source starts as a copy of output. Only its kind and its file info are then replaced, so
    // every other field matches output.
    disc::EngineError source = output;
    source.ErrorKind = 3;
    source.FileErrorInfo = {"Invalid data found when processing input", 0, "/m/it's.mp3"};
    disc::EngineError system;
    system.ErrorKind = 5;
    system.SystemErrorCode = 12;
    system.ErrorText = "Out of memory";
    disc::EngineError write;
    write.ErrorKind = 4;
    write.ErrorText = "Lost the drive";
    // ErrorKind is left at its default here, and the last case shows that this default still gives
    // a "Write Error" text with code 0.
    disc::EngineError none;
    none.ErrorText = "x";
    const struct { disc::EngineError error; const char* text; } cases[] = {
        {device, "Device Error: (5)   A\r\nB - C"},
        {output, "Output File Error: (28)   No space left on device\r\n'/w/disc-001.bin.part'"},
        {source, "Source File Error: (0)   Invalid data found when processing input\r\n'/m/it's.mp3'"},
        {system, "System Error: (12)   Out of memory"},
        {write, "Write Error: (4)   Lost the drive"},
        {none, "Write Error: (0)   x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BuildBurnErrorText(c.error), QString::fromUtf8(c.text));
    }
}

// Statuses 7, 10 and 12 have no text and come back as an empty optional. The track number is
// padded to two digits, so 3 gives "03", while 99 stays "99".
TEST(BurnRulesTest, StatusTexts) {
    const struct { int status; int track; const char* text; } cases[] = {
        {0, 1, "Preparing Image...."}, {1, 3, "Caching Image... Track 03"}, {2, 12, "Caching... Track 12"},
        {3, 3, "Writing Image... Track 03"}, {4, 1, "Closing Track...."}, {5, 1, "Writing Lead-in...."},
        {6, 1, "Writing Lead-out...."}, {7, 1, nullptr}, {8, 1, "Updating Volume...."},
        {9, 1, "Finished disc."}, {10, 1, nullptr}, {11, 1, "Write Error!"}, {12, 1, nullptr},
        {3, 99, "Writing Image... Track 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto text = StatusText(c.status, c.track);
        if (c.text) {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.text);
        } else {
            EXPECT_FALSE(text.has_value());
        }
    }
}

// The table fixes the row selected after a removal for each pair of removed row and count. -1,
// which only a count of 0 gives, means that nothing is selected.
TEST(BurnRulesTest, NeighbourRule) {
    const struct { int removed, count, selected; } cases[] = {
        {0, 0, -1},  // the only item went: nothing
        {0, 1, 0}, {1, 1, 0},
        {0, 3, 0},   // the item that followed
        {1, 3, 1},
        {2, 3, 1},   // the one before (the following one is the new last item)
        {3, 3, 2},   // the last went: the new last item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.removed << " of " << c.count);
        EXPECT_EQ(NeighbourIndex(c.removed, c.count), c.selected);
    }
}

}  // namespace
