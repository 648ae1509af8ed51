// The settings file store on real files in a private temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/work_journal.h"
#include "settings/settings_detail.h"
#include "settings/settings_store.h"
#include "support/child_run.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace settings {
namespace {

const QByteArray kHeader = "<XML Version=\"Cobaltmere\">";

// Joins lines with CR LF after each, as the writers end them.
QByteArray Lines(std::initializer_list<const char*> lines) {
    QByteArray out;
    for (const char* line : lines) out += QByteArray(line) + "\r\n";
    return out;
}

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        SetFlavour(Flavour::Main);
        SetSettingsFilePath(home_.File("data/settings.xml"));
        file_ = home_.File("test.xml");
    }
    void TearDown() override {
        SetFlavour(Flavour::Main);
        SetSettingsFilePath(QString());
    }

    void Put(const QByteArray& bytes) const { Put(file_, bytes); }
    static void Put(const QString& file, const QByteArray& bytes) { testsupport::WriteFile(file, bytes); }
    QByteArray Get() const { return Get(file_); }
    static QByteArray Get(const QString& file) { return testsupport::ReadFile(file); }
    QString Read(const QString& key, const QString& path, const QString& def = "<default>") const {
        return ReadSetting(key, path, file_, def);
    }
    QStringList List() const {
        QStringList list;
        ListSections(list, file_);
        return list;
    }

    testsupport::TempHome home_;
    QString file_;
};

// The example file that the writers leave after these writes into a file that did not exist.
const QByteArray kExample = Lines({
    "<XML Version=\"Cobaltmere\">",
    "<Param Name=\"RecordDirectory\" Value=\"C:\\Temp\\\" />",
    "<Soundcard>",
    "     <Param Name=\"Mixer\" Value=\"0\" />",
    "</Soundcard>",
    "<Messages>",
    "     <Param Name=\"VolumeMessage\" Value=\"1\" />",
    "     <Startup>",
    "          <Param Name=\"IsFirstRun\" Value=\"1\" />",
    "     </Startup>",
    "     <Tutorial>",
    "     <Param Name=\"TutorialActive\" Value=\"1\" />",
    "     </Tutorial>",
    "</Messages>",
    "<WaveformOptions>",
    "     <Param Name=\"AutoSplit\" Value=\" 1\" />",
    "</WaveformOptions>",
    "</XML>",
});

// A burn list of 198 tracks, each with a comment of `comment` characters.
QByteArray ListOf198Tracks(int comment) {
    QByteArray bytes = kHeader + "\r\n<Param Name=\"Tracks\" Value=\"198\" />\r\n";
    const QByteArray filler(comment, 'x');
    for (int n = 1; n <= 198; ++n)
        bytes += "<Track" + QByteArray::number(n) + ">\r\n     <Param Name=\"Comments\" Value=\"" + filler +
                 "\" />\r\n     <Param Name=\"Filename\" Value=\"/music/" + QByteArray::number(n) +
                 ".wav\" />\r\n     <Param Name=\"Name\" Value=\"Track " + QByteArray::number(n) + "\" />\r\n</Track" +
                 QByteArray::number(n) + ">\r\n";
    return bytes + "</XML>\r\n";
}

// One write of a key: its value, its name and its section path.
struct Write {
    const char* value;
    const char* key;
    const char* path;
};

TEST_F(SettingsStore, WritesIntoANewFileGiveTheExampleByteForByte) {
    const Write writes[] = {
        {"0", "Mixer", "Soundcard"},
        {"1", "IsFirstRun", "Messages\\Startup"},
        {"1", "TutorialActive", "Messages\\Tutorial"},
        {"1", "VolumeMessage", "Messages"},
        {"C:\\Temp\\", "RecordDirectory", ""},
        {"1", "VolumeMessage", "Messages"},
        {" 1", "AutoSplit", "WaveformOptions"},
    };
    ASSERT_FALSE(QFileInfo::exists(file_));
    for (const auto& w : writes) EXPECT_TRUE(WriteSetting(w.value, w.key, w.path, file_)) << w.key;
    EXPECT_EQ(Get(), kExample);
    EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
}

