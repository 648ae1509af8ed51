// The animated GIF control on GIFs built in the test: frames, delays, offsets and crops; the
// timer's sequence; path checks; a failed load changing nothing; every truncation and random
// mutations ending in frames or an error; and nothing written to the current folder.
#include "animgif/anim_gif.h"
#include "animgif/gif_frames.h"
#include "gif_fixture.h"
#include "support/budgets.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <random>

using animgif::AnimGif;
using namespace gif_fixture;

namespace {

class AnimGifTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        gif_.resize(kCanvasW, kCanvasH);
        gif_.show();  // as on its page: a hidden widget gets its resize only when shown
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }
    // Loads the bytes through GifPath and StartGif.
    bool Load(const QByteArray& bytes, const QString& name = "anim.gif") {
        return gif_.SetGifPath(Write(name, bytes)) && gif_.StartGif();
    }
    QImage Picture(int element) const { return gif_.imgSource(element)->pixmap().toImage(); }
    // The elements whose own visible flag is set.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        for (int i = 0; i < gif_.ElementCount(); ++i) {
            if (!gif_.imgSource(i)->isHidden()) shown.push_back(i);
        }
        return shown;
    }

    QTemporaryDir dir_;
    AnimGif gif_;
};

TEST_F(AnimGifTest, EachFrameIsItsOwnElementCutToItsRectangle) {
    ASSERT_TRUE(Load(ThreeFrames())) << gif_.LastError().Description.toStdString();
    EXPECT_EQ(gif_.ElementCount(), 3);
    EXPECT_EQ(gif_.TotalFrames(), 2);
    EXPECT_EQ(gif_.CurrentFrame(), 0);
    EXPECT_EQ(gif_.RepeatTimes(), 0);  // no loop count within the first 127 bytes

    struct Want {
        QRect geometry;
        int delayMs;
        QColor fill, corner;
        bool hidden;
    };
    const Want want[] = {
        {kRect0, 100, PaletteColor(kRed), PaletteColor(kBlue), false},
        {kRect1, 0, PaletteColor(kGreen), PaletteColor(kRed), true},
        {kRect2, 655350, PaletteColor(kBlue), PaletteColor(kGreen), true},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gif_.imgSource(i)->geometry(), want[i].geometry);
        EXPECT_EQ(gif_.ElementDelay(i), want[i].delayMs);
        EXPECT_EQ(gif_.imgSource(i)->isHidden(), want[i].hidden);
        EXPECT_EQ(gif_.imgSource(i)->objectName(), QStringLiteral("imgSource%1").arg(i));
        // The picture is the frame alone: its size, its corner pixel where the crop starts and
        // its fill up to the far corner, with none of the canvas's background around it.
        const QImage pic = Picture(i);
        ASSERT_EQ(pic.size(), want[i].geometry.size());
        EXPECT_EQ(pic.pixelColor(0, 0), want[i].corner);
        EXPECT_EQ(pic.pixelColor(1, 0), want[i].fill);
        EXPECT_EQ(pic.pixelColor(pic.width() - 1, pic.height() - 1), want[i].fill);
    }
    // Element 0 spans the control at any size, its picture unscaled.
    gif_.resize(200, 100);
    EXPECT_EQ(gif_.imgSource(0)->geometry(), QRect(0, 0, 200, 100));
    EXPECT_FALSE(gif_.imgSource(0)->hasScaledContents());
    EXPECT_EQ(Picture(0).size(), kRect0.size());
}

