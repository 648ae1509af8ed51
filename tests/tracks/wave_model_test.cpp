#include "track_fixtures.h"

#include "support/child_run.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "tracks/detection.h"
#include "tracks/track_marks.h"
#include "tracks/wave_file.h"
#include "tracks/wave_picture.h"
#include "tracks/wave_units.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using namespace tracks;
using tracktest::Layout;
using tracktest::WriteRecording;

// ------------------------------------------------------------------ header scan

TEST(ReadRecordingLayout, AcceptsAndRefusesHeaders) {
    testsupport::TempHome home;
    const QString path = home.File("recording.wav");
    const QByteArray fourSeconds(4 * 1000 * 4, '\0');  // 4 s of 16-bit stereo at 1000 Hz
    Layout std1k;
    std1k.rate = 1000;
    auto withHeader = [&](Layout l) { return tracktest::Header(l, fourSeconds.size()) + fourSeconds; };
    Layout info = std1k;
    info.between = "LIST" + QByteArray("\x1a\0\0\0", 4) + QByteArray(26, 'i');  // no "d" inside
    Layout noData = std1k;
    noData.between = QByteArray(120, 'x');
    Layout threeCh = std1k;
    threeCh.channels = 3;
    Layout bits24 = std1k;
    bits24.bits = 24;
    Layout rate0 = std1k;
    rate0.rate = 0;
    Layout align0 = std1k;
    align0.blockAlign = 0;
    Layout alignOdd = std1k;
    alignOdd.blockAlign = 2;
    Layout pastEnd = std1k;
    pastEnd.dataSizeField = 1000000;

    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        int64_t dataOffset;
        int64_t frames;
    };
    const Case cases[] = {
        {"canonical", withHeader(std1k), true, 44, 4000},
        {"information chunk before data", withHeader(info), true, 44 + 34, 4000},
        {"no d in the 100 bytes after the format", withHeader(noData), false, 0, 0},
        {"3 channels", withHeader(threeCh), false, 0, 0},
        {"24 bits", withHeader(bits24), false, 0, 0},
        {"rate 0", withHeader(rate0), false, 0, 0},
        {"block align 0", withHeader(align0), false, 0, 0},
        {"block align not channels x bits/8", withHeader(alignOdd), false, 0, 0},
        {"cut header", withHeader(std1k).left(30), false, 0, 0},
        {"cut just after data", withHeader(std1k).left(40), false, 0, 0},
        {"data size past the end: whole frames held", withHeader(pastEnd) + "xyz", true, 44, 4000},
        {"0.4 s rounds to 0 s", tracktest::Header(std1k, 1600) + QByteArray(1600, '\0'), false, 0, 0},
        {"empty", QByteArray(), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(path, c.bytes);
        const auto layout = ReadRecordingLayout(path);
        ASSERT_EQ(layout.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(layout->dataOffset, c.dataOffset);
        EXPECT_EQ(layout->frames, c.frames);
        EXPECT_EQ(layout->seconds, 4);
    }
    EXPECT_FALSE(ReadRecordingLayout(home.File("missing.wav")));
}

TEST(ReadRecordingLayout, WholeSecondsRoundHalfToEven) {
    testsupport::TempHome home;
    const QString path = home.File("r.wav");
    const struct { double seconds; int32_t expected; } cases[] = {{59.5, 60}, {60.5, 60}, {61.5, 62}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Layout l;
        l.rate = 1000;
        ASSERT_TRUE(WriteRecording(path, l, int64_t(c.seconds * 1000), tracktest::Constant(0)));
        const auto layout = ReadRecordingLayout(path);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->seconds, c.expected);
    }
}

// ------------------------------------------------------------------ what the page draws