TEST_F(SettingsStore, ReadsFindSectionsForwardAtAnyDepthWithoutRegardToCase) {
    Put(kExample);
    struct Case {
        const char* key;
        const char* path;
        const char* expected;
    } const cases[] = {
        {"Mixer", "Soundcard", "0"},
        {"TutorialActive", "Tutorial", "1"},  // found inside Messages
        {"TutorialActive", "Messages\\Tutorial", "1"},
        {"ISFIRSTRUN", "messages\\startup", "1"},
        {"IsFirstRun", "Startup", "1"},
        {"RecordDirectory", "", "C:\\Temp\\"},
        {"AutoSplit", "WaveformOptions", "1"},  // leading blank lost
        // A key of a subsection is not seen from its parent.
        {"IsFirstRun", "Messages", "<default>"},
        {"Mixer", "", "<default>"},
        {"Missing", "Soundcard", "<default>"},
        {"Mixer", "NoSuchSection", "<default>"},
        // Components are searched forward: Soundcard stands before Messages.
        {"Mixer", "Messages\\Soundcard", "<default>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.key, c.path), QString(c.expected)) << c.key << " in " << c.path;
    EXPECT_EQ(Get(), kExample) << "a read never writes";
}

TEST_F(SettingsStore, NamesOutsideTheBasicPlaneMatchWhateverTheirCase) {
    // Deseret capital and small long i: one character each, two UTF-16 units.
    const QString capital = QString::fromUtf8("\xF0\x90\x90\x80");
    const QString small = QString::fromUtf8("\xF0\x90\x90\xA8");
    ASSERT_TRUE(WriteSetting("1", "Key" + capital, "Sec" + capital, file_));
    EXPECT_EQ(Read("KEY" + small, "sec" + small), "1");
    ASSERT_TRUE(WriteSetting("2", "key" + small, "SEC" + small, file_));
    EXPECT_EQ(Read("Key" + capital, "Sec" + capital), "2");
    QStringList sections;
    ListSections(sections, file_);
    EXPECT_EQ(sections, QStringList{"Sec" + capital});  // rewritten in place, no second section
}

TEST_F(SettingsStore, ReadDistinguishesEmptyValueDefaultAndFailure) {
    Put(Lines({
        "<XML Version=\"Cobaltmere\">",
        "<S>",
        "<Param Name=\"Empty\" Value=\"\" />",
        "<Param Name=\"Open\" Value=\"abc />",
        "\t<Param Name=\"Tabbed\" Value=\"t\" />",
        "</S>",
        "<Broken>",
        "<Param Name=Cut />",
        "<Param Name=\"After\" Value=\"a\" />",
        "</Broken>",
        "\t<Tabbed>",
        "<Param Name=\"InTab\" Value=\"x\" />",
        "</Tabbed>",
        "</XML>",
    }));
    struct Case {
        const char* key;
        const char* path;
        const char* expected;
    } const cases[] = {
        {"Empty", "S", ""},
        {"Open", "S", ""},
        {"Tabbed", "S", "t"},  // a tab in front is indentation, as blanks are
        {"Missing", "S", "<default>"},
        // A key line that cannot be cut fails the read: "" rather than the default.
        {"After", "Broken", ""},
        {"Missing", "Broken", ""},
        // A tab in front of an open tag is indentation: the section is found.
        {"InTab", "Tabbed", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.key, c.path), QString(c.expected)) << c.key;
}

TEST_F(SettingsStore, MissingFileIsCreatedWithTwoLinesByReadsAndWrites) {
    EXPECT_EQ(Read("Any", "Section", "fallback"), "fallback");
    EXPECT_EQ(Get(), Lines({"<XML Version=\"Cobaltmere\">", "</XML>"}));

    // The empty file name stands for the program's settings file.
    QDir().mkpath(QFileInfo(SettingsFilePath()).path());
    EXPECT_EQ(ReadSetting("Any", "", "", "d"), "d");
    EXPECT_EQ(Get(SettingsFilePath()), Lines({"<XML Version=\"Cobaltmere\">", "</XML>"}));
    EXPECT_TRUE(WriteSetting("v", "K", "S", ""));
    EXPECT_EQ(ReadSetting("K", "S", "", "d"), "v");

    // A file that cannot be created: the read fails with "", the write with false.
    const QString nowhere = home_.File("no/such/folder/settings.xml");
    EXPECT_EQ(ReadSetting("K", "", nowhere, "d"), "");
    EXPECT_FALSE(WriteSetting("v", "K", "", nowhere));
}

TEST_F(SettingsStore, RewriteReplacesTheLineInPlaceIndentedByDepth) {
    Put(Lines({
        "<XML Version=\"Cobaltmere\">",
        "<A>",
        "  <Param Name=\"First\" Value=\"1\" />",
        "<Param Name=\"Key\" Value=\"old\" />",
        "  <Param Name=\"Last\" Value=\"3\" />",
        "  <B>",
        "  <Param Name=\"Deep\" Value=\"d\" />",
        "  </B>",
        "</A>",
        "</XML>",
    }));
    EXPECT_TRUE(WriteSetting("new", "KEY", "a", file_));
    EXPECT_TRUE(WriteSetting("deeper", "deep", "A\\B", file_));
    EXPECT_EQ(Get(), Lines({
                         "<XML Version=\"Cobaltmere\">",
                         "<A>",
                         "  <Param Name=\"First\" Value=\"1\" />",
                         "     <Param Name=\"KEY\" Value=\"new\" />",
                         "  <Param Name=\"Last\" Value=\"3\" />",
                         "  <B>",
                         "          <Param Name=\"deep\" Value=\"deeper\" />",
                         "  </B>",
                         "</A>",
                         "</XML>",
                     }));
    EXPECT_EQ(Read("Key", "A"), "new");
    EXPECT_EQ(Read("Deep", "B"), "deeper");
}

TEST_F(SettingsStore, NewKeyGoesBeforeTheFirstSubsectionOrTheCloseTag) {
    Put(Lines({
        "<XML Version=\"Cobaltmere\">",
        "<A>",
        "<Param Name=\"K1\" Value=\"1\" />",
        "",
        "<B>",
        "</B>",
        "</A>",
        "<C>",
        "</C>",
        "</XML>",
    }));
    EXPECT_TRUE(WriteSetting("2", "K2", "A", file_));
    EXPECT_TRUE(WriteSetting("3", "K3", "C", file_));
    EXPECT_TRUE(WriteSetting("r", "Root", "", file_));
    EXPECT_EQ(Get(), Lines({
                         "<XML Version=\"Cobaltmere\">",
                         "<Param Name=\"Root\" Value=\"r\" />",
                         "<A>",
                         "<Param Name=\"K1\" Value=\"1\" />",
                         "",
                         "<Param Name=\"K2\" Value=\"2\" />",
                         "<B>",
                         "</B>",
                         "</A>",
                         "<C>",
                         "<Param Name=\"K3\" Value=\"3\" />",
                         "</C>",
                         "</XML>",
                     }));
}

TEST_F(SettingsStore, MissingSectionsAreCreatedAtTheEndOrBeforeTheParentsCloseTag) {
    Put(Lines({"<XML Version=\"Cobaltmere\">", "<A>", "<Param Name=\"K\" Value=\"v\" />", "</A>", "</XML>"}));
    EXPECT_TRUE(WriteSetting("1", "Draw", "Advanced\\Waveform", file_));
    EXPECT_TRUE(WriteSetting("c", "Key", "A\\B\\C", file_));
    EXPECT_EQ(Get(), Lines({
                         "<XML Version=\"Cobaltmere\">",
                         "<A>",
                         "<Param Name=\"K\" Value=\"v\" />",
                         "     <B>",
                         "          <C>",
                         "          <Param Name=\"Key\" Value=\"c\" />",
                         "          </C>",
                         "     </B>",
                         "</A>",
                         "<Advanced>",
                         "     <Waveform>",
                         "          <Param Name=\"Draw\" Value=\"1\" />",
                         "     </Waveform>",
                         "</Advanced>",
                         "</XML>",
                     }));
    EXPECT_EQ(Read("Key", "A\\B\\C"), "c");
    EXPECT_EQ(Read("Draw", "Advanced\\Waveform"), "1");
    EXPECT_EQ(List(), QStringList({"A", "A\\B", "A\\B\\C", "Advanced", "Advanced\\Waveform"}));
}

// A file cut inside a section: a read gives what it holds, a write first makes the file whole
// again (the cut original kept aside) and then works, instead of failing for good.
TEST_F(SettingsStore, WriteIntoAFileCutInsideASectionRepairsItFirst) {
    const QByteArray damaged = Lines({"<XML Version=\"Cobaltmere\">", "<A>", "<Param Name=\"K\" Value=\"v\" />"});
    Put(damaged);
    EXPECT_EQ(Read("K", "A"), "v");
    EXPECT_EQ(Read("Other", "A"), "<default>");
    EXPECT_EQ(Get(), damaged);
    EXPECT_TRUE(WriteSetting("x", "Other", "A", file_));
    EXPECT_EQ(Get(), Lines({"<XML Version=\"Cobaltmere\">", "<A>", "<Param Name=\"K\" Value=\"v\" />",
                            "<Param Name=\"Other\" Value=\"x\" />", "</A>", "</XML>"}));
    EXPECT_EQ(Get(file_ + ".damaged"), damaged);
    EXPECT_EQ(Read("K", "A"), "v");
    EXPECT_EQ(Read("Other", "A"), "x");
}

TEST_F(SettingsStore, FailedWriteLeavesTheFileAsItWas) {
    Put(kExample);
    // A key line that cannot be cut in the section being searched.
    Put(home_.File("uncut.xml"),
        Lines({"<XML Version=\"Cobaltmere\">", "<S>", "<Param Name=K />", "</S>", "</XML>"}));
    EXPECT_FALSE(WriteSetting("x", "Key", "S", home_.File("uncut.xml")));
    EXPECT_EQ(Get(home_.File("uncut.xml")),
              Lines({"<XML Version=\"Cobaltmere\">", "<S>", "<Param Name=K />", "</S>", "</XML>"}));
    // The failed write's copy goes with it.
    EXPECT_FALSE(QFileInfo::exists(home_.File("uncut.xml.tmp")));
    // The copy cannot be written.
    ASSERT_TRUE(QDir().mkpath(file_ + ".tmp"));
    EXPECT_FALSE(WriteSetting("x", "Mixer", "Soundcard", file_));
    EXPECT_FALSE(DeleteSection("Soundcard", file_));
    EXPECT_EQ(Get(), kExample);
}

// Files written by this process may not grow past `bytes` while it lives; a write beyond fails
// (EFBIG) instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool Set() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool set_ = false;
};

TEST_F(SettingsStore, WriteCutShortMidCopyLeavesTheFileByteForByte) {
    // A file far larger than the copy may grow: every write below stops in the middle of the copy.
    QByteArray big = kHeader + "\r\n";
    for (int i = 0; i < 400; ++i)
        big += QByteArray("<Section") + QByteArray::number(i) + ">\r\n     <Param Name=\"Key\" Value=\"" +
               QByteArray(100, char('a' + i % 26)) + "\" />\r\n</Section" + QByteArray::number(i) + ">\r\n";
    big += "</XML>\r\n";
    struct Case { const char* what; const char* key; const char* section; } const cases[] = {
        {"a key near the start, the rest copied after it", "Key", "Section1"},
        {"a key near the end", "Key", "Section398"},
        {"a new section made before the closing line", "Key", "NoSuchSection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(big);
        bool written = true;
        {
            FileSizeLimit limit(16 * 1024);
            ASSERT_TRUE(limit.Set());
            written = WriteSetting("new", c.key, c.section, file_);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(Get(), big);
        EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
        // Without the limit the same write goes through: the cut copy was the only obstacle.
        EXPECT_TRUE(WriteSetting("new", c.key, c.section, file_));
        EXPECT_EQ(Read(c.key, c.section), "new");
    }
}

TEST_F(SettingsStore, ValuesNeverBreakTheFile) {
    ASSERT_TRUE(WriteSetting("line one\r\nline two\rthree\nfour", "Text", "S", file_));
    ASSERT_TRUE(WriteSetting("a</S>b", "Tag", "S", file_));
    ASSERT_TRUE(WriteSetting("after", "Next", "S", file_));
    EXPECT_EQ(Get(), Lines({
                         "<XML Version=\"Cobaltmere\">",
                         "<S>",
                         "     <Param Name=\"Text\" Value=\"line one  line two three four\" />",
                         "<Param Name=\"Tag\" Value=\"a< /S>b\" />",
                         "<Param Name=\"Next\" Value=\"after\" />",
                         "</S>",
                         "</XML>",
                     }));
    EXPECT_EQ(Read("Text", "S"), "line one  line two three four");
    EXPECT_EQ(Read("Tag", "S"), "a< /S>b");
    EXPECT_EQ(Read("Next", "S"), "after");
    EXPECT_EQ(List(), QStringList({"S"}));
}

TEST_F(SettingsStore, TextIsUtf8) {
    const QString value = QString::fromUtf8("Müsik ♫ 音楽");
    ASSERT_TRUE(WriteSetting(value, "Title", QString::fromUtf8("Ärger"), file_));
    EXPECT_TRUE(Get().contains(QString::fromUtf8("<Param Name=\"Title\" Value=\"Müsik ♫ 音楽\" />").toUtf8()));
    EXPECT_EQ(Read("TITLE", QString::fromUtf8("ärger")), value);
}

TEST_F(SettingsStore, LoneCrAndLoneLfEachEndALineCopiesEndInCrLf) {
    // A file written with other line ends (a list made elsewhere, edited by hand) reads the same.
    Put("<XML Version=\"Cobaltmere\">\r<A>\r<Param Name=\"K\" Value=\"v\" />\n<Param Name=\"J\" "
        "Value=\"w\" />\r\n</A>\r</XML>");
    EXPECT_EQ(Read("K", "A"), "v");
    EXPECT_EQ(Read("J", "A"), "w");
    EXPECT_TRUE(WriteSetting("1", "New", "A", file_));
    EXPECT_EQ(Get(), "<XML Version=\"Cobaltmere\">\r\n<A>\r\n<Param Name=\"K\" Value=\"v\" />\r\n<Param Name=\"J\" "
                     "Value=\"w\" />\r\n<Param Name=\"New\" Value=\"1\" />\r\n</A>\r\n</XML>\r\n");

    Put("<XML Version=\"Cobaltmere\">\n<Param Name=\"Tracks\" Value=\"2\" />\n<Track1>\n"
        "<Param Name=\"Name\" Value=\"One\" />\n</Track1>\n<Track2>\n<Param Name=\"Name\" Value=\"Two\" />\n"
        "</Track2>\n</XML>\n");
    EXPECT_EQ(Read("Tracks", ""), "2");
    EXPECT_EQ(Read("Name", "Track2"), "Two");
    EXPECT_EQ(List(), QStringList({"Track1", "Track2"}));
}

TEST_F(SettingsStore, DeleteSectionRemovesItWithEverythingInside) {
    Put(Lines({
        "<XML Version=\"Cobaltmere\">",
        "<Profile0>",
        "<Param Name=\"Name\" Value=\"p0\" />",
        "</Profile0>",
        "<Profile1>",
        "",
        "     <Param Name=\"Name\" Value=\"p1\" />",
        "     <Inner>",
        "     </Inner>",
        "",
        "</Profile1>",
        "<A>",
        "<B>",
        "<Param Name=\"K\" Value=\"b\" />",
        "</B>",
        "<Param Name=\"K\" Value=\"a\" />",
        "</A>",
        "</XML>",
    }));
    EXPECT_TRUE(DeleteSection("profile1", file_));
    EXPECT_TRUE(DeleteSection("A\\B", file_));
    const QByteArray expected = Lines({
        "<XML Version=\"Cobaltmere\">",
        "<Profile0>",
        "<Param Name=\"Name\" Value=\"p0\" />",
        "</Profile0>",
        "<A>",
        "<Param Name=\"K\" Value=\"a\" />",
        "</A>",
        "</XML>",
    });
    EXPECT_EQ(Get(), expected);
    // Gone: a second delete finds nothing and changes nothing.
    EXPECT_FALSE(DeleteSection("Profile1", file_));
    EXPECT_FALSE(DeleteSection("A\\B", file_));
    EXPECT_EQ(Get(), expected);
    EXPECT_EQ(Read("K", "A"), "a");
    EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
}

TEST_F(SettingsStore, DeleteOfUnclosedSectionFailsAndKeepsTheContent) {
    const QByteArray damaged = Lines({"<XML Version=\"Cobaltmere\">", "<A>", "<Param Name=\"K\" Value=\"v\" />", "</XML>"});
    Put(damaged);
    EXPECT_FALSE(DeleteSection("A", file_));
    EXPECT_EQ(Get(), damaged);
}

TEST_F(SettingsStore, ListSectionsInFileOrderWithNesting) {
    Put(Lines({
        "<XML Version=\"Cobaltmere\">",
        "<Param Name=\"Root\" Value=\"r\" />",
        "<Profile0>",
        "</Profile0>",
        "  <Profile1>  ",
        "  </Profile1>",
        "<Advanced>",
        "<Waveform>",
        "</Waveform>",
        "<Track Detection>",
        "</Track Detection>",
        "</Advanced>",
        "</XML>",
    }));
    QStringList list{"kept"};
    ListSections(list, file_);
    EXPECT_EQ(list, QStringList({"kept", "Profile0", "Profile1", "Advanced", "Advanced\\Waveform",
                                 "Advanced\\Track Detection"}));
}

// A note typed after an open tag's ">" is no part of the section's name: the listing names the
// section as the readers find it, so every key reads under the name listed.
TEST_F(SettingsStore, ListingNamesASectionByItsTagWhateverFollowsIt) {
    const QByteArray afters[] = {" my tape deck", "\t<!-- mine -->", QByteArray("\0", 1), " (was <Profile9>)"};
    for (const QByteArray& after : afters) {
        SCOPED_TRACE(after.toStdString());
        Put(kHeader + "\r\n<Profile0>" + after + "\r\n<Param Name=\"ProfileName\" Value=\"A\" />\r\n</Profile0>\r\n" +
            "<Profile1>" + after + "\r\n     <Inner>" + after + "\r\n     <Param Name=\"Depth\" Value=\"2\" />\r\n" +
            "     </Inner>\r\n<Param Name=\"ProfileName\" Value=\"B\" />\r\n</Profile1>\r\n</XML>\r\n");
        const QStringList list = List();
        EXPECT_EQ(list, QStringList({"Profile0", "Profile1", "Profile1\\Inner"}));
        const char* const keys[] = {"ProfileName", "ProfileName", "Depth"};
        const char* const values[] = {"A", "B", "2"};
        for (int i = 0; i < 3 && i < list.size(); ++i) EXPECT_EQ(Read(keys[i], list[i]), values[i]) << list[i].toStdString();
    }
}

TEST_F(SettingsStore, ListSectionsStopsBeyondTenLevelsAndNeverCreatesTheFile) {
    QByteArray deep = kHeader + "\r\n";
    for (int level = 1; level <= 11; ++level) deep += "<L" + QByteArray::number(level) + ">\r\n";
    Put(deep);
    const QStringList list = List();
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.last(), "L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\L10");

    const QString missing = home_.File("missing.xml");
    QStringList none;
    ListSections(none, missing);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A file that is no settings file (a kill while it was first made, a cut copy, binary bytes, a
// recording the user named): reads give their defaults and leave it byte for byte; a write, which
// only ever goes to the program's own files, puts it aside and makes it again, in both flavours.
TEST_F(SettingsStore, FileThatIsNoSettingsFileIsOnlyReadAndAWriteMakesItAgain) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut before its root element", QByteArray("<XM")},
        {"binary", QByteArray("\x00\x01\xff\xfeRIFF\x00\x00<XML", 14)},
        {"a recording", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \r\n<Profile0>\r\n<Param Name=\"K\" Value=\"w\" />\r\n</XML>\r\n", 66)},
        {"a picture", QByteArray("GIF89a\x01\x00\x01\x00\r<S>\r<Param Name=K />\r", 33)},
        {"a declaration and no root element", QByteArray("\r\n<?xml version=\"1.0\"?>\r\n<S>\r\n<Param Name=\"K\" Value=\"w\" />\r\n</S>\r\n")},
        {"blank lines cut short", QByteArray("\r\n \r\n  ")},
    };
    for (const Flavour flavour : {Flavour::Main, Flavour::CdProgram}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SetFlavour(flavour);
            for (const QString& old : QDir(home_.File("")).entryList({"test.xml.damaged*"}))
                QFile::remove(home_.File(old));
            Put(c.bytes);
            EXPECT_EQ(Read("K", "S", "d"), "d");
            EXPECT_EQ(Read("K", "Profile0", "d"), "d");
            EXPECT_EQ(Read("K", "", "d"), "d");
            EXPECT_TRUE(List().isEmpty());
            EXPECT_FALSE(IsSettingsFile(file_));
            EXPECT_EQ(Get(), c.bytes);
            EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));

            // A write or a delete on such a file works on a new one.
            EXPECT_TRUE(WriteSetting("v", "K", "S", file_));
            EXPECT_EQ(Get(file_ + ".damaged"), c.bytes);
            EXPECT_EQ(Read("K", "S", "d"), "v");
            const QByteArray root = flavour == Flavour::Main ? "XML" : "Asx";
            EXPECT_EQ(Get(), Lines({"<" + root + " Version=\"Cobaltmere\">", "<S>", "     <Param Name=\"K\" Value=\"v\" />",
                                    "</S>", "</" + root + ">"}));
            EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
            Put(c.bytes);
            EXPECT_FALSE(DeleteSection("S", file_));
            EXPECT_EQ(Get(file_ + ".damaged.2"), c.bytes);
            EXPECT_EQ(Read("K", "", "d"), "d");
        }
    }
}