TEST_F(AnimGifTest, TheTimerShowsOneFrameAfterTheOtherForItsDelay) {
    ASSERT_TRUE(Load(ThreeFrames()));
    EXPECT_TRUE(gif_.Timer->isActive());
    EXPECT_EQ(gif_.Timer->interval(), 100);
    EXPECT_EQ(Shown(), std::vector<int>{0});

    // Frame 1's delay is 0: it stays on show, the timer does not tick at all (a QTimer of
    // interval 0 would fire on every pass of the event loop).
    gif_.Timer_Timer();
    EXPECT_EQ(gif_.CurrentFrame(), 1);
    EXPECT_EQ(Shown(), std::vector<int>{1});
    EXPECT_FALSE(gif_.Timer->isActive());
    gif_.ContinueGif();
    EXPECT_FALSE(gif_.Timer->isActive());

    gif_.Timer_Timer();
    EXPECT_EQ(gif_.CurrentFrame(), 2);
    EXPECT_EQ(Shown(), std::vector<int>{2});
    EXPECT_TRUE(gif_.Timer->isActive());
    EXPECT_EQ(gif_.Timer->interval(), 655350);

    // After the last frame: element 0 again, with its delay.
    gif_.Timer_Timer();
    EXPECT_EQ(gif_.CurrentFrame(), 0);
    EXPECT_EQ(Shown(), std::vector<int>{0});
    EXPECT_EQ(gif_.Timer->interval(), 100);

    gif_.StopGif();
    EXPECT_FALSE(gif_.Timer->isActive());
    EXPECT_EQ(Shown(), std::vector<int>{0});
    gif_.ContinueGif();
    EXPECT_TRUE(gif_.Timer->isActive());
    EXPECT_EQ(gif_.Timer->interval(), 100);

    // A real tick through the event loop.
    gif_.StopGif();
    ASSERT_TRUE(
        Load(GifBuilder(8, 8).Frame({0, 0, 8, 8}, 1, kRed).Frame({0, 0, 8, 8}, 1, kBlue).Finish()));
    QElapsedTimer clock;
    clock.start();
    while (gif_.CurrentFrame() == 0 && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(gif_.CurrentFrame(), 1);
}

TEST_F(AnimGifTest, WhatTheControlPaintsIsTheFrameOnShowAlone) {
    ASSERT_TRUE(Load(ThreeFrames()));
    QImage shot = gif_.grab().toImage();
    EXPECT_EQ(shot.pixelColor(kRect1.x() + 2, kRect1.y() + 2), PaletteColor(kRed));
    EXPECT_EQ(shot.pixelColor(0, 0), PaletteColor(kBlue));
    // Frame 1 replaces frame 0: green in its rectangle, frame 0 gone around it.
    gif_.Timer_Timer();
    shot = gif_.grab().toImage();
    EXPECT_EQ(shot.pixelColor(kRect1.x(), kRect1.y()), PaletteColor(kRed));  // its own corner
    EXPECT_EQ(shot.pixelColor(kRect1.x() + 2, kRect1.y() + 2), PaletteColor(kGreen));
    EXPECT_NE(shot.pixelColor(kRect1.x() - 1, kRect1.y() - 1), PaletteColor(kRed));
    EXPECT_NE(shot.pixelColor(0, 0), PaletteColor(kBlue));
}

TEST_F(AnimGifTest, OneFrameRepeatsAndAFirstDelayOfZeroNeverTicks) {
    ASSERT_TRUE(Load(GifBuilder(8, 8).Frame({0, 0, 8, 8}, 5, kRed).Finish()));
    EXPECT_EQ(gif_.TotalFrames(), 0);
    gif_.Timer_Timer();
    EXPECT_EQ(gif_.CurrentFrame(), 0);
    EXPECT_EQ(Shown(), std::vector<int>{0});
    EXPECT_EQ(gif_.Timer->interval(), 50);
    EXPECT_TRUE(gif_.Timer->isActive());

    ASSERT_TRUE(Load(GifBuilder(8, 8).Frame({0, 0, 8, 8}, 0, kRed).Frame({0, 0, 8, 8}, 5, kBlue).Finish()));
    EXPECT_FALSE(gif_.Timer->isActive());
}

TEST_F(AnimGifTest, GifPathRefusesMissingFilesAndOtherEndings) {
    const QString good = Write("good.gif", ThreeFrames());
    Write("upper.GIF", ThreeFrames());
    QDir(dir_.path()).mkdir("folder.gif");
    struct Case {
        const char* name;
        QString path;
        quint32 number;
        const char* description;
    };
    const Case cases[] = {
        {"missing", dir_.filePath("none.gif"), animgif::kErrFileNotFound, "File not found"},
        {"empty", "", animgif::kErrFileNotFound, "File not found"},
        {"a folder", dir_.filePath("folder.gif"), animgif::kErrFileNotFound, "File not found"},
        {"upper-case ending", dir_.filePath("upper.GIF"), animgif::kErrFormat,
         "File format is not supported"},
    };
    ASSERT_TRUE(gif_.SetGifPath(good));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(gif_.SetGifPath(c.path));
        EXPECT_EQ(gif_.LastError().Number, c.number);
        EXPECT_EQ(gif_.LastError().Description, c.description);
        EXPECT_EQ(gif_.GifPath(), good);
    }
}