// The page draws what a sound card records, up to a day of it; the rest is refused with a line
// that names the reason, from the header alone.
TEST(DrawRefusal, RatesBelowAnyRecordingAndPicturesBeyondADay) {
    const struct {
        const char* name;
        int32_t rate;
        int32_t seconds;
        const char* refusal;  // empty: drawn
    } cases[] = {
        {"1 Hz", 1, 100, "Its sample rate, 1 Hz, is below the lowest the waveform can show (8000 Hz)."},
        {"just below the lowest rate", kLowestDrawnRate - 1, 100,
         "Its sample rate, 7999 Hz, is below the lowest the waveform can show (8000 Hz)."},
        {"the lowest rate", kLowestDrawnRate, 100, ""},
        {"a recording as the program makes it", 44100, 92 * 60, ""},
        {"a high rate", 192000, 60, ""},
        {"a whole day", 8000, 24 * 3600, ""},
        {"a day and a second", 8000, 24 * 3600 + 1,
         "It lasts longer than 24 hours, more than the waveform can show."},
        {"as long as the header can say", 44100, INT32_MAX / 50,
         "It lasts longer than 24 hours, more than the waveform can show."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLayout layout;
        layout.channels = 1;
        layout.bits = 8;
        layout.blockAlign = 1;
        layout.sampleRate = c.rate;
        layout.seconds = c.seconds;
        layout.frames = int64_t(c.rate) * c.seconds;
        EXPECT_EQ(DrawRefusal(layout).toStdString(), std::string(c.refusal));
    }
}

// A picture whose image cannot be allocated comes back null, never painted through missing scan
// lines. The child process lets the allocation fail by a limit on its address space.
TEST(PaintWave, APictureThatCannotBeAllocatedComesBackNull) {
    WaveSummary summary;
    summary.waveWidth = 100000 * kTwipsPerPixel;  // 100,000 columns: a picture of 76 MB
    summary.units.assign(size_t(summary.waveWidth) + 1, UnitExtent{1000, 1800});
    summary.BuildColumns();
    ASSERT_FALSE(PaintWave(summary).isNull());  // with memory to spare it is painted

    const testsupport::ChildOutcome child = testsupport::RunInChild([&]() -> QByteArray {
        // Room for 32 MB more than the child holds now.
        if (!testsupport::LimitAddressSpaceToCurrentPlus(rlim_t(32) << 20)) return "no limit";
        return PaintWave(summary).isNull() ? "null" : "painted";
    });
    ASSERT_TRUE(WIFEXITED(child.status)) << "the child died of signal " << WTERMSIG(child.status);
    EXPECT_EQ(child.report.toStdString(), "null");
}

// ------------------------------------------------------------------ scale and points

TEST(WaveScale, UnitsPerSecondAndWidth) {
    const struct { int64_t seconds; int scale; int64_t width; } cases[] = {
        {600, 50, 30000}, {601, 35, 21035}, {1800, 35, 63000}, {1801, 20, 36020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DrawScaleFor(c.seconds), c.scale);
        EXPECT_EQ(DrawScaleFor(c.seconds) * c.seconds, c.width);
    }
}

TEST(WaveScale, PointsAndPixels) {
    // ±3500 on both channels lies 100 units from the centre (1432.5), rounded half to even.
    EXPECT_EQ(PointY(3500, 3500), 1332);
    EXPECT_EQ(PointY(-3500, -3500), 1532);
    EXPECT_EQ(PointY(0, 0), 1432);
    EXPECT_EQ(PointY(32767, 32767), 496);  // full scale: 936 above the centre
    EXPECT_EQ(ToPixels(0), 0);
    EXPECT_EQ(ToPixels(14.9), 0);
    EXPECT_EQ(ToPixels(15), 1);
    EXPECT_EQ(ToPixels(-1), -1);  // left of the origin stays left of it
    EXPECT_EQ(CentreRow(), 95);
    EXPECT_EQ(UpperGuideRow(), 57);
    EXPECT_EQ(LowerGuideRow(), 133);
}

// ------------------------------------------------------------------ summaries

TEST(SummarizeRecording, DecodesEveryLayoutByBlockAlign) {
    testsupport::TempHome home;
    const QString path = home.File("r.wav");
    const struct { const char* name; int channels, bits; } cases[] = {
        {"16-bit stereo", 2, 16}, {"16-bit mono", 1, 16}, {"8-bit stereo", 2, 8}, {"8-bit mono", 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        l.channels = c.channels;
        l.bits = c.bits;
        l.rate = 1000;
        // +3584 for 1 s, -3584 for 1 s, silence for 1 s (3584 = 14 × 256, exact in 8 bits).
        ASSERT_TRUE(WriteRecording(path, l, 3000, [](int64_t f) {
            const int v = f < 1000 ? 3584 : f < 2000 ? -3584 : 0;
            return std::pair{v, v};
        }));
        const auto layout = ReadRecordingLayout(path);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->frames, 3000);
        const auto s = SummarizeRecording(path, *layout, 50, 150, {}, 1000);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->units.size(), 151u);
        EXPECT_EQ(s->units[10].top, PointY(3584, 3584));
        EXPECT_EQ(s->units[10].bottom, PointY(3584, 3584));
        EXPECT_EQ(s->units[60].top, PointY(-3584, -3584));
        EXPECT_EQ(s->units[120].top, PointY(0, 0));
    }
}