TEST_F(SettingsStore, UnreadableFileIsLeftAloneAndFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Put(kExample);
    ASSERT_TRUE(QFile::setPermissions(file_, QFileDevice::WriteOwner));
    EXPECT_EQ(Read("K", "S", "d"), "");
    EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));
    QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Get(), kExample);
}

// A FIFO in the file's place (a device or a socket alike) is never opened for reading, where it
// would wait for a writer for good: every operation fails at once and it stays where it is.
TEST_F(SettingsStore, FifoInTheFilesPlaceFailsEveryOperationWithoutWaiting) {
    for (const Flavour flavour : {Flavour::Main, Flavour::CdProgram}) {
        SetFlavour(flavour);
        QFile::remove(file_);
        testsupport::FifoWatch watch(file_);
        EXPECT_EQ(Read("K", "S", "d"), "");
        EXPECT_FALSE(IsSettingsFile(file_));
        EXPECT_FALSE(IsWholeSettingsFile(file_));
        EXPECT_TRUE(List().isEmpty());
        EXPECT_FALSE(WriteSetting("v", "K", "S", file_));
        EXPECT_FALSE(DeleteSection("S", file_));
        EXPECT_FALSE(RepairSettingsFile(file_));
        EXPECT_FALSE(watch.OpenedForReading());
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(file_).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        EXPECT_EQ(QDir(home_.Path()).entryList({"test.xml.*"}), QStringList());
    }
}

// Making a missing file goes through the temporary copy too: at no moment does an empty or half
// written file stand under the file's name, which a kill at that moment would leave for good.
TEST_F(SettingsStore, CreatingAFileNeverShowsItEmpty) {
    const QByteArray path = QFile::encodeName(file_);
    std::atomic<bool> stop{false};
    std::atomic<int> empty{0};
    std::thread watcher([&] {
        struct stat info {};
        while (!stop.load())
            if (::stat(path.constData(), &info) == 0 && info.st_size == 0) ++empty;
    });
    for (int i = 0; i < 300; ++i) {
        QFile::remove(file_);
        ASSERT_EQ(Read("K", "S", "d"), "d");
        QFile::remove(file_);
        ASSERT_TRUE(CreateSettingsFile(file_));
    }
    stop = true;
    watcher.join();
    EXPECT_EQ(empty.load(), 0);
    EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
}

TEST_F(SettingsStore, HeaderOnlyFileReadsEveryKeyAsItsDefault) {
    // The section search reaches the end of a file that has nothing after its header.
    Put(kHeader + "\r\n");
    EXPECT_EQ(Read("K", "", "d"), "d");
    EXPECT_EQ(Read("K", "S", "d"), "d");
    EXPECT_EQ(Read("K", "A\\B", "d"), "d");
    EXPECT_EQ(Get(), kHeader + "\r\n");
}

TEST_F(SettingsStore, CreateSettingsFileReplacesAnyFile) {
    Put(kExample);
    EXPECT_TRUE(CreateSettingsFile(file_));
    EXPECT_EQ(Get(), Lines({"<XML Version=\"Cobaltmere\">", "</XML>"}));
    EXPECT_FALSE(CreateSettingsFile(home_.File("no/such/folder/x.xml")));
}

TEST_F(SettingsStore, ReplacingTheFileKeepsItPresentAtEveryMoment) {
    ASSERT_TRUE(WriteSetting("0", "Counter", "S", file_));
    const QByteArray path = QFile::encodeName(file_);
    std::atomic<bool> stop{false};
    std::atomic<int> missing{0};
    std::thread watcher([&] {
        struct stat info {};
        while (!stop.load())
            if (::stat(path.constData(), &info) != 0) ++missing;
    });
    for (int i = 1; i <= 200; ++i) ASSERT_TRUE(WriteSetting(QString::number(i), "Counter", "S", file_));
    stop = true;
    watcher.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(Read("Counter", "S"), "200");
    EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
}

// Files of the CD program's copy: its own root element, and key lines it cannot cut are passed over.
TEST_F(SettingsStore, CdProgramCreatesAsxFilesThatTheMainProgramReadsAndWrites) {
    SetFlavour(Flavour::CdProgram);
    EXPECT_EQ(Read("Speed", "Writer", "4"), "4");
    EXPECT_EQ(Get(), Lines({"<Asx Version=\"Cobaltmere\">", "</Asx>"}));

    SetFlavour(Flavour::Main);
    EXPECT_TRUE(WriteSetting("8", "Speed", "Writer", file_));
    EXPECT_TRUE(WriteSetting("r", "Root", "", file_));
    EXPECT_EQ(Get(), Lines({
                         "<Asx Version=\"Cobaltmere\">",
                         "<Param Name=\"Root\" Value=\"r\" />",
                         "<Writer>",
                         "     <Param Name=\"Speed\" Value=\"8\" />",
                         "</Writer>",
                         "</Asx>",
                     }));
    EXPECT_EQ(Read("Speed", "Writer"), "8");
    EXPECT_EQ(List(), QStringList({"Writer"}));

    SetFlavour(Flavour::CdProgram);
    EXPECT_EQ(Read("Speed", "writer"), "8");
    EXPECT_EQ(Read("Root", ""), "r");
}

TEST_F(SettingsStore, CdProgramPassesOverAKeyLineItCannotCut) {
    Put(Lines({
        "<XML Version=\"Cobaltmere\">",
        "<S>",
        "<Param Name=Broken />",
        "<Param Name=\"K\" Value=\"v\" />",
        "</S>",
        "</XML>",
    }));
    EXPECT_EQ(Read("K", "S", "d"), "");
    SetFlavour(Flavour::CdProgram);
    EXPECT_EQ(Read("K", "S", "d"), "v");
    EXPECT_EQ(Read("Missing", "S", "d"), "d");
}

// The keys of kExample, each with the line that holds it.
struct ExampleKey {
    const char* key;
    const char* path;
    const char* value;
    const char* line;
};
const ExampleKey kExampleKeys[] = {
    {"RecordDirectory", "", "C:\\Temp\\", "<Param Name=\"RecordDirectory\" Value=\"C:\\Temp\\\" />"},
    {"Mixer", "Soundcard", "0", "<Param Name=\"Mixer\" Value=\"0\" />"},
    {"VolumeMessage", "Messages", "1", "<Param Name=\"VolumeMessage\" Value=\"1\" />"},
    {"IsFirstRun", "Messages\\Startup", "1", "<Param Name=\"IsFirstRun\" Value=\"1\" />"},
    {"TutorialActive", "Tutorial", "1", "<Param Name=\"TutorialActive\" Value=\"1\" />"},
    {"AutoSplit", "WaveformOptions", "1", "<Param Name=\"AutoSplit\" Value=\" 1\" />"},
};

QByteArray WithRoot(QByteArray bytes, Flavour flavour) {
    if (flavour == Flavour::CdProgram) bytes.replace("XML", "Asx");
    return bytes;
}

// Lines that are no tag, put in by hand: a note, a value broken by a line break (its pieces), at
// the start, between keys and after the closing line. Readers pass over them as over comments, so
// every other key still reads; writers copy them as they stood, and what they write reads back.
TEST_F(SettingsStore, LinesThatAreNoTagAreReadPastAndCopied) {
    const QByteArray note = "remember: the mixer was changed by hand";
    QByteArray bytes = kExample;
    bytes.insert(bytes.indexOf("<Param Name=\"RecordDirectory\""), note + "\r\n");
    bytes.insert(bytes.indexOf("     <Param Name=\"VolumeMessage\""),
                 "     <Param Name=\"Comment\" Value=\"first half\r\nsecond half\" />\r\n   \" />\r\n");
    bytes.replace("</XML>\r\n", "</XML>\r\n" + note + "\r\n");
    for (const Flavour flavour : {Flavour::Main, Flavour::CdProgram}) {
        SetFlavour(flavour);
        SCOPED_TRACE(flavour == Flavour::Main ? "XML" : "Asx");
        for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
        Put(bytes);
        EXPECT_TRUE(IsWholeSettingsFile(file_));
        for (const ExampleKey& k : kExampleKeys) EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
        EXPECT_EQ(Read("Comment", "Messages", "d"), "d");
        EXPECT_EQ(List(), QStringList({"Soundcard", "Messages", "Messages\\Startup", "Messages\\Tutorial", "WaveformOptions"}));

        const Write writes[] = {
            {"/new/folder/", "NewRootKey", ""},
            {"2", "Mixer", "Soundcard"},
            {"5", "Added", "Messages"},
            {"w", "New", "Advanced\\Waveform"},
        };
        for (const Write& w : writes) {
            ASSERT_TRUE(WriteSetting(w.value, w.key, w.path, file_)) << w.key;
            EXPECT_EQ(Read(w.key, w.path), w.value) << w.key;
        }
        for (const ExampleKey& k : kExampleKeys) {
            if (QByteArray(k.key) == "Mixer") continue;
            EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
        }
        // New sections go before the closing line, and the note after it stays last.
        EXPECT_TRUE(Get().endsWith("</Advanced>\r\n</XML>\r\n" + note + "\r\n"));
        EXPECT_EQ(Get().count(note), 2);
        EXPECT_TRUE(Get().contains("first half\r\nsecond half\" />\r\n   \" />\r\n"));
        EXPECT_TRUE(IsWholeSettingsFile(file_));
        EXPECT_TRUE(DeleteSection("Soundcard", file_));
        EXPECT_EQ(Read("Mixer", "Soundcard"), "<default>");
        EXPECT_EQ(Read("NewRootKey", ""), "/new/folder/");
        EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));
    }
}

