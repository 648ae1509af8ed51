// The encoder model: lame's argument vector, its progress, the file names made from track names,
// the genre table, and one run against a scripted encoder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/process.h"
#include "output/encode_run.h"
#include "output/encoder.h"
#include "output/genres.h"
#include "settings/settings_store.h"
#include "support/fake_launcher.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace output {
namespace {

// Builds the tags that every argument test starts from. Every field except the comment is fixed
// ASCII, so the comment alone decides whether lame gets --id3v2-latin1. With these values, genre
// "Rock" goes out as "--tg 17" and track number 3 as "--tn 3".
TrackTags Tags(const QString& comments = "fine") {
    TrackTags t;
    t.number = 3;
    t.input = "/rec/Track 3.wav";
    t.title = "Title";
    t.fileName = "Title";
    t.artist = "Artist";
    t.album = "Album";
    t.year = "1999";
    t.comments = comments;
    t.genre = "Rock";
    return t;
}

// Each case lists the whole vector lame should get, in order: the options block, the tag pairs,
// then input and output last. A change in argument order fails here even when the same arguments
// are present.
TEST(MP3Arguments, OptionsMapToOneArgumentEach) {
    const QStringList tags{"--tt", "Title", "--ta", "Artist", "--tl", "Album", "--ty", "1999"};
    const QStringList tagsTail{"--tc", "fine", "--tn", "3", "--tg", "17"};
    const QStringList io{"/rec/Track 3.wav", "/w/out.mp3"};
    struct Case {
        const char* what;
        MP3Options options;
        QString comments;
        QStringList expected;
    };
    // Channel codes as the cases expect them: "1" adds nothing, "2" gives -m s, "3" gives -m j,
    // and "4" gives -m m followed by -a so stereo input is downmixed.
    MP3Options stereo;  stereo.bitrate = "192"; stereo.channels = "2";
    MP3Options joint;   joint.channels = "3";
    MP3Options mono;    mono.channels = "4";
    MP3Options automatic; automatic.channels = "1";
    MP3Options flags;   flags.useCRC = true; flags.markCopyrighted = true;
    flags.markNonOriginal = true; flags.forceISO = true; flags.quality = "7";
    // ID3 codes: "0" drops every tag argument, "1" is the default with the tag block only, "2"
    // adds --id3v1-only and "3" adds --id3v2-only, both just before the input file.
    MP3Options noTags;  noTags.id3 = "0";
    MP3Options v1;      v1.id3 = "2";
    MP3Options v2;      v2.id3 = "3";
    // MP3Options{} defaults to bitrate 128 and quality 2, so this is the head of every case that
    // leaves those alone.
    const QStringList base{"--brief", "-b", "128"};
    const QStringList q{"-q", "2"};
    // The Latin-1 switch goes before the comment, track and genre pairs. It is left out only when
    // a tag cannot be written in Latin-1: "東京" drops it, while an empty comment keeps it.
    const QStringList latin = QStringList{"--id3v2-latin1"} + tagsTail;
    const QList<Case> cases{
        {"stereo 192", stereo, "fine",
         QStringList{"--brief", "-b", "192", "-m", "s"} + q + tags + latin + io},
        {"joint", joint, "fine", base + QStringList{"-m", "j"} + q + tags + latin + io},
        {"mono downmixes", mono, "fine", base + QStringList{"-m", "m", "-a"} + q + tags + latin + io},
        {"automatic adds nothing", automatic, "fine", base + q + tags + latin + io},
        {"flags in order", flags, "fine",
         base + QStringList{"-q", "7", "-p", "-c", "-o", "--strictly-enforce-ISO"} + tags + latin + io},
        {"no tags", noTags, "fine", base + q + io},
        {"version 1 only", v1, "fine", base + q + tags + latin + QStringList{"--id3v1-only"} + io},
        {"version 2 only", v2, "fine", base + q + tags + latin + QStringList{"--id3v2-only"} + io},
        {"comment beyond Latin-1 stays UTF-16", automatic, QString::fromUtf8("東京"),
         base + q + tags + QStringList{"--tc", QString::fromUtf8("東京"), "--tn", "3", "--tg", "17"} + io},
        {"empty comment fits Latin-1", automatic, "",
         base + q + tags + QStringList{"--id3v2-latin1", "--tc", "", "--tn", "3", "--tg", "17"} + io},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MP3Encoder encoder("/usr/bin/lame", c.options);
        EXPECT_EQ(encoder.Arguments(Tags(c.comments), "/w/out.mp3"), c.expected);
    }
}

// Each tag must reach lame as the single argument right after its switch, even when it looks like
// an option. The output path is still the last argument when its file name starts with "-".
TEST(MP3Arguments, HostileValuesStayValues) {
    TrackTags t = Tags();
    t.title = "-o";
    t.artist = "--help";
    t.album = "a \"b\" c";
    t.genre = "rock";  // not the table's spelling
    const QStringList a = MP3Encoder("lame", MP3Options{}).Arguments(t, "/w/-o.mp3");
    EXPECT_EQ(a.at(a.indexOf("--tt") + 1), "-o");
    EXPECT_EQ(a.at(a.indexOf("--ta") + 1), "--help");
    EXPECT_EQ(a.at(a.indexOf("--tl") + 1), "a \"b\" c");
    // Genre lookup is exact, so the lower-case "rock" misses the table and gives 1, not Rock's 17.
    EXPECT_EQ(a.at(a.indexOf("--tg") + 1), "1");
    EXPECT_EQ(a.last(), "/w/-o.mp3");
    // The display form quotes what a reader would otherwise split.
    EXPECT_TRUE(core::QuoteCommandLine("lame", a).contains("\"a \\\"b\\\" c\"") ||
                core::QuoteCommandLine("lame", a).contains("'a \"b\" c'"))
        << core::QuoteCommandLine("lame", a).toStdString();
}

TEST(WMAArguments, ProfileNumberAndOnlyTheTagsThatHaveValues) {
    const QStringList io{"-input", "/rec/Track 3.wav", "-output", "/w/out.wma", "-a_setting"};
    struct Case {
        const char* what;
        QString profile;
        QString title, artist, copyright, description;
        QStringList expected;
    };
    // Worked numbers: "95.9 kbps" gives 95, blanks before the number are skipped, and a profile
    // with no leading number, or an empty one, gives 0. The 21-digit run is expected to come back
    // as plain digits, not an error or an exponent, with its last digits changed.
    const QList<Case> cases{
        {"all four tags", "128 kbps Normal Quality", "T", "A", "C", "D",
         io + QStringList{"128_44_2", "-title", "T", "-author", "A", "-copyright", "C", "-description", "D"}},
        {"title only", "32 kbps Very Low Quality", "T", "", "", "",
         io + QStringList{"32_44_2", "-title", "T"}},
        {"no tags at all", "64", "", "", "", "", io + QStringList{"64_44_2"}},
        {"description without the others", "192 kbps High Quality", "", "", "", "D",
         io + QStringList{"192_44_2", "-description", "D"}},
        {"a fraction is rounded down", "95.9 kbps", "", "", "", "", io + QStringList{"95_44_2"}},
        {"leading blanks before the number", "  48 kbps Low Quality", "", "", "", "",
         io + QStringList{"48_44_2"}},
        {"no leading number", "Best Quality", "", "", "", "", io + QStringList{"0_44_2"}},
        {"an empty profile", "", "", "", "", "", io + QStringList{"0_44_2"}},
        {"a long run of digits stays digits", "123456789012345678901 kbps", "", "", "", "",
         io + QStringList{"123456789012345683968_44_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackTags t = Tags();
        t.title = c.title;
        t.artist = c.artist;
        t.copyright = c.copyright;
        t.description = c.description;
        const WMAEncoder encoder("/opt/wm8eutil", c.profile);
        EXPECT_EQ(encoder.Arguments(t, "/w/out.wma"), c.expected);
        EXPECT_EQ(encoder.Extension(), ".wma");
        // The WMA encoder reports no progress, even for text the MP3 parser would read as 50.
        EXPECT_FALSE(encoder.ParseProgress("(50%)").has_value());
    }
}

// Every hostile value, including an input path with quotes and a description with shell
// characters, must still be exactly one argument in the vector.
TEST(WMAArguments, HostileValuesStayOneArgumentEach) {
    TrackTags t = Tags();
    t.input = "-o \"in\".wav";
    t.title = "Say \"hi\" & bye";
    t.artist = "-o";
    t.copyright = "--help";
    t.description = QString::fromUtf8("東京 'x' $(rm -rf ~) ;|");
    const WMAEncoder encoder("/opt/wm 8/wm8eutil", "128 kbps Normal Quality");
    const QStringList args = encoder.Arguments(t, "/w/-output.wma");
    EXPECT_EQ(args, QStringList({"-input", t.input, "-output", "/w/-output.wma", "-a_setting", "128_44_2",
                                 "-title", t.title, "-author", "-o", "-copyright", "--help",
                                 "-description", t.description}));
    // The display form reads back as the same program and vector.
    QString program;
    QStringList back;
    // Quoting for display and then splitting back must give the same program, with its space, and
    // the same vector. The display string can then be pasted to reproduce the run.
    ASSERT_TRUE(core::SplitCommandLine(core::QuoteCommandLine(encoder.Program(), args), program, back));
    EXPECT_EQ(program, "/opt/wm 8/wm8eutil");
    EXPECT_EQ(back, args);
}

TEST(MP3Options, ReadFromTheSettings) {
    // The flavour and settings file must be set before any read, so the options come from a fresh
    // file in the temporary home and not from a real one.
    testsupport::TempHome home;
    settings::SetFlavour(settings::Flavour::Main);
    settings::SetSettingsFilePath(home.File("settings.xml"));
    const QString section = "Encoding\\MP3";

    // With nothing stored, Read gives bitrate 128, quality 2, ID3 code 1 and all four switches
    // off.
    MP3Options fresh = MP3Options::Read();
    EXPECT_EQ(fresh.bitrate, "128");
    EXPECT_EQ(fresh.quality, "2");
    EXPECT_EQ(fresh.id3, "1");
    EXPECT_FALSE(fresh.useCRC || fresh.markCopyrighted || fresh.forceISO || fresh.markNonOriginal);

    struct Case { const char* speed; const char* quality; };
    // Speed maps to quality as Speed minus 1 when it lies in 1 to 10: 1 gives 0, 3 gives 2, 10
    // gives 9. Speed 0, 11 or text leaves the default 2.
    for (const Case& c : {Case{"3", "2"}, Case{"1", "0"}, Case{"10", "9"}, Case{"0", "2"},
                          Case{"11", "2"}, Case{"x", "2"}}) {
        SCOPED_TRACE(c.speed);
        settings::WriteSetting(c.speed, "Speed", section, "");
        EXPECT_EQ(MP3Options::Read().quality, c.quality);
    }
    // Once a Quality value is stored, Speed is ignored, even though the loop's last value "x" is
    // still in the file.
    settings::WriteSetting("5", "Quality", section, "");
    EXPECT_EQ(MP3Options::Read().quality, "5") << "Quality wins over Speed";

    // Each switch is stored as "1" or "0". The second read checks that "0" turns a switch back off
    // instead of only leaving it as it was.
    settings::WriteSetting("1", "UseCRC", section, "");
    settings::WriteSetting("1", "MarkCopyrighted", section, "");
    settings::WriteSetting("1", "ForceISO", section, "");
    const MP3Options on = MP3Options::Read();
    EXPECT_TRUE(on.useCRC && on.markCopyrighted && on.forceISO);
    settings::WriteSetting("0", "MarkCopyrighted", section, "");
    settings::WriteSetting("0", "ForceISO", section, "");
    const MP3Options off = MP3Options::Read();
    EXPECT_FALSE(off.markCopyrighted || off.forceISO);
}

// From the cases: reading starts after the first "(" or, with none, at the start. The text up to
// the next "%" must be a whole number from 0 to 100, and blanks before it are allowed. So "45% ("
// fails, because nothing after its "(" holds a "%", and only the first of two percentages counts.
TEST(MP3Progress, FirstParenthesisedPercentage) {
    struct Case { const char* chunk; std::optional<int> percent; };
    const QList<Case> cases{
        {"( 45%)", 45},
        {"  1234/5678  (52%)| 0:01/ 0:03| 0:01/ 0:03|  27.45x| 0:02 \r", 52},
        {"(100%)", 100},
        {"(12%) then (80%)", 12},
        {"45%", 45},                    // without "(" the text from the start counts
        {"done 45%", std::nullopt},
        {"45% (", std::nullopt},        // the "(" after the "%"
        {"a(45%)", 45},
        {"(4.5%)", std::nullopt},
        {"(%)", std::nullopt},
        {"(abc%)", std::nullopt},
        {"(150%)", std::nullopt},
        {"%(45)", std::nullopt},
        {"no percentage (45)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(ParsePercent(QString::fromLatin1(c.chunk)), c.percent);
    }
}

// The cases show the rules. Forbidden characters and leading dots are removed, so "../x" becomes
// "x". A name left empty becomes "Track n" by its position. Duplicates get " (n)" with the first
// number not yet taken, counting names that were already used.
TEST(OutputNames, HostileNamesStayInsideTheirFolder) {
    // 300 characters of two bytes each make 600 UTF-8 bytes, far over the 255-byte limit for a
    // file name.
    const QString long300(300, QChar(0xE9));  // é: two bytes each in UTF-8
    struct Case { const char* what; QStringList names; QStringList files; };
    const QList<Case> cases{
        {"an option", {"-o"}, {"-o.mp3"}},
        {"a parent step", {"../x"}, {"x.mp3"}},
        {"quotes", {"a\"b"}, {"ab.mp3"}},
        {"a close tag", {"a</b"}, {"ab.mp3"}},
        {"empty", {""}, {"Track 1.mp3"}},
        {"only dots", {"..."}, {"Track 1.mp3"}},
        {"only forbidden characters", {"", "?:*"}, {"Track 1.mp3", "Track 2.mp3"}},
        {"a leading dot", {".hidden"}, {"hidden.mp3"}},
        {"duplicates", {"Live", "Live", "Live"}, {"Live.mp3", "Live (2).mp3", "Live (3).mp3"}},
        {"a name like a numbered one", {"Live (2)", "Live", "Live"},
         {"Live (2).mp3", "Live.mp3", "Live (3).mp3"}},
        {"same after cleaning", {"a:b", "ab"}, {"ab.mp3", "ab (2).mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OutputFileNames(c.names, ".mp3"), c.files);
    }

    SCOPED_TRACE("300 two-byte characters");
    const QStringList cut = OutputFileNames({long300, long300}, ".mp3");
    // 255 minus 4 bytes for ".mp3" leaves 251, an odd count of bytes for two-byte characters. So
    // 125 characters (250 bytes) are kept and the name is 254 bytes.
    EXPECT_EQ(cut.at(0).toUtf8().size(), 254) << "255 bytes would split a character";
    EXPECT_TRUE(cut.at(0).endsWith(".mp3"));
    EXPECT_LE(cut.at(1).toUtf8().size(), 255);
    EXPECT_TRUE(cut.at(1).endsWith(" (2).mp3"));
    EXPECT_NE(cut.at(0), cut.at(1));
    // 200 one-byte letters plus 15 four-byte emoji make 260 bytes before the extension, so the cut
    // falls inside the emoji. A cut between the two UTF-16 halves of one emoji would encode as the
    // replacement bytes EF BF BD.
    const QString emoji = QString(200, QChar('a')) + QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
    const QString emojiCut = OutputFileNames({emoji}, ".mp3").at(0);
    EXPECT_LE(emojiCut.toUtf8().size(), 255);
    EXPECT_FALSE(emojiCut.toUtf8().contains("\xEF\xBF\xBD")) << "no surrogate cut in half";
}

TEST(SafeFilename, RemovesTheNineCharacters) {
    EXPECT_EQ(SafeFilename("a\\b/c?d:e*f\"g<h>i|j. k é"), QString::fromUtf8("abcdefghij. k é"));
    EXPECT_EQ(SafeFilename("Recording 10:15  12/01/2026"), "Recording 1015  12012026");
}

TEST(Genres, NumbersByExactName) {
    // The table must be loaded before GenreNames or GetGenreNum give anything.
    LoadGenreNames();
    ASSERT_EQ(GenreNames().size(), kGenreCount);
    struct Case { const char* name; int number; };
    // Matching is exact and case-sensitive. Lower case, an empty name and a trailing blank all
    // give 1, the same number as "Classic Rock".
    for (const Case& c : {Case{"Blues", 0}, Case{"Other", 12}, Case{"Alt. Rock", 40},
                          Case{"Gangsta Rap", 59}, Case{"Native American", 64}, Case{"Folk/Rock", 81},
                          Case{"Fast-Fusion", 84}, Case{"Christian Gangsta Rap", 136},
                          Case{"JPop", 146}, Case{"Synthpop", 147}, Case{"rock", 1}, Case{"", 1},
                          Case{"Classic Rock", 1}, Case{"Rock ", 1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetGenreNum(QString::fromLatin1(c.name)), c.number);
    }
}

// A scripted encoder: prints its chunks, writes what the test says into the output path (the
// last argument) and ends as told.
class EncodeRun : public ::testing::Test, public EncodeReport {
protected:
    // The run reports track indexes from 0. The log records each call so a test can check the
    // order of starts and progress.
    void TrackStarted(int index, const QString& caption) override {
        log << QString("start %1 %2").arg(index).arg(caption);
    }
    void Progress(int percent) override { log << QString("progress %1").arg(percent); }

    // Each call queues one launch: its outcome and output chunks go to the fake launcher, and the
    // bytes go to the slot with the same index. So the nth Script call describes the nth track.
    void Script(core::ProcessOutcome outcome, QByteArray written, QList<QByteArray> chunks = {}) {
        launcher.scripts << testsupport::FakeLauncher::Script{outcome, chunks};
        writes << written;
    }
    EncodeResult Run(int tracks) {
        launcher.whileRunning = [this](const core::ProcessRequest& r) {
            // Each output path is written at most once, even if the callback fires again for the
            // same launch.
            if (written_.contains(r.args.last())) return;
            written_ << r.args.last();
            const QByteArray bytes = writes.value(launcher.runs.size() - 1);
            if (bytes != "<none>") testsupport::WriteFile(r.args.last(), bytes);
        };
        QList<TrackTags> list;
        QStringList captions;
        for (int n = 1; n <= tracks; ++n) {
            TrackTags t = Tags();
            t.number = n;
            // Every track gets the file name "Live", so a run with several tracks always exercises
            // numbering of duplicates.
            t.fileName = "Live";
            list << t;
            captions << QString("Track-%1").arg(n);
        }
        // RunEncoder reports to this fixture through EncodeReport, so the log fills in while the
        // launches are made.
        return RunEncoder(encoder, list, captions, work.Path(), *this);
    }

    testsupport::TempHome home;
    testsupport::FakeLauncher launcher;
    WorkFolder work{home.Path()};
    MP3Encoder encoder{"/opt/lame", MP3Options{}};
    QList<QByteArray> writes;
    QStringList log;
    // Cleared with the other lists between cases so that a reused output path is written again.
    QStringList written_;
};

TEST_F(EncodeRun, EveryTrackEncodedIntoTheWorkFolder) {
    ASSERT_FALSE(work.Path().isEmpty());
    // The work folder is a hidden ".platterwise-" folder inside the given home. Its path ends with
    // a separator, so file names are joined to it directly.
    EXPECT_TRUE(work.Path().startsWith(QDir(home.Path()).absolutePath() + "/.platterwise-"));
    // The chunk "x" holds no percentage and "( 55%)|" yields 55, so the log has 10 and 55 only.
    Script({true, false, 0}, "mp3-1", {"(10%)", "x", "( 55%)|"});
    Script({true, false, 0}, "mp3-2", {"(99%)"});
    const EncodeResult r = Run(2);
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_EQ(r.files, QStringList({work.Path() + "Live.mp3", work.Path() + "Live (2).mp3"}));
    EXPECT_EQ(log, QStringList({"start 0 Track-1", "progress 10", "progress 55", "start 1 Track-2",
                                "progress 99"}));
    ASSERT_EQ(launcher.runs.size(), 2);
    EXPECT_EQ(launcher.runs.at(0).program, "/opt/lame");
    // The environment forces LC_ALL=C.UTF-8 for lame, and output is captured so progress can be
    // read from it.
    EXPECT_EQ(launcher.runs.at(0).environment.value("LC_ALL"), "C.UTF-8");
    EXPECT_TRUE(launcher.runs.at(0).captureOutput);
}

// The first track always succeeds and the second fails in the case's way. Each case expects the
// run to stop there, with the failed track's file gone and an error naming it.
TEST_F(EncodeRun, AFailedTrackStopsTheRunAndLeavesNoFile) {
    struct Case { const char* what; core::ProcessOutcome outcome; QByteArray written; };
    const QList<Case> cases{
        {"exit 1 with a truncated file", {true, false, 1}, QByteArray(65536, 'x')},
        {"killed by a signal", {true, true, -1}, "partial"},
        {"could not start", {false, false, -1}, "<none>"},
        {"no file", {true, false, 0}, "<none>"},
        {"an empty file", {true, false, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launcher.runs.clear();
        writes.clear();
        written_.clear();
        log.clear();
        Script({true, false, 0}, "good");
        Script(c.outcome, c.written);
        const EncodeResult r = Run(3);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.detail.startsWith("The compressed file was not created. Commandline= /opt/lame"))
            << r.detail.toStdString();
        EXPECT_TRUE(r.detail.contains("Live (2).mp3"));
        EXPECT_EQ(launcher.runs.size(), 2) << "the third track is not tried";
        EXPECT_FALSE(QFileInfo::exists(work.Path() + "Live (2).mp3"));
        // The good first file is removed so the next case starts with the same names, Live.mp3
        // then Live (2).mp3.
        QFile::remove(work.Path() + "Live.mp3");
    }
}

// Leaving the scope destroys the WorkFolder, which must remove the folder together with a file
// left in it.
TEST(WorkFolderLife, RemovedWithItsContents) {
    testsupport::TempHome home;
    QString path;
    {
        WorkFolder work(home.Path());
        path = work.Path();
        testsupport::WriteFile(path + "left.mp3", "x");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // A file written in the home folder itself after the work folder is gone stays as written.
    testsupport::WriteFile(home.File("Track 1.mp3"), "older");
    EXPECT_EQ(testsupport::ReadFile(home.File("Track 1.mp3")), "older");
}

}  // namespace
}  // namespace output