TEST(SummarizeRecording, UnitsTakeTheExtremesOfTheirFrames) {
    testsupport::TempHome home;
    const QString path = home.File("r.wav");
    Layout l;
    l.rate = 1000;  // 20 frames per unit at 50 units per second
    // One loud frame inside unit 3 (frames 60..79), the rest silent; L and R differ.
    ASSERT_TRUE(WriteRecording(path, l, 2000, [](int64_t f) {
        if (f == 71) return std::pair{7000, 0};
        if (f == 75) return std::pair{-7000, -350};
        return std::pair{0, 0};
    }));
    const auto s = SummarizeRecording(path, *ReadRecordingLayout(path), 50, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->units[3].top, PointY(7000, 0));
    EXPECT_EQ(s->units[3].bottom, PointY(-7000, -350));
    EXPECT_EQ(s->units[2].top, PointY(0, 0));
    EXPECT_EQ(s->units[4].bottom, PointY(0, 0));
    // Column 0 (units 0..14) runs from the highest top to the lowest bottom.
    EXPECT_EQ(s->columns[0].top, ToPixels(PointY(7000, 0)));
    EXPECT_EQ(s->columns[0].bottom, ToPixels(PointY(-7000, -350)));
}

TEST(SummarizeRecording, TheLastUnitsStayInTheData) {
    // The ceiling of frames per unit gave 1261 for 1800.4 s and read past the end; units map by
    // rate / DrawScale.
    const int64_t frames = int64_t(1800.4 * 44100);
    EXPECT_LE(FirstFrameOfUnit(63000, 44100, 35), frames);
    EXPECT_EQ(FirstFrameOfUnit(63000, 44100, 35), 79380000);

    // A loud file of 60.4 s: every unit up to the width reads loud samples, none silence.
    testsupport::TempHome home;
    const QString path = home.File("r.wav");
    Layout l;
    l.rate = 1000;
    ASSERT_TRUE(WriteRecording(path, l, 60400, tracktest::Constant(10000)));
    const auto layout = ReadRecordingLayout(path);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->seconds, 60);
    const auto s = SummarizeRecording(path, *layout, 35, 2100);
    ASSERT_TRUE(s);
    for (int x : {0, 1000, 2099, 2100}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(s->units[size_t(x)].bottom, PointY(10000, 10000));
    }
    // At 59.5 s rounded to 60 the last units lie past the data and count as silence.
    ASSERT_TRUE(WriteRecording(path, l, 59500, tracktest::Constant(10000)));
    const auto s2 = SummarizeRecording(path, *ReadRecordingLayout(path), 50, 3000);
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->units[2974].top, PointY(10000, 10000));
    EXPECT_EQ(s2->units[2975].top, PointY(0, 0));
    EXPECT_EQ(s2->units[3000].top, PointY(0, 0));
}

// ------------------------------------------------------------------ scroll bar

TEST(ScrollFor, StepRangeAndChanges) {
    const struct {
        int32_t width;
        bool enabled;
        int32_t step;
        int maximum, small, large;
    } cases[] = {
        {63000, true, 3, 18255, 365, 1825},   // 30 min at 35 u/s
        {30000, true, 2, 10882, 217, 1088},   // 10 min at 50 u/s; 10882.5 to even
        {9000, true, 1, 765, 15, 76},
        {8270, true, 1, 35, 1, 3},            // small change would be 0
        {8240, true, 1, 5, 1, 1},             // both changes would be 0
        {8235, false, 1, 1, 1, 1},            // fits: width ≤ viewport − 300
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const ScrollSetup s = ScrollFor(c.width, kViewportWidth);
        EXPECT_EQ(s.enabled, c.enabled);
        if (!c.enabled) continue;
        EXPECT_EQ(s.scrollStep, c.step);
        EXPECT_EQ(s.maximum, c.maximum);
        EXPECT_EQ(s.smallChange, c.small);
        EXPECT_EQ(s.largeChange, c.large);
        // At the maximum the picture's right end lies about 150 units inside the viewport.
        EXPECT_NEAR(PictureLeft(s.scrollStep, s.maximum) + c.width, kViewportWidth - 150, s.scrollStep);
    }
}