// A key line with something after its "/>" (a note typed after it, a NUL byte an editor left) is
// the key's line, as it always read: its value is read, and a write replaces it in place instead
// of adding a second line for the key.
TEST_F(SettingsStore, KeyLineWithAnythingAfterItsEndIsStillTheKeysLine) {
    struct Case {
        const char* what;
        QByteArray after;
    } const cases[] = {
        {"a note", " <- changed by hand"},
        {"a NUL byte", QByteArray("\0", 1)},
        {"blanks, a tab and a note", "  \tsee the manual"},
    };
    const char* const changed[] = {"RecordDirectory", "Mixer", "IsFirstRun"};
    for (const Flavour flavour : {Flavour::Main, Flavour::CdProgram}) {
        SetFlavour(flavour);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (flavour == Flavour::Main ? " (XML)" : " (Asx)"));
            for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
            QByteArray bytes = WithRoot(kExample, flavour);
            for (const ExampleKey& k : kExampleKeys)
                for (const char* key : changed)
                    if (QByteArray(k.key) == key) bytes.replace(QByteArray(k.line), k.line + c.after);
            Put(bytes);
            EXPECT_TRUE(IsWholeSettingsFile(file_));
            for (const ExampleKey& k : kExampleKeys) EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;

            const Write writes[] = {{"/new/", "RecordDirectory", ""}, {"7", "Mixer", "Soundcard"}, {"0", "IsFirstRun", "Messages\\Startup"}};
            for (const Write& w : writes) {
                ASSERT_TRUE(WriteSetting(w.value, w.key, w.path, file_)) << w.key;
                EXPECT_EQ(Read(w.key, w.path), w.value) << w.key;
                EXPECT_EQ(Get().count("\"" + QByteArray(w.key) + "\""), 1) << w.key << " has one line";
            }
            for (const ExampleKey& k : kExampleKeys) {
                if (QByteArray(k.key) == "RecordDirectory" || QByteArray(k.key) == "Mixer" || QByteArray(k.key) == "IsFirstRun") continue;
                EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
            }
            EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));
        }
    }
    // The last line of a file cut short is no line of it, whatever it holds.
    SetFlavour(Flavour::Main);
    Put(kHeader + "\r\n<A>\r\n<Param Name=\"K\" Value=\"a/>b");
    EXPECT_EQ(Read("K", "A"), "<default>");
}

// A section's open or close tag with anything after its ">" (a note typed after it, a NUL byte)
// opens or closes its section, as it always read: the keys inside and after it read, a write
// replaces them in place and adds no second section, a new key goes inside its own section before
// its close tag, and a delete ends at the section's own close tag, leaving the sections after it
// as they stood and none nested in another.
TEST_F(SettingsStore, SectionTagWithAnythingAfterItsEndIsStillTheTag) {
    const QByteArray afters[] = {" <- changed by hand", QByteArray("\0", 1), "\t<!-- mixer -->"};
    const char* const tags[] = {"<Soundcard>", "</Soundcard>", "<Messages>", "     <Startup>", "     </Startup>", "</Messages>"};
    const QStringList sections{"Soundcard", "Messages", "Messages\\Startup", "Messages\\Tutorial", "WaveformOptions"};
    for (const QByteArray& after : afters) {
        SCOPED_TRACE(after.toStdString());
        for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
        QByteArray bytes = kExample;
        for (const char* tag : tags) bytes.replace(QByteArray(tag) + "\r\n", QByteArray(tag) + after + "\r\n");
        Put(bytes);
        EXPECT_TRUE(IsWholeSettingsFile(file_));
        for (const ExampleKey& k : kExampleKeys) EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
        // The listing names a section by what stands between its tag's "<" and ">".
        EXPECT_EQ(List(), sections);

        const Write writes[] = {{"0", "IsFirstRun", "Messages\\Startup"}, {"2", "VolumeMessage", "Messages"},
                                {"/mine/", "RecordDirectory", ""}, {"0", "AutoSplit", "WaveformOptions"}};
        for (const Write& w : writes) {
            ASSERT_TRUE(WriteSetting(w.value, w.key, w.path, file_)) << w.key;
            EXPECT_EQ(Read(w.key, w.path), w.value) << w.key;
            EXPECT_EQ(Get().count("\"" + QByteArray(w.key) + "\""), 1) << w.key << " has one line";
        }
        EXPECT_EQ(List(), sections) << "no second section";
        EXPECT_EQ(Get().count(after), 6) << "the tags are copied as they stood";

        ASSERT_TRUE(WriteSetting("n", "Added", "Messages\\Startup", file_));
        EXPECT_EQ(Read("Added", "Messages\\Startup"), "n");
        EXPECT_TRUE(Get().contains("          <Param Name=\"IsFirstRun\" Value=\"0\" />\r\n"
                                   "     <Param Name=\"Added\" Value=\"n\" />\r\n     </Startup>" + after + "\r\n"))
            << "inside Startup, before its close tag";

        const QByteArray soundcard = "<Soundcard>" + after + "\r\n     <Param Name=\"Mixer\" Value=\"0\" />\r\n</Soundcard>" + after + "\r\n";
        const QByteArray kept = QByteArray(Get()).replace(soundcard, "");
        ASSERT_NE(kept, Get());
        EXPECT_TRUE(DeleteSection("Soundcard", file_));
        EXPECT_EQ(Get(), kept);
        EXPECT_EQ(List(), sections.mid(1));
        EXPECT_EQ(Read("Mixer", "Soundcard"), "<default>");
        EXPECT_EQ(Read("AutoSplit", "WaveformOptions"), "0");
    }
}

// A file indented with tabs (an editor's choice) reads as one indented with blanks: every section
// is found at any depth, a write replaces a key in its nested section instead of adding a second
// section, and the lines it copies keep their tabs. A file cut short is made whole with its
// sections closed by their names.
TEST_F(SettingsStore, TabsAroundLinesReadAsBlanksDo) {
    QByteArray tabbed = kExample;
    tabbed.replace("     ", "\t");
    tabbed.replace("<Messages>\r\n", "<Messages>\t\r\n");
    tabbed.replace("</Soundcard>\r\n", "\t</Soundcard>\t \r\n");
    ASSERT_TRUE(tabbed.contains("\t<Startup>\r\n\t\t<Param Name=\"IsFirstRun\" Value=\"1\" />\r\n\t</Startup>"));
    const QStringList sections{"Soundcard", "Messages", "Messages\\Startup", "Messages\\Tutorial", "WaveformOptions"};
    Put(tabbed);
    EXPECT_TRUE(IsWholeSettingsFile(file_));
    for (const ExampleKey& k : kExampleKeys) EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
    EXPECT_EQ(List(), sections);

    const Write writes[] = {{"0", "IsFirstRun", "Messages\\Startup"}, {"2", "Mixer", "Soundcard"}, {"x", "Added", "Messages\\Tutorial"}};
    for (const Write& w : writes) {
        ASSERT_TRUE(WriteSetting(w.value, w.key, w.path, file_)) << w.key;
        EXPECT_EQ(Read(w.key, w.path), w.value) << w.key;
    }
    EXPECT_EQ(List(), sections);
    const QByteArray written = Get();
    for (const char* tag : {"<Soundcard>", "<Startup>", "<Tutorial>", "\"IsFirstRun\"", "\"Mixer\""})
        EXPECT_EQ(written.count(tag), 1) << tag;
    EXPECT_TRUE(written.contains("\t<Startup>\r\n          <Param Name=\"IsFirstRun\" Value=\"0\" />\r\n\t</Startup>\r\n"));
    EXPECT_TRUE(written.contains("\t</Soundcard>\t \r\n<Messages>\t\r\n"));

    // Cut after the nested key: the repair closes Startup and Messages by their names.
    Put(tabbed.left(tabbed.indexOf("\t</Startup>")));
    ASSERT_TRUE(WriteSetting("3", "Mixer", "Soundcard", file_));
    EXPECT_TRUE(IsWholeSettingsFile(file_));
    EXPECT_EQ(List(), QStringList({"Soundcard", "Messages", "Messages\\Startup"}));
    EXPECT_EQ(Read("IsFirstRun", "Messages\\Startup"), "1");
    EXPECT_TRUE(Get().endsWith("\t\t<Param Name=\"IsFirstRun\" Value=\"1\" />\r\n     </Startup>\r\n</Messages>\r\n</XML>\r\n"));
}

// A line that begins with "<" and ends with ">" but is no "<" + section name + ">" (a note typed in
// angle brackets, the first piece of a value broken right after a ">") opens no section: the root
// keys after it still read, and a write of one replaces its line instead of adding another above.
TEST_F(SettingsStore, LineInAngleBracketsThatIsNoSectionNameOpensNoSection) {
    const QByteArray notes[] = {
        "<note: mixer changed by hand>",
        "<Param Name=\"Comment\" Value=\"left >\r\nright\" />",
        "  <see the manual!>",
        "<>",
    };
    const QStringList sections{"Soundcard", "Messages", "Messages\\Startup", "Messages\\Tutorial", "WaveformOptions"};
    for (const QByteArray& note : notes) {
        SCOPED_TRACE(note.toStdString());
        for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
        QByteArray bytes = kExample;
        bytes.insert(bytes.indexOf("<Param Name=\"RecordDirectory\""), note + "\r\n");
        bytes.insert(bytes.indexOf("     <Param Name=\"VolumeMessage\""), note + "\r\n");
        Put(bytes);
        EXPECT_TRUE(IsWholeSettingsFile(file_));
        for (const ExampleKey& k : kExampleKeys) EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
        EXPECT_EQ(List(), sections);

        ASSERT_TRUE(WriteSetting("/mine/", "RecordDirectory", "", file_));
        ASSERT_TRUE(WriteSetting("2", "VolumeMessage", "Messages", file_));
        EXPECT_EQ(Read("RecordDirectory", ""), "/mine/");
        EXPECT_EQ(Read("VolumeMessage", "Messages"), "2");
        EXPECT_EQ(Get().count("\"RecordDirectory\""), 1);
        EXPECT_EQ(Get().count("\"VolumeMessage\""), 1);
        EXPECT_EQ(Get().count(note), 2) << "copied as it stood";
        EXPECT_EQ(List(), sections);
    }
}

// A section whose name XML allows ("_", "-" or "." in it, or attributes after it) opens as any
// other, so a block of it put above the root's own key holds its key to itself: the root's key
// reads, and the block is listed and read under its name. A write of the root's key leaves the
// block's line as it stood: as for any key line after a section, the writer puts the new line
// above the first section, where every read finds it first.
TEST_F(SettingsStore, SectionNamedAsXmlAllowsHoldsItsOwnKeys) {
    struct Case {
        const char* open;
        const char* close;
        const char* path;
    } const cases[] = {
        {"<Old_Settings>", "</Old_Settings>", "Old_Settings"},
        {"<My-Section>", "</My-Section>", "My-Section"},
        {"<v1.2>", "</v1.2>", "v1.2"},
        {"<Extra kind=\"x\">", "</Extra>", "Extra kind=\"x\""},
        {"<Extra kind='x'  size = \"2\">", "</Extra>", "Extra kind='x'  size = \"2\""},
    };
    const QByteArray root = "<Param Name=\"RecordDirectory\" Value=\"C:\\Temp\\\" />";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
        QByteArray bytes = kExample;
        bytes.insert(bytes.indexOf(root), Lines({c.open, "     <Param Name=\"RecordDirectory\" Value=\"/old/\" />", c.close}));
        Put(bytes);
        const QStringList sections{c.path, "Soundcard", "Messages", "Messages\\Startup", "Messages\\Tutorial", "WaveformOptions"};
        EXPECT_EQ(List(), sections);
        EXPECT_EQ(Read("RecordDirectory", ""), "C:\\Temp\\");
        EXPECT_EQ(Read("RecordDirectory", c.path), "/old/");

        ASSERT_TRUE(WriteSetting("/mine/", "RecordDirectory", "", file_));
        EXPECT_EQ(Get(), QByteArray(bytes).insert(bytes.indexOf(c.open),
                                                  "<Param Name=\"RecordDirectory\" Value=\"/mine/\" />\r\n"));
        EXPECT_EQ(Read("RecordDirectory", ""), "/mine/");
        EXPECT_EQ(Read("RecordDirectory", c.path), "/old/");
        EXPECT_EQ(List(), sections);
    }
}

