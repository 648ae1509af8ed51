// The settings file store on real files in a private temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <thread>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/settings_store.h"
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

TEST_F(SettingsStore, WritesIntoANewFileGiveTheExampleByteForByte) {
    struct Write {
        const char* value;
        const char* key;
        const char* path;
    } const writes[] = {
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
        "not a tag",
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
        {"Tabbed", "S", "t"},  // tabs are not trimmed, but the line still holds the key
        {"Missing", "S", "<default>"},
        // A non-blank line without ">" fails the read: "" rather than the default.
        {"After", "Broken", ""},
        {"Missing", "Broken", ""},
        // A tab in front of an open tag spoils its name: the section is not found.
        {"InTab", "Tabbed", "<default>"},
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

TEST_F(SettingsStore, WriteIntoUnclosedSectionFailsAndKeepsTheContent) {
    const QByteArray damaged = Lines({"<XML Version=\"Cobaltmere\">", "<A>", "<Param Name=\"K\" Value=\"v\" />"});
    Put(damaged);
    EXPECT_FALSE(WriteSetting("x", "Other", "A", file_));
    EXPECT_EQ(Get(), damaged);
    EXPECT_EQ(Read("K", "A"), "v");
}

TEST_F(SettingsStore, FailedWriteLeavesTheFileAsItWas) {
    Put(kExample);
    // A key line that cannot be cut in the section being searched.
    Put(home_.File("uncut.xml"),
        Lines({"<XML Version=\"Cobaltmere\">", "<S>", "<Param Name=K />", "</S>", "</XML>"}));
    EXPECT_FALSE(WriteSetting("x", "Key", "S", home_.File("uncut.xml")));
    EXPECT_EQ(Get(home_.File("uncut.xml")),
              Lines({"<XML Version=\"Cobaltmere\">", "<S>", "<Param Name=K />", "</S>", "</XML>"}));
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

TEST_F(SettingsStore, LoneCrEndsALineLoneLfDoesNotCopiesEndInCrLf) {
    // Lone CRs end lines; the LF inside the third line keeps two key lines in one.
    Put("<XML Version=\"Cobaltmere\">\r<A>\r<Param Name=\"K\" Value=\"v\" />\n<Param Name=\"J\" "
        "Value=\"w\" />\r\n</A>\r</XML>");
    EXPECT_EQ(Read("J", "A"), "<default>");
    EXPECT_TRUE(WriteSetting("1", "New", "A", file_));
    EXPECT_EQ(Get(), "<XML Version=\"Cobaltmere\">\r\n<A>\r\n<Param Name=\"K\" Value=\"v\" />\n<Param Name=\"J\" "
                     "Value=\"w\" />\r\n<Param Name=\"New\" Value=\"1\" />\r\n</A>\r\n</XML>\r\n");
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

// A file that is no settings file (a kill while it was first made, a cut copy, binary bytes) is
// put aside as "<name>.damaged" and made again, in both programs' flavours: reads give their
// defaults and writes work, instead of "" and false for good.
TEST_F(SettingsStore, FileThatIsNoSettingsFileIsPutAsideAndMadeAgain) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut before its root element", QByteArray("<XM")},
        {"binary", QByteArray("\x00\x01\xff\xfeRIFF\x00\x00<XML", 14)},
    };
    for (const Flavour flavour : {Flavour::Main, Flavour::CdProgram}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SetFlavour(flavour);
            QFile::remove(file_ + ".damaged");
            Put(c.bytes);
            EXPECT_EQ(Read("K", "S", "d"), "d");
            EXPECT_EQ(Get(file_ + ".damaged"), c.bytes);
            const QByteArray root = flavour == Flavour::Main ? "XML" : "Asx";
            EXPECT_EQ(Get(), Lines({"<" + root + " Version=\"Cobaltmere\">", "</" + root + ">"}));
            EXPECT_FALSE(QFileInfo::exists(file_ + ".tmp"));

            // A write or a delete on such a file works on the new one too.
            Put(c.bytes);
            EXPECT_TRUE(WriteSetting("v", "K", "S", file_));
            EXPECT_EQ(Read("K", "S", "d"), "v");
            Put(c.bytes);
            EXPECT_FALSE(DeleteSection("S", file_));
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

TEST_F(SettingsStore, HeaderOnlyFileReadsRootKeysAsDefaultAndFailsSectionReads) {
    // The section search reads past the end of a file that has nothing after its header.
    Put(kHeader + "\r\n");
    EXPECT_EQ(Read("K", "", "d"), "d");
    EXPECT_EQ(Read("K", "S", "d"), "");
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

}  // namespace
}  // namespace settings