TEST(LoadingText, RemainingTimeFromTheWholePercentsLeft) {
    const struct { double done, elapsed; const char* text; } cases[] = {
        {0, 0, "Loading wave image..."},
        {0.25, 1.0, "Loading wave image... 0:03 remaining."},   // 75 × 1/25
        {0.104, 2.0, "Loading wave image... 0:17 remaining."},  // 89 × 2/10.4 = 17.1
        {0.5, 75.0, "Loading wave image... 1:15 remaining."},
        {1.0, 3.0, "Loading wave image... 0:00 remaining."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoadingText(c.done, c.elapsed), c.text);
    }
}

// ------------------------------------------------------------------ detection

// A probe with sound over the given unit ranges [from, to).
Probe SoundOver(std::vector<std::pair<int64_t, int64_t>> ranges, int64_t width) {
    return [ranges, width](int64_t x) {
        if (x >= width) return true;
        for (const auto& [a, b] : ranges)
            if (x >= a && x < b) return true;
        return false;
    };
}

std::vector<std::pair<double, double>> Pairs(const std::vector<DetectedTrack>& t) {
    std::vector<std::pair<double, double>> out;
    for (const auto& d : t) out.emplace_back(d.start, d.end);
    return out;
}

TEST(FindTracks, WindowsAndMinimumLength) {
    // Defaults at 50 u/s: window 26 units, shortest track 35 s = 1750 units.
    const DetectionSettings def = DetectionSettingsFrom("25", ".5", "35", 50);
    ASSERT_EQ(def.silenceWindow, 25);
    using P = std::vector<std::pair<double, double>>;
    const struct {
        const char* name;
        int64_t width;
        std::vector<std::pair<int64_t, int64_t>> sound;
        P expected;
    } cases[] = {
        {"silence", 10000, {}, {}},
        // Sound in windows 1..67; the track ends with the first silent window (1768..1793).
        {"one song", 10000, {{26, 1768}}, {{26, 1794}}},
        {"too short", 10000, {{26, 1700}}, {}},
        // A gap shorter than one window never makes a whole window silent.
        {"two songs, short gap", 10000, {{0, 2000}, {2010, 4000}}, {{0, 4030}}},
        // Still open at the end: 20 units before the end of the last window (4992..5017).
        {"music to the end", 5000, {{2600, 5000}}, {{2600, 4998}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pairs(FindTracks(c.width, def, SoundOver(c.sound, c.width))), c.expected);
    }
}

TEST(FindTracks, AStretchOfExactlyTheMinimumIsDropped) {
    // MinTrackLength 10 at 50 u/s: 500 units; 20-unit windows (Samples .38), so 500 units
    // are exactly 25 windows.
    const DetectionSettings w20 = DetectionSettingsFrom("25", ".38", "10", 50);
    ASSERT_EQ(w20.silenceWindow, 19);
    // 24 sounding windows + the silent one = 500 units: not longer than 500, dropped.
    EXPECT_TRUE(FindTracks(5000, w20, SoundOver({{0, 480}}, 5000)).empty());
    // One window more: 520 units, kept.
    EXPECT_EQ(Pairs(FindTracks(5000, w20, SoundOver({{0, 500}}, 5000))),
              (std::vector<std::pair<double, double>>{{0, 520}}));
    // In 64 bits: 700 s × 50 u/s is 35000 units, past a 16-bit product.
    DetectionSettings longMin = DetectionSettingsFrom("25", ".5", "700", 50);
    EXPECT_TRUE(FindTracks(40000, longMin, SoundOver({{0, 34000}}, 40000)).empty());
    EXPECT_EQ(FindTracks(40000, longMin, SoundOver({{0, 35100}}, 40000)).size(), 1u);
}

TEST(FindTracks, ANegativeOrZeroWindowStillAdvances) {
    for (const char* samples : {"-3", "0", "-0.01"}) {
        SCOPED_TRACE(samples);
        const DetectionSettings s = DetectionSettingsFrom("25", samples, "1", 50);
        EXPECT_LE(s.silenceWindow, 0);
        int64_t probes = 0;
        const auto found = FindTracks(1000, s, [&](int64_t x) {
            ++probes;
            return x >= 100 && x < 300;
        });
        EXPECT_EQ(probes, 1000);
        EXPECT_EQ(Pairs(found), (std::vector<std::pair<double, double>>{{100, 301}}));
    }
}

TEST(DetectionSettings, LeadingNumbersAndWholeParts) {
    const DetectionSettings s = DetectionSettingsFrom(" 30x", ".55", "12.5", 35);
    EXPECT_EQ(s.hiss, 30);
    EXPECT_EQ(s.silenceWindow, 19);  // 0.55 × 35 = 19.25
    EXPECT_EQ(s.minTrackLength, 12);
    EXPECT_EQ(NoiseY(25), 1408);     // 1407.5 to even
    EXPECT_EQ(NoiseY(20), 1412);     // 1412.5 to even
}

// The picture and the summaries give the same probe, and detection finds every loud stretch
// whatever its tone's phase (one frame per unit read a 100 Hz tone as silence).
class DrawnFixture : public ::testing::Test {
protected:
    void Draw(const std::vector<tracktest::Stretch>& plan) {
        path = home.File("recording.wav");
        Layout l;
        ASSERT_TRUE(WriteRecording(path, l, tracktest::FramesOf(plan, 44100),
                                   tracktest::Stretches(plan, 44100)));
        const auto layout = ReadRecordingLayout(path);
        ASSERT_TRUE(layout);
        drawScale = DrawScaleFor(layout->seconds);
        width = drawScale * layout->seconds;
        summary = *SummarizeRecording(path, *layout, drawScale, width);
        image = PaintWave(summary);
    }
    bool ImageDiffers(int64_t x, int64_t noiseY) const {
        if (x >= width || noiseY < 0 || noiseY >= kInnerHeight) return true;
        return image.pixel(ToPixels(double(x)), ToPixels(double(noiseY))) != QColor(Qt::white).rgb();
    }
    testsupport::TempHome home;
    QString path;
    int drawScale = 0;
    int32_t width = 0;
    WaveSummary summary;
    QImage image;
};

TEST_F(DrawnFixture, ALoudToneInPhaseWithTheUnitsIsOneMark) {
    Draw({{3, false}, {45, true}, {3, false}});
    ASSERT_EQ(drawScale, 50);
    EXPECT_EQ(image.size(), QSize((width + 14) / 15, 191));
    const DetectionSettings s = DetectionSettingsFrom("25", ".5", "35", drawScale);
    const int64_t noise = NoiseY(s.hiss);
    const auto found = FindTracks(width, s, [&](int64_t x) { return PictureDiffers(summary, x, noise); });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].start, 150, 26);
    EXPECT_NEAR(found[0].end, 2400, 52);
}