// A settings file cut at any byte (a kill, a full disc, a copy broken off): reads leave it as it
// is and give every key it still holds whole, the default for the others, never ""; the first
// write puts it aside, makes it again with those keys, and works, as do the writes after it.
TEST_F(SettingsStore, FileCutAtEveryByteReadsWhatItHoldsAndSavesAgain) {
    for (const Flavour flavour : {Flavour::Main, Flavour::CdProgram}) {
        SetFlavour(flavour);
        const QByteArray full = WithRoot(kExample, flavour);
        for (qsizetype cut = 0; cut <= full.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << (flavour == Flavour::Main ? "XML" : "Asx") << " cut at " << cut);
            for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
            const QByteArray bytes = full.left(cut);
            Put(bytes);
            const bool whole = cut >= full.size() - 2;  // at most the last line break missing
            EXPECT_EQ(IsWholeSettingsFile(file_), whole);
            for (const ExampleKey& k : kExampleKeys) {
                const bool held = bytes.contains(k.line);
                EXPECT_EQ(Read(k.key, k.path, "d"), held ? QString(k.value) : QString("d")) << k.key;
            }
            EXPECT_EQ(Get(), bytes);
            EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));

            ASSERT_TRUE(WriteSetting("7", "Mixer", "Soundcard", file_));
            ASSERT_TRUE(WriteSetting("w", "New", "Advanced\\Waveform", file_));
            EXPECT_EQ(Read("Mixer", "Soundcard"), "7");
            EXPECT_EQ(Read("New", "Advanced\\Waveform"), "w");
            for (const ExampleKey& k : kExampleKeys) {
                if (QByteArray(k.key) == "Mixer" || !bytes.contains(k.line)) continue;
                EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
            }
            EXPECT_TRUE(IsWholeSettingsFile(file_));
            EXPECT_EQ(Get(file_ + ".damaged"), whole ? QByteArray("<missing>") : bytes);
            EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
        }
    }
}

// The file made again keeps the lines it held as they stood, closes what was left open, innermost
// first, and ends with the closing line of its own root element.
TEST_F(SettingsStore, RepairKeepsCompleteLinesAndClosesOpenSections) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QByteArray repaired;
    } const cases[] = {
        {"cut inside a nested key line",
         "<Asx Version=\"Cobaltmere\">\r\n<Param Name=\"R\" Value=\"r\" />\r\n<A>\r\n     <B>\r\n          "
         "<Param Name=\"K\" Value=\"k\" />\r\n          <Param Name=\"L\" Val",
         Lines({"<Asx Version=\"Cobaltmere\">", "<Param Name=\"R\" Value=\"r\" />", "<A>", "     <B>",
                "          <Param Name=\"K\" Value=\"k\" />", "     </B>", "</A>", "</Asx>"})},
        {"cut inside a close tag", Lines({"<XML Version=\"Cobaltmere\">", "<A>", "</A>", "<C>"}) + "</C",
         Lines({"<XML Version=\"Cobaltmere\">", "<A>", "</A>", "<C>", "</C>", "</XML>"})},
        {"a key line whole but for its line break", kHeader + "\r\n<S>\r\n<Param Name=\"K\" Value=\"v\" />",
         Lines({"<XML Version=\"Cobaltmere\">", "<S>", "<Param Name=\"K\" Value=\"v\" />", "</S>", "</XML>"})},
        {"a root closed in the middle, keys after it",
         Lines({"<XML Version=\"Cobaltmere\">", "</XML>", "<Param Name=\"K\" Value=\"v\" />"}),
         Lines({"<XML Version=\"Cobaltmere\">", "<Param Name=\"K\" Value=\"v\" />", "</XML>"})},
        {"a header cut short", "<XML Versi", Lines({"<XML Version=\"Cobaltmere\">", "</XML>"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
        Put(c.bytes);
        EXPECT_TRUE(RepairSettingsFile(file_));
        EXPECT_EQ(Get(), c.repaired);
        EXPECT_EQ(Get(file_ + ".damaged"), c.bytes);
        // Whole now: a second repair changes nothing and keeps no second copy.
        EXPECT_TRUE(RepairSettingsFile(file_));
        EXPECT_EQ(Get(), c.repaired);
        EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged.2"));
    }
    EXPECT_FALSE(RepairSettingsFile(home_.File("missing.xml")));
    EXPECT_FALSE(QFileInfo::exists(home_.File("missing.xml")));
}

// Each damaged copy keeps a name of its own: a second damage never replaces the first copy.
TEST_F(SettingsStore, DamagedCopiesNeverReplaceEachOther) {
    const QByteArray first = kHeader + "\r\n<A>\r\n<Param Name=\"K\" Value=\"1\" />\r\n";
    const QByteArray second = kHeader + "\r\n<B>\r\n";
    Put(first);
    ASSERT_TRUE(WriteSetting("x", "K", "A", file_));
    Put(second);
    ASSERT_TRUE(WriteSetting("y", "K", "B", file_));
    Put("garbage");
    ASSERT_TRUE(PutAside(file_));
    EXPECT_FALSE(QFileInfo::exists(file_));
    EXPECT_EQ(Get(file_ + ".damaged"), first);
    EXPECT_EQ(Get(file_ + ".damaged.2"), second);
    EXPECT_EQ(Get(file_ + ".damaged.3"), "garbage");
}

// A repair that cannot write its copy leaves the damaged file as it was and no copy of it beside;
// once the copy can be written, the write works and one damaged copy is kept.
TEST_F(SettingsStore, RepairThatCannotWriteLeavesNoCopyBehind) {
    const QByteArray cut = kHeader + "\r\n<A>\r\n<Param Name=\"K\" Value=\"1\" />\r\n";
    Put(cut);
    ASSERT_TRUE(QDir().mkpath(file_ + ".tmp"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(WriteSetting("x", "K", "A", file_));
    EXPECT_EQ(Get(), cut);
    EXPECT_EQ(QDir(home_.Path()).entryList({"test.xml.damaged*"}), QStringList());
    ASSERT_TRUE(QDir().rmdir(file_ + ".tmp"));
    EXPECT_TRUE(WriteSetting("x", "K", "A", file_));
    EXPECT_EQ(QDir(home_.Path()).entryList({"test.xml.damaged*"}), QStringList({"test.xml.damaged"}));
    EXPECT_EQ(Get(file_ + ".damaged"), cut);
    EXPECT_EQ(Read("K", "A"), "x");
}

// A byte-order mark in front of the root element belongs to no line: the file is whole.
TEST_F(SettingsStore, ByteOrderMarkIsReadPast) {
    const QByteArray bytes = "\xEF\xBB\xBF" + kExample;
    Put(bytes);
    EXPECT_TRUE(IsSettingsFile(file_));
    EXPECT_TRUE(IsWholeSettingsFile(file_));
    EXPECT_EQ(Read("Mixer", "Soundcard"), "0");
    EXPECT_EQ(Read("RecordDirectory", ""), "C:\\Temp\\");
    EXPECT_EQ(List(), QStringList({"Soundcard", "Messages", "Messages\\Startup", "Messages\\Tutorial", "WaveformOptions"}));
    ASSERT_TRUE(WriteSetting("3", "Mixer", "Soundcard", file_));
    EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));
    QByteArray expected = bytes;
    expected.replace("\"Mixer\" Value=\"0\"", "\"Mixer\" Value=\"3\"");
    EXPECT_EQ(Get(), expected);
}

// Blank lines and a declaration an editor put before the root element belong to no section, as a
// byte-order mark does not: the file is a whole settings file, every key reads, and a write keeps
// them as they stood instead of setting the file aside.
TEST_F(SettingsStore, BlankLinesAndADeclarationBeforeTheRootElementAreReadPast) {
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char* what;
        QByteArray before;
    } const cases[] = {
        {"a blank first line", "\r\n"},
        {"blanks and tabs", "  \t \r\n\r\n"},
        {"a declaration", declaration + "\r\n"},
        {"a mark, a declaration and blank lines, each ended by LF", "\xEF\xBB\xBF" + declaration + "\n\n"},
        {"a blank line, then a declaration", "\r\n" + declaration + "\r\n"},
    };
    for (const Flavour flavour : {Flavour::Main, Flavour::CdProgram}) {
        SetFlavour(flavour);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
            const QByteArray bytes = c.before + kExample;
            Put(bytes);
            EXPECT_TRUE(IsSettingsFile(file_));
            EXPECT_TRUE(IsWholeSettingsFile(file_));
            for (const ExampleKey& k : kExampleKeys) EXPECT_EQ(Read(k.key, k.path, "d"), k.value) << k.key;
            EXPECT_EQ(List(), QStringList({"Soundcard", "Messages", "Messages\\Startup", "Messages\\Tutorial", "WaveformOptions"}));
            EXPECT_EQ(Get(), bytes);

            ASSERT_TRUE(WriteSetting("3", "Mixer", "Soundcard", file_));
            ASSERT_TRUE(WriteSetting("/new/", "NewRootKey", "", file_));
            EXPECT_EQ(Read("Mixer", "Soundcard"), "3");
            EXPECT_EQ(Read("NewRootKey", ""), "/new/");
            EXPECT_EQ(Read("RecordDirectory", ""), "C:\\Temp\\");
            // Copied as they stood, each line ended by CR LF as every line a writer copies.
            const QByteArray copied = QByteArray(c.before).replace("\r\n", "\n").replace("\n", "\r\n");
            EXPECT_TRUE(Get().startsWith(copied + kHeader + "\r\n"));
            EXPECT_TRUE(DeleteSection("Soundcard", file_));
            EXPECT_EQ(Read("Mixer", "Soundcard"), "<default>");
            EXPECT_TRUE(IsWholeSettingsFile(file_));
            EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));
        }
    }
}

// Lines a hand or another tool put in a file: comments before and between the sections, a byte
// that is no text in a value. Every section and key around them is still read.
TEST_F(SettingsStore, CommentsAndBytesThatAreNoTextAreReadPast) {
    QByteArray bytes = kHeader + "\r\n<!-- made by hand -->\r\n<?xml-stylesheet href=\"a/b\"?>\r\n"
                                 "<Param Name=\"Tracks\" Value=\"3\" />\r\n";
    for (int n = 1; n <= 12; ++n) bytes += "<!-- comment " + QByteArray::number(n) + " -->\r\n";
    for (int n = 1; n <= 3; ++n) {
        const QByteArray name = n == 2 ? QByteArray("Bad \xff\xfe name") : "Name " + QByteArray::number(n);
        bytes += "<Track" + QByteArray::number(n) + ">\r\n<!-- <Param Name=\"Name\" Value=\"not this\" /> -->\r\n"
                 "     <Param Name=\"Name\" Value=\"" + name + "\" />\r\n</Track" + QByteArray::number(n) + ">\r\n";
    }
    bytes += "</XML>\r\n";
    Put(bytes);
    EXPECT_EQ(Read("Tracks", ""), "3");
    EXPECT_EQ(List(), QStringList({"Track1", "Track2", "Track3"}));
    EXPECT_EQ(Read("Name", "Track1"), "Name 1");
    EXPECT_EQ(Read("Name", "Track2"), QString::fromUtf8("Bad \xff\xfe name"));
    EXPECT_EQ(Read("Name", "Track3"), "Name 3");
    // A write copies the comments and the bytes as they stood.
    ASSERT_TRUE(WriteSetting("N", "Name", "Track3", file_));
    QByteArray expected = bytes;
    expected.replace("Value=\"Name 3\"", "Value=\"N\"");
    EXPECT_EQ(Get(), expected);
}