TEST_F(AnimGifTest, AFailedLoadKeepsTheEarlierFramesAndTheTimerStopped) {
    ASSERT_TRUE(Load(ThreeFrames()));
    gif_.Timer_Timer();
    gif_.Timer_Timer();  // frame 2 on show
    const QImage before = Picture(2);

    struct Case {
        const char* name;
        QByteArray bytes;  // empty: the file is gone by the time StartGif runs
        quint32 number;
    };
    const QByteArray whole = ThreeFrames();
    const Case cases[] = {
        {"cut in the last frame", whole.left(whole.size() - 3), animgif::kErrFormat},
        {"not a GIF", "JIF89a" + whole.mid(6), animgif::kErrFormat},
        {"only the signature", "GIF89a", animgif::kErrFormat},
        {"file removed", {}, animgif::kErrFileNotFound},
        // A few kilobytes declaring a screen that would take seconds and gigabytes to fill are
        // refused before anything is decoded.
        {"a screen of 160 x 65468",
         GifBuilder(160, 65468).Frame(QRect(0, 0, 8, 8), 10, kRed).Frame(QRect(0, 0, 8, 8), 10, kBlue).Finish(),
         animgif::kErrFormat},
        {"a screen of 4097 x 2", GifBuilder(4097, 2).Frame(QRect(0, 0, 2, 2), 10, kRed).Finish(),
         animgif::kErrFormat},
        {"a frame of 65535 x 65535 on a small screen",
         GifBuilder(16, 16)
             .Control(10)
             .Raw(QByteArray("\x2C\0\0\0\0\xFF\xFF\xFF\xFF\0\x02\x01\x2C\0", 14))
             .Finish(),
         animgif::kErrFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write("broken.gif", c.bytes.isEmpty() ? whole : c.bytes);
        ASSERT_TRUE(gif_.SetGifPath(path));
        if (c.bytes.isEmpty()) QFile::remove(path);
        EXPECT_FALSE(gif_.StartGif());
        EXPECT_EQ(gif_.LastError().Number, c.number);
        EXPECT_FALSE(gif_.Timer->isActive());
        EXPECT_EQ(gif_.ElementCount(), 3);
        EXPECT_EQ(gif_.TotalFrames(), 2);
        EXPECT_EQ(Picture(2), before);
        EXPECT_EQ(Shown(), std::vector<int>{2});
    }
    // The earlier animation plays on from where it stood.
    gif_.ContinueGif();
    EXPECT_TRUE(gif_.Timer->isActive());
    gif_.Timer_Timer();
    EXPECT_EQ(Shown(), std::vector<int>{0});
}

TEST_F(AnimGifTest, TotalFramesStaysWithinTheElements) {
    struct Case {
        int set, want;
    };
    for (const Case c : {Case{10, 0}, Case{-3, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.set);
        gif_.SetTotalFrames(c.set);  // nothing loaded: element 0 alone
        EXPECT_EQ(gif_.TotalFrames(), c.want);
        gif_.Timer_Timer();
        EXPECT_EQ(Shown(), std::vector<int>{0});
    }
    ASSERT_TRUE(Load(ThreeFrames()));
    for (const Case c : {Case{1000, 2}, Case{1, 1}, Case{-1, 0}}) {
        SCOPED_TRACE(c.set);
        gif_.SetTotalFrames(c.set);
        EXPECT_EQ(gif_.TotalFrames(), c.want);
        for (int tick = 0; tick < 4; ++tick) {
            gif_.Timer_Timer();
            EXPECT_LE(gif_.CurrentFrame(), c.want);
            EXPECT_EQ(Shown().size(), 1u);
        }
    }
}

TEST_F(AnimGifTest, TheBlockWalkFindsEveryFrameAndTheLoopCount) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int frames;       // -1: refused
        int repeatTimes;
    };
    const QRect full(0, 0, 8, 8);
    const Case cases[] = {
        // The colour table's last byte is 0xFF: the first control extension has no zero byte
        // before it, and is still the first frame.
        {"first frame right after the colour table", ThreeFrames(), 3, 0},
        {"loop count at bytes 126-127 with 32 colours",
         GifBuilder(8, 8, 5).Loop(7).Frame(full, 1, kRed).Finish(), 1, 7},
        {"loop count earlier than byte 126", GifBuilder(8, 8).Loop(7).Frame(full, 1, kRed).Finish(),
         1, 0},
        {"comments between the blocks",
         GifBuilder(8, 8).Comment("a").Control(1).Comment("b").Image(full, kRed, kRed).Comment("c").Finish(), 1, 0},
        {"an image without a control extension is no frame",
         GifBuilder(8, 8).Image(full, kBlue, kBlue).Frame(full, 1, kRed).Image(full, kBlue, kBlue).Finish(), 1, 0},
        {"no control extension", GifBuilder(8, 8).Image(full, kRed, kRed).Finish(), -1, 0},
        {"a control extension without its image",
         GifBuilder(8, 8).Frame(full, 1, kRed).Control(1).Finish(), -1, 0},
        {"two control extensions for one image",
         GifBuilder(8, 8).Control(1).Control(1).Image(full, kRed, kRed).Finish(), -1, 0},
        {"an unknown block", GifBuilder(8, 8).Frame(full, 1, kRed).Raw("\x99").Finish(), -1, 0},
        {"no trailer", GifBuilder(8, 8).Frame(full, 1, kRed).Finish().chopped(1), -1, 0},
        {"only \"GIF\"", "GIF", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = animgif::ReadGifFrames(c.bytes);
        if (c.frames < 0) {
            EXPECT_FALSE(frames.has_value());
            continue;
        }
        ASSERT_TRUE(frames.has_value());
        EXPECT_EQ(int(frames->frames.size()), c.frames);
        EXPECT_EQ(frames->repeatTimes, c.repeatTimes);
        // The frame's own image (red), never one without a control extension (blue).
        if (c.frames == 1) {
            EXPECT_EQ(frames->frames[0].picture.pixelColor(1, 1), PaletteColor(kRed));
        }
    }
}

// A complete one-frame GIF of exactly `size` bytes: a red frame, then a comment long enough to
// fill the rest.
QByteArray GifOfSize(qint64 size) {
    const QRect full(0, 0, 8, 8);
    const QByteArray plain = GifBuilder(8, 8).Frame(full, 1, kRed).Finish();
    QByteArray comment("\x21\xFE", 2);
    comment.reserve(size);
    // Sub-blocks of one length byte and up to 255 bytes; the last is never left one byte short.
    qint64 need = size - plain.size() - 3;
    while (need > 0) {
        qint64 take = std::min<qint64>(need, 256);
        if (need - take == 1) --take;
        comment.append(char(take - 1)).append(QByteArray(take - 1, 'x'));
        need -= take;
    }
    comment.append(char(0));
    return GifBuilder(8, 8).Frame(full, 1, kRed).Raw(comment).Finish();
}

// The reader takes files up to its bound and no byte more, and the control reads a longer file
// only as far as the reader needs to see that.
TEST_F(AnimGifTest, TheLongestFileIsTakenOneByteMoreIsRefused) {
    for (const qint64 size : {animgif::kMaxFileBytes, animgif::kMaxFileBytes + 1}) {
        SCOPED_TRACE(size);
        const bool taken = size <= animgif::kMaxFileBytes;
        const QByteArray bytes = GifOfSize(size);
        ASSERT_EQ(bytes.size(), size);
        const auto frames = animgif::ReadGifFrames(bytes);
        ASSERT_EQ(frames.has_value(), taken);
        if (taken) {
            EXPECT_EQ(frames->frames.size(), 1u);
        }

        ASSERT_TRUE(Load(ThreeFrames()));
        EXPECT_EQ(Load(bytes, "long.gif"), taken);
        EXPECT_EQ(gif_.ElementCount(), taken ? 1 : 3);
        if (!taken) {
            EXPECT_EQ(gif_.LastError().Number, animgif::kErrFormat);
        }
    }
}

TEST_F(AnimGifTest, EveryTruncationGivesFormatNotSupported) {
    const QByteArray whole = ThreeFrames();
    ASSERT_TRUE(Load(whole));
    for (qsizetype n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Load(whole.left(n)));
        EXPECT_EQ(gif_.LastError().Number, animgif::kErrFormat);
        EXPECT_EQ(gif_.ElementCount(), 3);
    }
}

