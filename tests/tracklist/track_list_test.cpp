// recording.xml through its one type: what the split writes is what every reader gets back, and a
// count the file does not hold never drives a reader.
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "settings/tracklist/track_list.h"
#include "tracks/split_plan.h"
#include "tracks/track_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(TrackList, TheSplitsListReadsBackAndMissingKeysGiveEachReadersDefault) {
    testsupport::TempHome home;
    const QString xml = home.File("recording.xml");
    // Two tracks are written, so track 3 below lies past the stored count and falls back to its
    // caller's default.
    ASSERT_TRUE(tracks::WriteRecordingXml(xml, home.Path() + "/", 2));
    const tracklist::TrackList list(xml);
    EXPECT_EQ(list.Count("0"), 2);
    EXPECT_EQ(list.FileName(2), tracks::TrackFileName(home.Path() + "/", 2));
    EXPECT_EQ(list.Name(1, "unused"), "Track 1");
    EXPECT_TRUE(list.SetValue(1, tracklist::TrackList::kArtist, "Band"));
    EXPECT_EQ(list.Value(1, tracklist::TrackList::kArtist, "*NA*"), "Band");
    // Only track 1 received an artist, so track 2's lookup returns the "*NA*" default given here.
    EXPECT_EQ(list.Value(2, tracklist::TrackList::kArtist, "*NA*"), "*NA*");
    EXPECT_EQ(list.Name(3, "Track-3"), "Track-3");
    // A file that does not exist holds no count, so Count returns the parsed default, 1.
    EXPECT_EQ(tracklist::TrackList(home.File("none.xml")).Count("1"), 1);
}

TEST(TrackList, ACountTheFileCannotHoldIsBounded) {
    testsupport::TempHome home;
    const QString xml = home.File("recording.xml");
    // Each stored text maps to a bounded count: " 3" gives 3, a negative or non-numeric value
    // gives 0, and "1e30" is capped at the largest int.
    const struct {
        const char* stored;
        int count;
    } cases[] = {{" 3", 3}, {"-4", 0}, {"abc", 0}, {"1e30", 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(settings::WriteSetting(c.stored, "Tracks", "", xml));
        EXPECT_EQ(tracklist::TrackList(xml).Count("0"), c.count);
    }
}

}  // namespace