TEST_F(DrawnFixture, SummariesProbeLikeThePaintedPicture) {
    Draw({{2, false}, {5, true}, {1, false}, {3, true}, {2, false}});
    // Every unit, on rows around the trace, the centre and the guide lines, and outside.
    for (int64_t noiseY : {-15, 0, 850, 860, 1000, 1300, 1408, 1425, 1432, 1440, 2005, 2864, 2865}) {
        SCOPED_TRACE(noiseY);
        int mismatches = 0;
        for (int64_t x = -1; x <= width + 30; ++x)
            if (x >= 0 && PictureDiffers(summary, x, noiseY) != ImageDiffers(x, noiseY)) ++mismatches;
        EXPECT_EQ(mismatches, 0);
    }
    const DetectionSettings s = DetectionSettingsFrom("25", ".5", "5", drawScale);
    const auto bySummary = FindTracks(width, s, [&](int64_t x) { return PictureDiffers(summary, x, 1408); });
    const auto byImage = FindTracks(width, s, [&](int64_t x) { return ImageDiffers(x, 1408); });
    EXPECT_EQ(Pairs(bySummary), Pairs(byImage));
    EXPECT_EQ(bySummary.size(), 1u);  // the 3-s song (about 4 s with its windows) is dropped
}

// ------------------------------------------------------------------ marks

TEST(TrackMarks, AddAndRemove) {
    pagehost::TrackState sel;
    TrackMarks marks(sel);
    EXPECT_EQ(marks.Count(), 1);
    EXPECT_FALSE(marks.AnyMark());
    EXPECT_EQ(marks.AddTrack(15, 500), 0);  // mark 0 reused
    EXPECT_EQ(marks.AddTrack(600, 900), 1);
    EXPECT_EQ(marks.Count(), 2);
    EXPECT_EQ(marks.Mark(0).tab, TabPicture::Normal);
    EXPECT_EQ(marks.Mark(1).tab, TabPicture::Selected);
    EXPECT_EQ(marks.Mark(1).width, 300);
    // A picture narrower than 135 units: AddTrack(15, width − 120) gives no negative width.
    marks.RemoveAll();
    EXPECT_EQ(marks.Count(), 1);
    EXPECT_FALSE(marks.AnyMark());
    EXPECT_EQ(marks.AddTrack(15, 100 - 120), 0);
    EXPECT_EQ(marks.Mark(0).width, 0);
    EXPECT_TRUE(marks.AnyMark());
}