// Nested sections with long names: the listing stays in proportion to the file, where full paths
// would repeat every long name once per section inside it.
TEST_F(SettingsStore, ListingOfDeepLongSectionsStaysInProportionToTheFile) {
    QByteArray bytes = kHeader + "\r\n";
    for (int level = 1; level <= 9; ++level) bytes += "<" + QByteArray(4000, char('a' + level)) + ">\r\n";
    for (int n = 0; n < 8000; ++n) bytes += "<s>\r\n</s>\r\n";
    Put(bytes);
    const QStringList list = List();
    qint64 characters = 0;
    for (const QString& item : list) characters += item.size();
    EXPECT_LE(characters, 4 * bytes.size() + 4096);
    ASSERT_GE(list.size(), 10);
    EXPECT_EQ(list.at(9).size(), 9 * 4001 + 1);
    EXPECT_TRUE(list.at(9).endsWith("\\s"));
}

// Reads of a file that did not change parse it once; a change made by anyone else is seen,
// also one that keeps the size and lands in the same tick of the file clock: on a file system
// that times each change after a look anew, and on one whose times move once per tick.
TEST_F(SettingsStore, UnchangedFileIsReadOnceAndEveryChangeIsSeen) {
    for (const bool probe : {true, false}) {
        SCOPED_TRACE(probe ? "times probed" : "times taken as coarse");
        detail::ProbeFineTimes(probe);
        Put(kExample);
        ::usleep(30000);  // the file's time lies in a past tick
        EXPECT_EQ(Read("Mixer", "Soundcard"), "0");
        const int opens = FileOpenCount();
        for (int i = 0; i < 50; ++i)
            for (const ExampleKey& k : kExampleKeys) ASSERT_EQ(Read(k.key, k.path, "d"), k.value);
        EXPECT_EQ(FileOpenCount(), opens);

        // Changed in place, same size, right after a read: every later read sees the change.
        for (int i = 0; i < 200; ++i) {
            const QByteArray value = QByteArray::number(i % 10);
            QByteArray changed = kExample;
            changed.replace("\"Mixer\" Value=\"0\"", "\"Mixer\" Value=\"" + value + "\"");
            QFile f(file_);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(changed), changed.size());
            f.close();
            ASSERT_EQ(Read("Mixer", "Soundcard"), QString(value)) << i;
            // A write of this process right after: made from what the file holds now.
            ASSERT_TRUE(WriteSetting("x", "Other", "Soundcard", file_));
            ASSERT_EQ(Read("Mixer", "Soundcard"), QString(value)) << i;
        }
        // Replaced by another file of the same size.
        Put(kExample);
        QByteArray other = kExample;
        other.replace("\"Mixer\" Value=\"0\"", "\"Mixer\" Value=\"5\"");
        EXPECT_EQ(Read("Mixer", "Soundcard"), "0");
        Put(home_.File("other.xml"), other);
        // ... even with the very same time: only the file's identity tells it.
        struct stat current {};
        ASSERT_EQ(::stat(QFile::encodeName(file_).constData(), &current), 0);
        const timespec times[2] = {current.st_atim, current.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(home_.File("other.xml")).constData(), times, 0), 0);
        ASSERT_EQ(::rename(QFile::encodeName(home_.File("other.xml")).constData(), QFile::encodeName(file_).constData()), 0);
        EXPECT_EQ(Read("Mixer", "Soundcard"), "5");
    }
    detail::ProbeFineTimes(true);
}

// A file rewritten in place with its old time set back on it (as cp -p, touch -r and rsync -t
// leave it): the same file and the same time, only the size tells the change.
TEST_F(SettingsStore, RewriteInPlaceWithTheOldTimeIsSeenByItsSize) {
    for (const bool probe : {true, false}) {
        SCOPED_TRACE(probe ? "times probed" : "times taken as coarse");
        detail::ProbeFineTimes(probe);
        Put(kExample);
        ::usleep(30000);  // the file's time lies in a past tick
        EXPECT_EQ(Read("Mixer", "Soundcard"), "0");
        const QByteArray path = QFile::encodeName(file_);
        struct stat before {};
        ASSERT_EQ(::stat(path.constData(), &before), 0);

        QByteArray longer = kExample;
        longer.replace("\"Mixer\" Value=\"0\"", "\"Mixer\" Value=\"12345\"");
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(f.write(longer), longer.size());
        f.close();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

        EXPECT_EQ(Read("Mixer", "Soundcard"), "12345");
    }
    detail::ProbeFineTimes(true);
}

// On a file system whose times move once per tick, a change in the tick of the last look keeps
// the file's time and size: a file timed in or after the look's tick is read again, not trusted.
TEST_F(SettingsStore, ChangeThatKeepsTheTimeOfTheLastLookIsSeenWhereTimesAreCoarse) {
    detail::ProbeFineTimes(false);
    const QByteArray path = QFile::encodeName(file_);
    struct stat now {};
    Put(kExample);
    ASSERT_EQ(::stat(path.constData(), &now), 0);
    // The time a change within the look's tick would be given: not before the look.
    timespec tick = now.st_mtim;
    tick.tv_sec += 5;
    const timespec times[2] = {tick, tick};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    EXPECT_EQ(Read("Mixer", "Soundcard"), "0");
    for (const char* value : {"7", "8"}) {
        SCOPED_TRACE(value);
        QByteArray changed = kExample;
        changed.replace("\"Mixer\" Value=\"0\"", QByteArray("\"Mixer\" Value=\"") + value + "\"");
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(changed), changed.size());
        f.close();
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        EXPECT_EQ(Read("Mixer", "Soundcard"), value);
    }
    detail::ProbeFineTimes(true);
}

// A list whose modification time lies ahead of the clock (copied with its times from a machine
// whose clock runs ahead) is parsed once for many reads, where file times are coarse as where they
// are fine, instead of once per read; a change of it is still seen, also one that keeps its size
// and sets the same time again.
TEST_F(SettingsStore, ListTimedAheadOfTheClockIsParsedOnceAndItsChangesAreSeen) {
    const QByteArray bytes = ListOf198Tracks(10000);
    const QByteArray path = QFile::encodeName(file_);
    for (const bool probe : {false, true}) {
        SCOPED_TRACE(probe ? "times probed" : "times taken as coarse");
        detail::ProbeFineTimes(probe);
        Put(bytes);
        struct stat now {};
        ASSERT_EQ(::stat(path.constData(), &now), 0);
        timespec ahead = now.st_mtim;
        ahead.tv_sec += 24 * 3600;
        const timespec times[2] = {ahead, ahead};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        ::usleep(30000);  // the file's last change lies in a past tick

        const int opens = FileOpenCount();
        EXPECT_EQ(Read("Tracks", ""), "198");
        for (int n = 1; n <= 198; ++n) {
            ASSERT_EQ(Read("Name", "Track" + QString::number(n)), "Track " + QString::number(n));
            ASSERT_EQ(Read("Filename", "Track" + QString::number(n)), "/music/" + QString::number(n) + ".wav");
        }
        EXPECT_EQ(FileOpenCount(), opens + 1);

        // Rewritten in place with the same size, and the same time set on it again.
        QByteArray changed = bytes;
        changed.replace("Value=\"Track 7\" />", "Value=\"Track Z\" />");
        ASSERT_EQ(changed.size(), bytes.size());
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(changed), changed.size());
        f.close();
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        EXPECT_EQ(Read("Name", "Track7"), "Track Z");
    }
    detail::ProbeFineTimes(true);
}

// Which stamps cannot tell a later change: a time in the tick of the look or after it, and a
// time in whole seconds within two seconds of the look.
TEST(SettingsStoreTimes, StampsThatMayMissAChange) {
    constexpr qint64 s = 1000000000;
    struct Case {
        qint64 mtime;
        qint64 look;
        bool mayMiss;
    } const cases[] = {
        {100 * s + 4000000, 100 * s + 4000000, true},   // changed in the tick of the look
        {100 * s + 8000000, 100 * s + 4000000, true},   // a fine time after the look's tick
        {100 * s + 3999999, 100 * s + 4000000, false},  // a tick before
        {100 * s, 101 * s + 999999999, true},           // whole seconds, within two
        {100 * s, 102 * s, false},
        {100 * s, 100 * s + 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::MayChangeUnseen(c.mtime, c.look), c.mayMiss) << c.mtime << " " << c.look;
}

// A write whose key already stands as it would be written leaves the file untouched; any other
// write rewrites it exactly as before.
TEST_F(SettingsStore, WriteOfTheValueAlreadyStoredLeavesTheFileUntouched) {
    Put(kExample);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file_).constData(), &before), 0);
    ::usleep(30000);
    EXPECT_TRUE(WriteSetting("0", "Mixer", "Soundcard", file_));
    EXPECT_TRUE(WriteSetting("1", "IsFirstRun", "Messages\\Startup", file_));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file_).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Get(), kExample);

    struct Case {
        const char* what;
        const char* value;
        const char* key;
        const char* path;
        const char* line;  // the line the file holds for the key afterwards
    } const cases[] = {
        // Stored with too few blanks in front: rewritten with five per level.
        {"indented anew", "1", "TutorialActive", "Messages\\Tutorial", "          <Param Name=\"TutorialActive\" Value=\"1\" />"},
        {"another value", "2", "Mixer", "Soundcard", "     <Param Name=\"Mixer\" Value=\"2\" />"},
        {"the key's name in another case", "2", "MIXER", "Soundcard", "     <Param Name=\"MIXER\" Value=\"2\" />"},
        // A root key inserted above the first section stands without blanks; rewritten, it gets five.
        {"a root key", "C:\\Temp\\", "RecordDirectory", "", "     <Param Name=\"RecordDirectory\" Value=\"C:\\Temp\\\" />"},
        {"a value read back the same, stored otherwise", "1", "AutoSplit", "WaveformOptions", "     <Param Name=\"AutoSplit\" Value=\"1\" />"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(WriteSetting(c.value, c.key, c.path, file_));
        EXPECT_TRUE(Get().contains(QByteArray(c.line) + "\r\n"));
    }
    // A file with a byte that is no text on the key's line is rewritten too.
    Put(Lines({"<XML Version=\"Cobaltmere\">", "<S>", "     <Param Name=\"K\" Value=\"\xff\" />", "</S>", "</XML>"}));
    EXPECT_TRUE(WriteSetting(QString(QChar(0xFFFD)), "K", "S", file_));
    EXPECT_EQ(Get(), Lines({"<XML Version=\"Cobaltmere\">", "<S>", "     <Param Name=\"K\" Value=\"\xef\xbf\xbd\" />", "</S>", "</XML>"}));
}

