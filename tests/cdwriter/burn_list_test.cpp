// The burn list as discwright reads it: every track the list holds, however the lines before its
// sections look; a count the list does not hold never drives the reading; a file that is no list
// is not read through the store and stays as it was.
#include "cdwriter/burn_list.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"
#include "tracks/split_plan.h"
#include "tracks/track_writer.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A list in the main program's layout from its lines as bytes, between the header and the
// closing line.
QByteArray ListBytes(const QByteArrayList& lines) {
    QByteArrayList all{"<XML Version=\"Cobaltmere\">"};
    all << lines << "</XML>";
    return all.join("\r\n") + "\r\n";
}

QByteArrayList TrackLines(int first, int last) {
    QByteArrayList lines;
    for (int n = first; n <= last; ++n) {
        const QByteArray section = "Track" + QByteArray::number(n);
        lines << "     <" + section + ">"
              << "          <Param Name=\"Filename\" Value=\"/music/" + QByteArray::number(n) + ".wav\" />"
              << "          <Param Name=\"Name\" Value=\"Song " + QByteArray::number(n) + "\" />"
              << "     </" + section + ">";
    }
    return lines;
}

QStringList Names(const cdwriter::BurnList& list) {
    QStringList names;
    for (const auto& t : list.tracks) names << t.name;
    return names;
}