TEST_F(AnimGifTest, RandomMutationsGiveFramesOrAnError) {
    const QByteArray whole = ThreeFrames();
    std::mt19937 random(20261214);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = whole;
        const int changes = 1 + int(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const qsizetype at = qsizetype(random() % bytes.size());
            switch (random() % 3) {
            case 0: bytes[at] = char(random() & 0xFF); break;
            case 1: bytes.insert(at, char(random() & 0xFF)); break;
            default: bytes.remove(at, 1); break;
            }
        }
        SCOPED_TRACE(bytes.toHex().toStdString());
        if (Load(bytes)) {
            ++loaded;
            EXPECT_EQ(gif_.TotalFrames(), gif_.ElementCount() - 1);
            EXPECT_GE(gif_.ElementCount(), 1);
        } else {
            ++refused;
            EXPECT_EQ(gif_.LastError().Number, animgif::kErrFormat);
        }
        for (int tick = 0; tick < 3; ++tick) gif_.Timer_Timer();
        EXPECT_EQ(Shown().size(), 1u);
    }
    // Both outcomes occur, or the mutations tell nothing.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(AnimGifTest, NothingIsWrittenToTheCurrentFolder) {
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    testsupport::WriteFile(cwd.filePath("temp.gif"), "the user's own temp.gif");
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    QFile::setPermissions(cwd.path(), QFile::ReadOwner | QFile::ExeOwner);  // read-only folder
    const bool ok = Load(ThreeFrames());
    QFile::setPermissions(cwd.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir::setCurrent(old);
    EXPECT_TRUE(ok) << gif_.LastError().Description.toStdString();
    EXPECT_EQ(gif_.ElementCount(), 3);
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"temp.gif"});
    EXPECT_EQ(testsupport::ReadFile(cwd.filePath("temp.gif")), "the user's own temp.gif");
}