// A copy left behind by a write that was stopped is removed at start, under any of the names a
// write makes its copy under; nothing else is. A copy begins with the lines before the header and
// the header, so a kill leaves a file that begins so, however short; any other regular file at
// such a name is someone's own (notes kept beside a list in a folder the user chose).
TEST_F(SettingsStore, LeftoverCopyIsRemoved) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool leftover;
    } const cases[] = {
        {"a copy cut inside its second line", kHeader + "\r\n<Param Name=\"Rec", true},
        {"a copy cut inside its header", "<XML Vers", true},
        {"a copy cut after its first byte", "<", true},
        {"an empty copy", "", true},
        {"a copy of the CD program's list", "<Asx Version=\"Cobaltmere\">\r\n<Track1>\r\n", true},
        {"a copy cut inside the byte-order mark", "\xEF\xBB", true},
        {"a copy with a byte-order mark, a blank line and a declaration",
         "\xEF\xBB\xBF\r\n<?xml version=\"1.0\"?>\r\n" + kHeader + "\r\n</XML>\r\n", true},
        {"a copy cut inside its declaration", "<?xml vers", true},
        {"a copy cut inside its blank lines", "\r\n  ", true},
        {"someone's notes", "notes of mine", false},
        {"notes after blank lines", "\r\n\r\nnotes of mine\r\n", false},
        {"a single other byte", "x", false},
        {"a root in other letters", "<xml>notes</xml>\n", false},
        {"a tag that begins as the root's", "<Xmas list>\r\n", false},
        {"notes after a declaration", "<?xml version=\"1.0\"?>\nnotes of mine\n", false},
        {"a script whose declaration runs over lines", "<?php\necho 'XML';\n?>\n", false},
    };
    for (const Case& c : cases) {
        for (const int n : {1, 2, detail::kCopyNames}) {
            SCOPED_TRACE(testing::Message() << c.what << " at copy name " << n);
            const QString copy = detail::CopyName(file_, n);
            Put(kExample);
            Put(copy, c.bytes);
            RemoveLeftoverCopy(file_);
            EXPECT_EQ(Get(copy), c.leftover ? QByteArray("<missing>") : c.bytes);
            EXPECT_EQ(Get(), kExample);
            QFile::remove(copy);
        }
    }
    ASSERT_TRUE(QDir().mkpath(home_.File("folder.xml.tmp")));
    RemoveLeftoverCopy(home_.File("folder.xml"));
    RemoveLeftoverCopy(home_.File("missing.xml"));
    EXPECT_TRUE(QFileInfo(home_.File("folder.xml.tmp")).isDir());
    EXPECT_EQ(QDir(home_.Path()).entryList({"missing.xml*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// Runs `op` on a thread of its own and waits for it with a generous deadline. An op still running
// then is stuck (a FIFO opened for writing waits for a reader): the FIFO at `fifo` is opened for
// reading so that it goes on and the test goes on, and the answer is false.
bool EndsWithoutWaiting(const std::function<void()>& op, const QString& fifo) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        op();
        done = true;
    });
    for (int waited = 0; waited < 2000 && !done; ++waited) ::usleep(10000);
    const bool ended = done;
    int reader = -1;
    if (!ended) reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    worker.join();
    if (reader >= 0) ::close(reader);
    return ended;
}