TEST(TrackMarks, AddTrackStartAndRoom) {
    pagehost::TrackState sel;
    TrackMarks marks(sel);
    EXPECT_EQ(marks.AddTrackStart(1000, 1500, 25), 100.0);  // no marks: no room test
    marks.AddTrack(5000, 6000);
    marks.AddTrack(100, 200);  // the highest index counts, not the rightmost mark
    EXPECT_EQ(marks.AddTrackStart(30000, 1500, 25), 250.0);
    EXPECT_EQ(marks.AddTrackStart(250 + 1500 + 100, 1500, 25), 250.0);  // equal is allowed
    EXPECT_FALSE(marks.AddTrackStart(250 + 1500 + 99, 1500, 25));
}

TEST(TrackMarks, SelectionRangeInWholeSeconds) {
    pagehost::TrackState sel;
    TrackMarks marks(sel);
    marks.AddTrack(6250, 15050);  // 50 u/s: 125 s to 301 s
    EXPECT_EQ(marks.SelectRange(0, 150000, 3000), 176);
    EXPECT_EQ(sel.SelStart, 125);
    EXPECT_EQ(sel.SelEnd, 301);
    marks.SetMark(0, 125, 100);  // 2.5 s → 2, width 2 s
    marks.SelectRange(0, 50, 1);
    EXPECT_EQ(sel.SelStart, 2);
    EXPECT_EQ(sel.SelEnd, 4);
}

TEST(TrackMarks, TabKeepingWhileScrolling) {
    // Mark from 1000 to 6000; the tab is 1365 units wide.
    const struct {
        const char* name;
        double markLeft, markWidth, tabBefore, pictureLeft, tabAfter;
    } cases[] = {
        {"picture not scrolled", 1000, 5000, 3000, 150, 1000},
        {"start scrolled out: tab 30 inside the view", 1000, 5000, 1000, -2000, 2030},
        {"end close: tab flush with the end", 1000, 5000, 2030, -5000, 6000 - 1365},
        {"tab right of E and of the start: back to the start", 3000, 5000, 4000, -2000, 3000},
        {"tab right of E, start left of E: at E", 1000, 5000, 4000, -2000, 2030},
        {"tab at the start right of E: stays", 3000, 5000, 3000, -2000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pagehost::TrackState sel;
        TrackMarks marks(sel);
        marks.AddTrack(c.markLeft, c.markLeft + c.markWidth);
        sel.SelTrack = 0;
        marks.MoveTag(0, c.tabBefore);
        marks.DoTag(c.pictureLeft);
        EXPECT_EQ(marks.Mark(0).tabLeft, c.tabAfter);
    }
    // No selection puts every tab back at its mark's start.
    pagehost::TrackState sel;
    TrackMarks marks(sel);
    marks.AddTrack(100, 200);
    marks.MoveTag(0, 170);
    sel.SelTrack = -1;
    marks.DoTag(-5000);
    EXPECT_EQ(marks.Mark(0).tabLeft, 100);
}

TEST(TrackMarks, ColorTracksPaintsSelectionAndCombinePick) {
    pagehost::TrackState sel;
    TrackMarks marks(sel);
    for (int i = 0; i < 3; ++i) marks.AddTrack(i * 1000, i * 1000 + 500);
    marks.CombineMode = true;
    marks.CombineFirst = 0;
    marks.ColorTracks(2, 150);
    EXPECT_EQ(sel.SelTrack, 2);
    EXPECT_EQ(marks.Mark(0).tab, TabPicture::Combine);
    EXPECT_EQ(marks.Mark(1).tab, TabPicture::Normal);
    EXPECT_EQ(marks.Mark(2).tab, TabPicture::Selected);
    marks.CombineMode = false;
    marks.ColorTracks(-1, 150);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(marks.Mark(i).tab, TabPicture::Normal);
}

}  // namespace