TEST_F(AnimGifTest, CompressGifFillsTheControlsPlaceAndLoops) {
    const QString path = QStringLiteral(PW_SOURCE_DIR "/assets/compress.gif");
    const QByteArray bytes = testsupport::ReadFile(path);
    const auto frames = animgif::ReadGifFrames(bytes);
    ASSERT_TRUE(frames.has_value());
    // The logical screen is the control's place on the compress pages.
    EXPECT_EQ(uchar(bytes[6]) | uchar(bytes[7]) << 8, animgif::kCompressWidth);
    EXPECT_EQ(uchar(bytes[8]) | uchar(bytes[9]) << 8, animgif::kCompressHeight);
    const QRect canvas(0, 0, animgif::kCompressWidth, animgif::kCompressHeight);
    ASSERT_GE(frames->frames.size(), 2u);
    for (std::size_t i = 0; i < frames->frames.size(); ++i) {
        SCOPED_TRACE(i);
        const animgif::GifFrame& f = frames->frames[i];
        EXPECT_EQ(f.rect, canvas);  // every frame replaces the one before
        EXPECT_GT(f.delayMs, 0);
        if (i > 0) {
            EXPECT_NE(f.picture, frames->frames[i - 1].picture);
        }
    }
    // Loops for ever: the looping extension with a count of 0.
    const qsizetype loop = bytes.indexOf("NETSCAPE2.0");
    ASSERT_GT(loop, 0);
    EXPECT_EQ(bytes.mid(loop + 11, 5), QByteArray("\x03\x01\x00\x00\x00", 5));

    gif_.resize(animgif::kCompressWidth, animgif::kCompressHeight);
    ASSERT_TRUE(gif_.SetGifPath(path));
    ASSERT_TRUE(gif_.StartGif());
    EXPECT_EQ(gif_.TotalFrames(), int(frames->frames.size()) - 1);
    EXPECT_TRUE(gif_.Timer->isActive());
}

}  // namespace