// Whatever stands at the copy's name is not this write's: a write removes what holds no one's data
// (a copy a kill left, a link itself, never its target, a FIFO) and makes its copy where nothing
// stands, so a file outside the store is never written and a FIFO never holds a write up; a
// folder makes the write fail at once. Someone's own file there stays byte for byte, and the write
// goes through a copy name of its own beside it, where nothing is left afterwards. Start removes all but a
// folder and someone's file, without opening a FIFO.
TEST_F(SettingsStore, WhatStandsAtTheCopysNameIsNeverWrittenThroughAndOnlyLeftoversGo) {
    const QString copy = file_ + ".tmp";
    const QString outside = home_.File("elsewhere/precious.txt");
    ASSERT_TRUE(QDir().mkpath(home_.File("elsewhere")));
    const QByteArray cut = kHeader + "\r\n<A>\r\n<Param Name=\"K\" Value=\"1\" />\r\n";
    enum class Stands { LinkToFile, LinkToNowhere, LinkToFolder, Fifo, Folder, StaleCopy, EmptyCopy, UsersFile };
    const QByteArray mine = "notes of mine\n";
    struct Case {
        const char* what;
        Stands stands;
    } const cases[] = {
        {"a link to a file outside", Stands::LinkToFile},
        {"a link to a missing file outside", Stands::LinkToNowhere},
        {"a link to a folder", Stands::LinkToFolder},
        {"a FIFO", Stands::Fifo},
        {"a folder", Stands::Folder},
        {"a copy a kill cut short", Stands::StaleCopy},
        {"an empty copy", Stands::EmptyCopy},
        {"someone's file", Stands::UsersFile},
    };
    // Each operation that writes a file through the copy, from the file it starts with; true when
    // it reports success.
    struct Op {
        const char* what;
        QByteArray before;  // "<missing>": no file
        std::function<bool(const QString&)> run;
        QByteArray after;  // the file when the operation works
    };
    const QByteArray written = Lines({"<XML Version=\"Cobaltmere\">", "<A>", "<Param Name=\"K\" Value=\"1\" />",
                                      "<Param Name=\"New\" Value=\"v\" />", "</A>", "</XML>"});
    const Op ops[] = {
        {"a write", kExample, [](const QString& f) { return WriteSetting("7", "Mixer", "Soundcard", f); },
         QByteArray(kExample).replace("\"Mixer\" Value=\"0\"", "\"Mixer\" Value=\"7\"")},
        {"a write that repairs first", cut, [](const QString& f) { return WriteSetting("v", "New", "A", f); }, written},
        {"a repair", cut, [](const QString& f) { return RepairSettingsFile(f); }, cut + "</A>\r\n</XML>\r\n"},
        {"a delete", kExample, [](const QString& f) { return DeleteSection("WaveformOptions", f); },
         QByteArray(kExample).replace("<WaveformOptions>\r\n     <Param Name=\"AutoSplit\" Value=\" 1\" />\r\n</WaveformOptions>\r\n", "")},
        {"a new file", kExample, [](const QString& f) { return CreateSettingsFile(f); },
         Lines({"<XML Version=\"Cobaltmere\">", "</XML>"})},
        {"a read that creates the file", "<missing>", [](const QString& f) { return ReadSetting("K", "S", f, "d") == "d"; },
         Lines({"<XML Version=\"Cobaltmere\">", "</XML>"})},
        {"start", kExample, [](const QString& f) { RemoveLeftoverCopy(f); return true; }, kExample},
    };
    const QByteArray copyName = QFile::encodeName(copy);
    for (const Case& c : cases) {
        for (const Op& op : ops) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << op.what);
            for (const QString& old : QDir(home_.Path()).entryList({"test.xml*"}, QDir::AllEntries | QDir::System | QDir::Hidden)) {
                const QString path = home_.File(old);
                if (!QFile::remove(path)) QDir(path).removeRecursively();
            }
            QFile::remove(outside);
            QDir(home_.File("elsewhere/folder")).removeRecursively();
            if (op.before != "<missing>") Put(op.before);
            switch (c.stands) {
                case Stands::LinkToFile:
                    Put(outside, "precious");
                    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), copyName.constData()), 0);
                    break;
                case Stands::LinkToNowhere:
                    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), copyName.constData()), 0);
                    break;
                case Stands::LinkToFolder:
                    ASSERT_TRUE(QDir().mkpath(home_.File("elsewhere/folder")));
                    ASSERT_EQ(::symlink(QFile::encodeName(home_.File("elsewhere/folder")).constData(), copyName.constData()), 0);
                    break;
                case Stands::Fifo: ASSERT_EQ(::mkfifo(copyName.constData(), 0600), 0); break;
                case Stands::Folder: ASSERT_TRUE(QDir().mkpath(copy)); break;
                case Stands::StaleCopy: Put(copy, kHeader + "\r\n<Param Name=\"Mix"); break;
                case Stands::EmptyCopy: Put(copy, ""); break;
                case Stands::UsersFile: Put(copy, mine); break;
            }

            bool worked = false;
            ASSERT_TRUE(EndsWithoutWaiting([&] { worked = op.run(file_); }, copy)) << "waited for a reader";
            const bool folder = c.stands == Stands::Folder;
            EXPECT_EQ(worked, !folder || QByteArray(op.what) == "start");
            EXPECT_EQ(Get(), folder ? op.before : op.after);
            struct stat info {};
            if (op.before != "<missing>" || !folder) {
                const bool present = ::lstat(QFile::encodeName(file_).constData(), &info) == 0;
                EXPECT_TRUE(present && S_ISREG(info.st_mode)) << "the file is a file of its own";
            }
            // Nothing stands at the copy's name but a folder or someone's file as it was, no other
            // copy name holds anything, and nothing outside was written.
            const bool users = c.stands == Stands::UsersFile;
            const bool standing = ::lstat(copyName.constData(), &info) == 0;
            EXPECT_EQ(standing, folder || users);
            if (folder) {
                EXPECT_TRUE(S_ISDIR(info.st_mode));
            }
            if (users && standing && S_ISREG(info.st_mode)) {
                EXPECT_EQ(Get(copy), mine);
            }
            EXPECT_EQ(QDir(home_.Path()).entryList({"test.xml.tmp.*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
                      QStringList());
            EXPECT_EQ(Get(outside), c.stands == Stands::LinkToFile ? QByteArray("precious") : QByteArray("<missing>"));
            EXPECT_EQ(QDir(home_.File("elsewhere/folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            EXPECT_EQ(QDir(home_.Path()).entryList({"test.xml.damaged*"}).isEmpty(), op.before != cut || folder);
        }
    }
}

// Someone's file at the copy's name stays byte for byte also when a write fails: the failed write
// removes the copy it made under a name of its own, and nothing else.
TEST_F(SettingsStore, AFailedWriteRemovesOnlyItsOwnCopy) {
    const QString copy = file_ + ".tmp";
    const QByteArray mine = "notes of mine\n";
    QByteArray big = kHeader + "\r\n";
    for (int i = 0; i < 400; ++i)
        big += "<Section" + QByteArray::number(i) + ">\r\n     <Param Name=\"Key\" Value=\"" + QByteArray(100, 'a') +
               "\" />\r\n</Section" + QByteArray::number(i) + ">\r\n";
    big += "</XML>\r\n";
    struct Case {
        const char* what;
        QByteArray before;
        std::function<bool(const QString&)> run;
    } const cases[] = {
        {"a key line that cannot be cut", Lines({"<XML Version=\"Cobaltmere\">", "<S>", "<Param Name=K />", "</S>", "</XML>"}),
         [](const QString& f) { return WriteSetting("x", "Key", "S", f); }},
        {"a value that would make the file too large", kExample,
         [](const QString& f) { return WriteSetting(QString(300 << 10, QLatin1Char('x')), "Long", "Soundcard", f); }},
        {"a copy cut short by a full disk", big,
         [](const QString& f) {
             FileSizeLimit limit(16 * 1024);
             return limit.Set() && WriteSetting("new", "Key", "Section398", f);
         }},
        {"a delete of an unclosed section", Lines({"<XML Version=\"Cobaltmere\">", "<A>", "<Param Name=\"K\" Value=\"v\" />", "</XML>"}),
         [](const QString& f) { return DeleteSection("A", f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.before);
        Put(copy, mine);
        EXPECT_FALSE(c.run(file_));
        EXPECT_EQ(Get(), c.before);
        EXPECT_EQ(Get(copy), mine);
        EXPECT_EQ(QDir(home_.Path()).entryList({"test.xml.*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
                  QStringList({"test.xml.tmp"}));
    }
}

// With someone's files at every copy name a write has, the write fails and changes nothing; once
// one name is free again, the write goes through it and leaves it free.
TEST_F(SettingsStore, AWriteWithEveryCopyNameTakenFailsAndChangesNothing) {
    Put(kExample);
    QStringList names;
    for (int n = 1; n <= detail::kCopyNames; ++n) {
        Put(detail::CopyName(file_, n), "notes " + QByteArray::number(n));
        names.append(QFileInfo(detail::CopyName(file_, n)).fileName());
    }
    names.sort();
    const QStringList entries = QDir(home_.Path()).entryList({"test.xml.*"}, QDir::AllEntries | QDir::Hidden);
    ASSERT_EQ(entries, names);
    EXPECT_FALSE(WriteSetting("7", "Mixer", "Soundcard", file_));
    EXPECT_FALSE(DeleteSection("Soundcard", file_));
    EXPECT_FALSE(CreateSettingsFile(file_));
    EXPECT_EQ(Get(), kExample);
    for (int n = 1; n <= detail::kCopyNames; ++n)
        EXPECT_EQ(Get(detail::CopyName(file_, n)), "notes " + QByteArray::number(n)) << n;

    ASSERT_TRUE(QFile::remove(detail::CopyName(file_, detail::kCopyNames)));
    EXPECT_TRUE(WriteSetting("7", "Mixer", "Soundcard", file_));
    EXPECT_EQ(Read("Mixer", "Soundcard"), "7");
    names.removeOne(QFileInfo(detail::CopyName(file_, detail::kCopyNames)).fileName());
    EXPECT_EQ(QDir(home_.Path()).entryList({"test.xml.*"}, QDir::AllEntries | QDir::Hidden), names);
}

// A name a job owns (it holds a random part) is the job's under every copy name the store may
// write it through: the start after the job was killed removes each of them.
TEST_F(SettingsStore, AKilledJobsOwnedNameGoesWithEveryCopyOfIt) {
    const QString owned = home_.File("profiles.xml.q7k2z");
    const testsupport::ChildOutcome child = testsupport::RunInChild([&] {
        core::WorkJournal journal;
        const int fd = journal.Create(owned, 0600);
        if (fd < 0 || ::close(fd) != 0 || !journal.Own(owned)) return QByteArray("not owned");
        for (int n = 1; n <= detail::kCopyNames; ++n)
            testsupport::WriteFile(detail::CopyName(owned, n), kHeader + "\r\n<Param Name=\"Pro");
        std::raise(SIGKILL);
        return QByteArray("not killed");
    });
    ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL) << child.report.toStdString();
    ASSERT_EQ(QDir(home_.Path()).entryList({"profiles.xml.q7k2z*"}, QDir::Files).size(), detail::kCopyNames + 1);
    core::RemoveUnfinishedWork();
    EXPECT_EQ(QDir(home_.Path()).entryList({"profiles.xml.q7k2z*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A list of many tracks with long values reads every name in about the time one parse takes.
TEST_F(SettingsStore, LargeListReadsEachKeyWithoutScanningTheFileAgain) {
    const QByteArray bytes = ListOf198Tracks(90000);
    Put(bytes);
    ::usleep(30000);
    const int opens = FileOpenCount();
    QStringList sections;
    ListSections(sections, file_);
    EXPECT_EQ(sections.size(), 198);
    EXPECT_EQ(Read("Tracks", ""), "198");
    for (int n = 1; n <= 198; ++n) {
        ASSERT_EQ(Read("Name", "Track" + QString::number(n)), "Track " + QString::number(n));
        ASSERT_EQ(Read("Filename", "Track" + QString::number(n)), "/music/" + QString::number(n) + ".wav");
    }
    EXPECT_EQ(FileOpenCount(), opens + 1);
}

// The peak of the process's resident memory since the last reset, in kilobytes; -1 when the
// system keeps no such figure.
long PeakKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A large file that is no settings file (a recording the user named as a burn list) is told apart
// by its first line: its lines are not kept, however many it holds, nor is a first line that runs
// on for the whole file (a silent recording holds no line break).
TEST_F(SettingsStore, LargeFileThatIsNoSettingsFileIsNotParsedWhole) {
    QByteArray lines;
    for (int n = 0; n < 1024; ++n) lines += QByteArray(63, char('a' + n % 26)) + "\n";
    const QByteArray silence(64 * 1024, '\0');
    const QByteArray* const blocks[] = {&lines, &silence};
    for (const QByteArray* block : blocks) {
        SCOPED_TRACE(block == &lines ? "many lines" : "no line break");
        {
            QFile out(file_);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (int n = 0; n < 1024; ++n) ASSERT_EQ(out.write(*block), block->size());  // 64 MB
        }
        QFile reset("/proc/self/clear_refs");
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) GTEST_SKIP() << "no peak reset";
        reset.close();
        const long before = PeakKilobytes();
        ASSERT_GT(before, 0);
        EXPECT_FALSE(IsSettingsFile(file_));
        EXPECT_EQ(Read("Key", ""), "<default>");
        QStringList sections;
        ListSections(sections, file_);
        EXPECT_TRUE(sections.isEmpty());
        EXPECT_LT(PeakKilobytes() - before, 16 * 1024);
        EXPECT_EQ(QFileInfo(file_).size(), 64 << 20);
    }
    // A large settings file with a byte-order mark, blanks, blank lines and a declaration before
    // its root element is read.
    for (const QByteArray& before : {QByteArray(" \t"), QByteArray(" \r\n\r\n<?xml version=\"1.0\"?>\r\n")}) {
        QByteArray bytes = "\xEF\xBB\xBF" + before + kHeader + "\r\n";
        for (int n = 0; n < 20; ++n) bytes += "<Param Name=\"Long\" Value=\"" + QByteArray(100000, 'x') + "\" />\r\n";
        Put(bytes + "<Param Name=\"Key\" Value=\"1\" />\r\n</XML>\r\n");
        EXPECT_TRUE(IsWholeSettingsFile(file_));
        EXPECT_EQ(Read("Key", ""), "1");
    }
}

// Key lines of 133 characters each, every one ended by `end`, in a root element: real lines that
// the line limits let through, as many as asked.
QByteArray RootOfKeyLines(int count, const QByteArray& end) {
    QByteArray bytes = kHeader + end;
    bytes.reserve(qsizetype(count) * (133 + end.size()) + 1024);
    for (int n = 0; n < count; ++n) {
        const QByteArray start = "<Param Name=\"Key" + QByteArray::number(n) + "\" Value=\"";
        bytes += start + QByteArray(133 - start.size() - 4, 'x') + "\" />" + end;
    }
    return bytes + "<Param Name=\"Last\" Value=\"1\" />" + end + "</XML>" + end;
}

// A file that holds more than any settings file of the programs (a line longer than any value they
// write, more lines or more bytes than any of their files) is read no further than what shows
// it, in memory that does not grow with it, and taken as no settings file: reads give their
// defaults and leave it as it was; a write puts it aside and starts anew.
TEST_F(SettingsStore, FileThatHoldsMoreThanAnySettingsFileIsRefusedInSmallMemory) {
    const QByteArray key = "<Param Name=\"Key\" Value=\"1\" />\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        qint64 sparseSize;  // the file is then made this long with a hole of zero bytes
    };
    QByteArray manyLines = kHeader + "\r\n" + key;
    for (int n = 0; n < 300000; ++n) manyLines += "<a>\r\n";
    const Case cases[] = {
        {"a line of 300 KB", kHeader + "\r\n" + key + "<Param Name=\"Long\" Value=\"" + QByteArray(300 << 10, 'x') + "\" />\r\n</XML>\r\n", 0},
        {"a line of 8 MB, after a declaration", "<?xml version=\"1.0\"?>\r\n" + kHeader + "\r\n" + key + "<Param Name=\"Long\" Value=\"" + QByteArray(8 << 20, 'x') + "\" />\r\n</XML>\r\n", 0},
        {"300,000 lines", manyLines + "</XML>\r\n", 0},
        {"a root element and 48 MB of zero bytes", kHeader + "\r\n" + key, qint64(48) << 20},
        {"255,000 lines of 135 bytes, over 32 MiB", RootOfKeyLines(255000, "\r\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& old : QDir(home_.File("")).entryList({"test.xml*"})) QFile::remove(home_.File(old));
        Put(c.bytes);
        if (c.sparseSize > 0) {
            ASSERT_EQ(::truncate(QFile::encodeName(file_).constData(), c.sparseSize), 0);
        }
        const qint64 size = QFileInfo(file_).size();
        QFile reset("/proc/self/clear_refs");
        const bool peaks = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        const long before = PeakKilobytes();
        EXPECT_TRUE(IsTooLarge(file_));
        EXPECT_FALSE(IsSettingsFile(file_));
        EXPECT_EQ(Read("Key", ""), "<default>");
        EXPECT_TRUE(List().isEmpty());
        if (peaks && before > 0) {
            EXPECT_LT(PeakKilobytes() - before, 8 * 1024);
        }
        EXPECT_EQ(QFileInfo(file_).size(), size);
        EXPECT_FALSE(QFileInfo::exists(file_ + ".damaged"));
        if (c.sparseSize == 0) {
            EXPECT_EQ(Get(), c.bytes);
        }

        // The program's own file: a write keeps it aside whole and works on a new one.
        ASSERT_TRUE(WriteSetting("v", "K", "S", file_));
        EXPECT_EQ(QFileInfo(file_ + ".damaged").size(), size);
        EXPECT_EQ(Read("K", "S"), "v");
        EXPECT_FALSE(IsTooLarge(file_));
    }
}

// Files as large as the programs make them are read whole: 198 tracks with names of 90,000
// characters, and 260,000 lines, each in memory of a small part of the file's size per line.
TEST_F(SettingsStore, FileWithinTheBoundsIsReadInMemoryInProportionToIt) {
    QByteArray bytes = kHeader + "\r\n<Param Name=\"Tracks\" Value=\"198\" />\r\n";
    for (int n = 0; n < 130000; ++n) bytes += "<a>\r\n</a>\r\n";
    bytes += "<Track198>\r\n<Param Name=\"Name\" Value=\"last\" />\r\n</Track198>\r\n</XML>\r\n";
    Put(bytes);
    QFile reset("/proc/self/clear_refs");
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) GTEST_SKIP() << "no peak reset";
    reset.close();
    const long before = PeakKilobytes();
    ASSERT_GT(before, 0);
    EXPECT_FALSE(IsTooLarge(file_));
    EXPECT_EQ(Read("Tracks", ""), "198");
    EXPECT_EQ(Read("Name", "Track198"), "last");
    // About 1.3 MB of text in 260,000 lines: a few tens of bytes a line.
    EXPECT_LT(PeakKilobytes() - before, 16 * 1024);
}

// A file's bytes are counted as they stand: one with LF or lone CR line ends below 32 MiB is read
// whole, though the same lines ended by CR LF would pass 32 MiB.
TEST_F(SettingsStore, LineEndsCountTheBytesTheyTake) {
    constexpr int kLines = 250000;
    constexpr qint64 kMost = qint64(32) << 20;
    for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r")}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "lone CR");
        const QByteArray bytes = RootOfKeyLines(kLines, end);
        ASSERT_LT(bytes.size(), kMost);
        ASSERT_GT(bytes.size() + kLines, kMost) << "with CR LF the lines would pass the bound";
        Put(bytes);
        EXPECT_FALSE(IsTooLarge(file_));
        EXPECT_TRUE(IsWholeSettingsFile(file_));
        EXPECT_EQ(Read("Last", ""), "1");
        const qsizetype xs = 133 - QByteArray("<Param Name=\"Key249999\" Value=\"\" />").size();
        EXPECT_EQ(Read("Key249999", ""), QString(xs, QLatin1Char('x')));
    }
}

// A write that would make the file hold more than a settings file fails and leaves it as it was:
// once written, the file would read as no settings file, and the write would not read back.
TEST_F(SettingsStore, WriteThatWouldMakeTheFileTooLargeFails) {
    Put(kExample);
    const QString tooLong(300 << 10, QLatin1Char('x'));
    EXPECT_FALSE(WriteSetting(tooLong, "Long", "Soundcard", file_));
    EXPECT_EQ(Get(), kExample);
    EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
    EXPECT_EQ(Read("Long", "Soundcard"), "<default>");
    // The longest value a box takes, in characters of three bytes each, is written and read back.
    const QString longest(32767, QChar(0x20AC));
    ASSERT_TRUE(WriteSetting(longest, "Long", "Soundcard", file_));
    EXPECT_EQ(Read("Long", "Soundcard"), longest);
    EXPECT_EQ(Read("Mixer", "Soundcard"), "0");

    // Real lines just short of 32 MiB: a key line of 100 KB more would pass it.
    const QByteArray full = RootOfKeyLines(248000, "\r\n");
    ASSERT_LT(full.size(), qint64(32) << 20);
    ASSERT_GT(full.size() + (100 << 10), qint64(32) << 20);
    Put(full);
    EXPECT_FALSE(WriteSetting(QString(100 << 10, QLatin1Char('y')), "More", "", file_));
    EXPECT_EQ(QFileInfo(file_).size(), full.size());
    EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));
    EXPECT_EQ(Read("More", ""), "<default>");
    EXPECT_TRUE(WriteSetting("2", "Last", "", file_));
    EXPECT_EQ(Read("Last", ""), "2");
}

}  // namespace
}  // namespace settings