TEST(BurnList, EveryTrackTheListHoldsIsReadAndNoMore) {
    testsupport::TempHome home;
    const QString xml = home.File("recording.xml");
    QByteArrayList comments;
    for (int i = 0; i < 12; ++i) comments << "<!-- written by hand, line " + QByteArray::number(i) + " -->";
    const QByteArray tracks = "     <Param Name=\"Tracks\" Value=\"15\" />";
    struct Case {
        const char* what;
        QByteArray bytes;
        int count;             // the tracks read
        bool moreThanListed;
    } cases[] = {
        {"comment lines before the sections", ListBytes(QByteArrayList{tracks} + comments + TrackLines(1, 15)), 15, false},
        {"a count far beyond the sections",
         ListBytes(QByteArrayList{"     <Param Name=\"Tracks\" Value=\"100000000\" />"} + TrackLines(1, 2)), 2, false},
        {"more tracks than one list shows",
         ListBytes(QByteArrayList{"     <Param Name=\"Tracks\" Value=\"200\" />"} + TrackLines(1, 200)),
         cdwriter::MaxListedTracks(), true},
        {"a count beyond the bound with the sections to fill it",
         ListBytes(QByteArrayList{"     <Param Name=\"Tracks\" Value=\"100000000\" />"} + TrackLines(1, 199)),
         cdwriter::MaxListedTracks(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile(xml, c.bytes);
        const cdwriter::BurnList list = cdwriter::ReadBurnList(xml);
        EXPECT_TRUE(list.isTrackList);
        ASSERT_EQ(int(list.tracks.size()), c.count);
        EXPECT_EQ(list.tracks.back().number, c.count);
        EXPECT_EQ(list.tracks.back().name, "Song " + QString::number(c.count));
        EXPECT_EQ(list.tracks.back().file, "/music/" + QString::number(c.count) + ".wav");
        EXPECT_EQ(list.moreThanListed, c.moreThanListed);
    }
}

// A track without its section keeps its place, with the CD program's default name and no file;
// numbers after the last track the list holds are not read out.
TEST(BurnList, AMissingTrackKeepsItsPlaceAndTheSplitsListReadsBack) {
    testsupport::TempHome home;
    const QString xml = home.File("recording.xml");
    testsupport::WriteFile(xml, ListBytes(QByteArrayList{"     <Param Name=\"Tracks\" Value=\"5\" />"} +
                                          TrackLines(1, 1) + TrackLines(3, 3)));
    cdwriter::BurnList list = cdwriter::ReadBurnList(xml);
    EXPECT_EQ(Names(list), QStringList({"Song 1", "T 2", "Song 3"}));
    EXPECT_EQ(list.tracks[1].file, "");

    ASSERT_TRUE(tracks::WriteRecordingXml(xml, home.Path() + "/", 2));
    list = cdwriter::ReadBurnList(xml);
    EXPECT_EQ(Names(list), QStringList({"Track 1", "Track 2"}));
    EXPECT_EQ(list.tracks[1].file, tracks::TrackFileName(home.Path() + "/", 2));
}

// A sound file or a picture given as the list: no tracks, and not a byte of it changes.
TEST(BurnList, AFileThatIsNoListIsNotReadAndStaysAsItWas) {
    testsupport::TempHome home;
    QByteArray wav = testsupport::WavBytes().Fmt(2, 44100, 16).DataHeader(400).Bytes() + QByteArray(400, '\x11');
    const struct { const char* name; QByteArray bytes; } files[] = {
        {"song.wav", wav},
        {"song.mp3", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + QByteArray(300, '\xfb')},
        {"cover.gif", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)},
        {"empty.xml", QByteArray()},
        {"notes.txt", "Tracks for the party\r\n<Track1>\r\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = home.File(f.name);
        testsupport::WriteFile(path, f.bytes);
        const cdwriter::BurnList list = cdwriter::ReadBurnList(path);
        EXPECT_FALSE(list.isTrackList);
        EXPECT_TRUE(list.tracks.empty());
        EXPECT_EQ(testsupport::ReadFile(path), f.bytes);
        EXPECT_FALSE(QFileInfo::exists(path + ".damaged"));
        EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
    }
}

TEST(BurnList, WhyATracksFileCannotGoOnACd) {
    testsupport::TempHome home;
    const QString here = home.File("here.wav");
    testsupport::WriteFile(here, "x");
    const struct { QString file; QString problem; } cases[] = {
        {"", "the list names no file for it."},
        {home.File("bad") + QChar::ReplacementCharacter + ".wav", "its file name holds characters that are not text."},
        {home.File("gone.wav"), "its file cannot be found."},
        {here, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(cdwriter::FileProblem(c.file), c.problem);
    }
}

TEST(BurnList, TheLeftOutMessageNamesEachTrackAndCutsALongList) {
    EXPECT_EQ(cdwriter::LeftOutMessage({}, false), "");
    EXPECT_EQ(cdwriter::LeftOutMessage({"Track 2 (B): its file cannot be found."}, false),
              "These tracks of the burn list were left out:\r\nTrack 2 (B): its file cannot be found.");
    EXPECT_EQ(cdwriter::LeftOutMessage({}, true),
              "These tracks of the burn list were left out:\r\nEvery track after track 198: a burn list shows at "
              "most 198 tracks.");
    QStringList many;
    for (int n = 1; n <= 25; ++n) many << QString("Track %1 (T %1): its file cannot be found.").arg(n);
    const QStringList lines = cdwriter::LeftOutMessage(many, false).split("\r\n");
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[20], many[19]);
    EXPECT_EQ(lines[21], "... and 5 more.");
}

// A name longer than a box shows well keeps its start and its end; a short one shows whole.
TEST(BurnList, TheLeftOutLineShortensOnlyALongName) {
    const QString problem = "its file cannot be found.";
    const QString start = QString(40, 'S'), end = QString(40, 'E');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");  // two UTF-16 units
    const struct {
        const char* what;
        QString name;
        bool whole;
    } cases[] = {
        {"short", "Side A, Song 3", true},
        {"sixty characters", QString(60, 'x'), true},
        {"sixty-one characters", QString(61, 'x'), false},
        {"thirty thousand characters", start + QString(30000, 'm') + end, false},
        {"two-unit characters at every cut", emoji.repeated(20000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString line = cdwriter::LeftOutLine(12, c.name, problem);
        ASSERT_TRUE(line.startsWith("Track 12 (")) << line.toStdString();
        ASSERT_TRUE(line.endsWith("): " + problem)) << line.toStdString();
        const QString shown = line.mid(10, line.size() - 10 - 3 - problem.size());
        if (c.whole) {
            EXPECT_EQ(shown, c.name);
            continue;
        }
        EXPECT_LE(shown.size(), 60);
        EXPECT_GE(shown.size(), 50) << "enough of the name to know it";
        const qsizetype dots = shown.indexOf("...");
        ASSERT_GT(dots, 0);
        EXPECT_TRUE(c.name.startsWith(shown.left(dots)));
        EXPECT_TRUE(c.name.endsWith(shown.mid(dots + 3)));
        EXPECT_GT(shown.size() - dots - 3, 20) << "the end of the name shows too";
        // No half of a character is left at either side of the cut.
        EXPECT_EQ(QString::fromUtf8(shown.toUtf8()), shown);
    }
}

}  // namespace