namespace {

// `count` frames that each fill a w x h rectangle at the corner of a w x h screen, with the
// fewest bytes an image can have (a clear code, one pixel, the end code): the decoder still
// makes the whole screen for each.
QByteArray ManyFrames(int w, int h, int count) {
    QByteArray frame("\x21\xF9\x04\x04\x01\x00\x00\x00", 8);
    frame.append(char(0x2C)).append(QByteArray(4, 0));
    frame.append(char(w & 0xFF)).append(char(w >> 8)).append(char(h & 0xFF)).append(char(h >> 8));
    frame.append(char(0)).append(char(2)).append("\x02\x44\x01\x00", 4);
    return GifBuilder(w, h).Raw(frame.repeated(count)).Finish();
}

}  // namespace

// However many frames a file holds, and however large, it is loaded or refused within a bounded
// time and amount of memory, and the frames it replaces go as fast. The time is the thread's own
// processor time, yet a busy machine still stretches it (page faults, shared caches): the largest
// file taken costs about a quarter of a second on a quiet machine and has been seen at over one
// second beside other tests, while a file decoded past the bounds takes seconds (100 screens
// about five, 400 screens over twenty). The budget lies between.
TEST_F(AnimGifTest, AnyFileIsLoadedOrRefusedInBoundedTimeAndMemory) {
    constexpr qint64 kBudgetMs = 3000;
    using animgif::kMaxDecodedPixels;
    using animgif::kMaxFrames;
    constexpr qint64 kScreen = 4096 * 1024;
    ASSERT_EQ(kMaxDecodedPixels % kScreen, 0);
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: the sparse file below
        int frames;        // 0: refused
    };
    const int screens = int(kMaxDecodedPixels / kScreen);
    const Case cases[] = {
        {"100 screens of 4096 x 1024", ManyFrames(4096, 1024, 100), 0},
        {"400 screens of 4096 x 1024", ManyFrames(4096, 1024, 400), 0},
        {"10,000 frames of 1 x 1", ManyFrames(1, 1, 10000), 0},
        {"100,000 frames of 1 x 1", ManyFrames(1, 1, 100000), 0},
        {"the most frames", ManyFrames(1, 1, kMaxFrames), kMaxFrames},
        {"one frame more", ManyFrames(1, 1, kMaxFrames + 1), 0},
        {"the most pixels", ManyFrames(4096, 1024, screens), screens},
        {"one screen more", ManyFrames(4096, 1024, screens + 1), 0},
        {"a file of 2 GB", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path;
        if (c.bytes.isEmpty()) {
            // A header, then a hole read as zeros: no disk is used.
            path = Write("huge.gif", GifBuilder(8, 8).Frame({0, 0, 8, 8}, 1, kRed).Finish());
            QFile file(path);
            ASSERT_TRUE(file.resize(qint64(2) << 30));
        } else {
            path = Write("many.gif", c.bytes);
        }
        ASSERT_TRUE(Load(ThreeFrames()));
        ASSERT_TRUE(gif_.SetGifPath(path));
        testsupport::PeakMemory memory;
        testsupport::ThreadCpuClock clock;
        const bool loaded = gif_.StartGif();
        const qint64 loadMs = clock.ElapsedMs();
        EXPECT_EQ(loaded, c.frames > 0);
        EXPECT_LT(loadMs, kBudgetMs);
        if (memory.Available()) {
            EXPECT_LT(memory.RiseBytes(), qint64(150) << 20);
        }
        if (loaded) {
            EXPECT_EQ(gif_.TotalFrames(), c.frames - 1);
        } else {
            EXPECT_EQ(gif_.LastError().Number, animgif::kErrFormat);
            EXPECT_EQ(gif_.ElementCount(), 3);  // the earlier frames stay
        }
        const testsupport::ThreadCpuClock teardown;
        ASSERT_TRUE(Load(ThreeFrames()));  // the frames go
        EXPECT_LT(teardown.ElapsedMs(), kBudgetMs);
        QFile::remove(path);
    }
}
