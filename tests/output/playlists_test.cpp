// Playlists and the destination check on real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>
#include <sys/stat.h>
#include <QXmlStreamReader>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "core/paths.h"
#include "output/destination.h"
#include "output/playlists.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace output {
namespace {

TEST(M3U, DestinationAndFileNameWithCrLf) {
    // As the expected text shows, each source path keeps only its file name after the last
    // separator. That name is put after the destination, which is given with its trailing
    // separator, and every line ends in CRLF, with non-ASCII names kept as UTF-8.
    const QByteArray text = M3UText("/home/u/Music/", {"/rec/.platterwise-ab/Café – 東京.mp3",
                                                       "/rec/.platterwise-ab/Live (2).mp3"});
    EXPECT_EQ(text, QString::fromUtf8("/home/u/Music/Café – 東京.mp3\r\n"
                                      "/home/u/Music/Live (2).mp3\r\n").toUtf8());
    // An empty list gives an empty result, with no header and no lone line break.
    EXPECT_EQ(M3UText("/x/", {}), QByteArray());
}

TEST(ASX, GoldenLinesWithHostileValues) {
    const QList<AsxEntry> entries{
        {"Plain", "/d/Plain.wma", "", "", ""},
        {"R&B <live> \"quoted\"", "/d/a&b.wma", "(c) me & you", "A<B>", QString("bell\x07") + "é"},
        {"No file", "", "", "", ""},
    };
    // The first argument becomes the playlist-level Title that the parser later reads first.
    const QByteArray text = ASXText("Recording 10:15  12/01/2026", entries);
    const QByteArray expected =
        "<Asx Version = \"3.0\" >\r\n"
        "<Title > Recording 10:15  12/01/2026</Title>\r\n"
        "<Param name = \"AllowShuffle\" value = \"yes\" />\r\n"
        "<Param name = \"encoding\" value = \"UTF-8\" />\r\n"
        "<Entry>\r\n"
        "<Title > Plain</Title>\r\n"
        "<Param Name = \"SourceURL\" Value = \"/d/Plain.wma\" />\r\n"
        "<Ref href = \"/d/Plain.wma\" />\r\n"
        "</Entry>\r\n"
        "<Entry>\r\n"
        "<Title > R&amp;B &lt;live&gt; &quot;quoted&quot;</Title>\r\n"
        "<Param Name = \"SourceURL\" Value = \"/d/a&amp;b.wma\" />\r\n"
        "<Ref href = \"/d/a&amp;b.wma\" />\r\n"
        "<Param Name = \"Copyright\" Value = \"(c) me &amp; you\" />\r\n"
        "<Param Name = \"Author\" Value = \"A&lt;B&gt;\" />\r\n"
        "<Param Name = \"Description\" Value = \"bell\xC3\xA9\" />\r\n"
        "</Entry>\r\n"
        "<Entry>\r\n"
        "<Title > No file</Title>\r\n"
        "</Entry>\r\n"
        "</Asx>\r\n";
    EXPECT_EQ(text, expected);

    // Every playlist reads back through an XML parser with the values intact.
    QXmlStreamReader xml(text);
    // Values are gathered in document order, so the comparisons below also check the order of
    // entries.
    QStringList titles, authors, refs;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        // trimmed() is needed because the writer puts a blank between "<Title >" and the text, and
        // the parser keeps that blank in the element text.
        if (xml.name() == QLatin1String("Title")) titles << xml.readElementText().trimmed();
        else if (xml.name() == QLatin1String("Ref")) refs << xml.attributes().value("href").toString();
        else if (xml.name() == QLatin1String("Param") &&
                 xml.attributes().value("Name") == QLatin1String("Author"))
            authors << xml.attributes().value("Value").toString();
    }
    // A fatal assertion here keeps the lists from being compared after a parse that stopped
    // partway.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(titles, QStringList({"Recording 10:15  12/01/2026", "Plain", "R&B <live> \"quoted\"",
                                   "No file"}));
    EXPECT_EQ(authors, QStringList({"A<B>"}));
    // The "No file" entry adds no Ref, so two entries give two hrefs.
    EXPECT_EQ(refs, QStringList({"/d/Plain.wma", "/d/a&b.wma"}));
}

TEST(ASX, CharactersXmlCannotHoldAreDropped) {
    // 0x01, the noncharacter 0xFFFE and an unpaired high surrogate are not allowed in XML. The
    // emoji is a valid surrogate pair and the tab is allowed, so both must survive.
    const QString bad = QString("a") + QChar(0x01) + QChar(0xFFFE) + QChar(0xD800) + "b" +
                        QString::fromUtf8("😀") + "\t";
    EXPECT_EQ(XmlEscape(bad), QString("ab") + QString::fromUtf8("😀") + "\t");
    // The same string is put into every field, including the path, so a missed escape anywhere
    // would make the parser fail.
    QXmlStreamReader xml(ASXText(bad, {{bad, "/d/" + bad, bad, bad, bad}}));
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

// A playlist made new at its name never goes through what already stands there: the user's
// file, a link (or its target) and a FIFO are left as they were, and nothing is made.
TEST(PlaylistFile, MadeNewOnlyWhereNothingStands) {
    // Each value is a kind of thing that can already stand at the playlist's name before the
    // write.
    enum class Stands { Nothing, File, Link, Fifo, Folder };
    const QList<std::pair<const char*, Stands>> cases{
        {"nothing", Stands::Nothing}, {"a file", Stands::File}, {"a link to a file", Stands::Link},
        {"a FIFO", Stands::Fifo},     {"a folder", Stands::Folder},
    };
    const QByteArray theirs = "the user's own\r\n";
    const QByteArray playlist = "/music/Track 1.mp3\r\n";
    for (const auto& [what, stands] : cases) {
        SCOPED_TRACE(what);
        // A fresh home for each case keeps what one case leaves behind from changing the next.
        testsupport::TempHome home;
        const QString path = home.File("Recording 1405  11225.m3u");
        const QByteArray native = QFile::encodeName(path);
        const QString target = home.File("target.m3u");
        // This stays -1 unless the FIFO case opens its reading end, which is closed only in the
        // FIFO check below.
        int reader = -1;
        switch (stands) {
        case Stands::Nothing: break;
        case Stands::File: testsupport::WriteFile(path, theirs); break;
        case Stands::Link:
            testsupport::WriteFile(target, theirs);
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), native.constData()), 0);
            break;
        case Stands::Fifo:
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
            // A reading end held open: a writer that opened it would go on, not hang.
            reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            break;
        case Stands::Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
        }
        // It starts true so the test proves that a refused write sets it to false, not just leaves
        // it as it was.
        bool made = true;
        const int error = WriteNewTextFile(path, playlist, &made);
        struct stat st {};
        // lstat, not stat, looks at the link itself rather than its target. It also shows that the
        // name still exists after every case.
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        if (stands == Stands::Nothing) {
            EXPECT_EQ(error, 0);
            EXPECT_TRUE(made);
            EXPECT_EQ(testsupport::ReadFile(path), playlist);
            // The later checks expect EEXIST, so the one case where the file was made skips them.
            continue;
        }
        // Every kind of existing entry, a folder and a FIFO included, gives the same EEXIST error.
        EXPECT_EQ(error, EEXIST);
        EXPECT_FALSE(made);
        switch (stands) {
        case Stands::File: EXPECT_EQ(testsupport::ReadFile(path), theirs); break;
        case Stands::Link:
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(testsupport::ReadFile(target), theirs);
            break;
        case Stands::Fifo: {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            char byte = 0;
            // On an empty non-blocking FIFO, read returns 0 or -1 and never 1, so a positive
            // result can only mean the playlist was written into it.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
            ::close(reader);
            break;
        }
        // Only the folder case reaches the default branch.
        default: EXPECT_TRUE(S_ISDIR(st.st_mode)); break;
        }
    }
}

TEST(Destination, TheFourMessagesAndWhatIsAccepted) {
    testsupport::TempHome home;
    QDir(home.Path()).mkpath("music folder");
    QDir(home.Path()).mkpath("locked");
    QDir(home.Path()).mkpath("two\nlines");
    QDir(home.Path()).mkpath("tapes<");
    // The name is built from raw bytes, so its last byte is not valid UTF-8.
    const QByteArray bad = QFile::encodeName(home.Path()) + "/bad\xff";
    ::mkdir(bad.constData(), 0700);
    // The home's removal cannot name a folder whose name is no UTF-8: it goes by its bytes.
    const auto removeBad = qScopeGuard([&] { ::rmdir(bad.constData()); });
    // Read and search without write let the folder be looked into while making files in it fails,
    // but only for a non-root user.
    QFile::setPermissions(home.File("locked"), QFile::ReadOwner | QFile::ExeOwner);
    testsupport::WriteFile(home.File("a file"), "x");
    ::mkfifo(QFile::encodeName(home.File("a pipe")).constData(), 0600);
    // Each prompt joins the path and its message lines with CRLF.
    const QString crlf = "\r\n";
    // what names the trace, box is the text as typed, and prompt and title are the expected
    // rejection message and dialog title.
    struct Case { const char* what; QString box; QString prompt; QString title; };
    QList<Case> cases{
        {"empty", "", "Please choose a location to save the finished files.", "Save In"},
        {"a file", home.File("a file"),
         home.File("a file") + crlf + "This is a file. Please select a folder.", "Save In"},
        {"a pipe, not waited on", home.File("a pipe"),
         home.File("a pipe") + crlf + "This is a file. Please select a folder.", "Save In"},
        {"a device", "/dev/null", "/dev/null" + crlf + "This is a file. Please select a folder.", "Save In"},
        // A trailing separator does not make a file a folder; the path is shown as typed.
        {"a file, trailing separator", home.File("a file") + "/",
         home.File("a file") + "/" + crlf + "This is a file. Please select a folder.", "Save In"},
        {"a pipe, two trailing separators, not waited on", home.File("a pipe") + "//",
         home.File("a pipe") + "//" + crlf + "This is a file. Please select a folder.", "Save In"},
        {"a device, trailing separator", "/dev/null/", "/dev/null/" + crlf + "This is a file. Please select a folder.",
         "Save In"},
        {"missing, trailing separator reported without it", home.File("nowhere/"),
         home.File("nowhere") + crlf + "This location cannot be found." + crlf + "Please choose another.",
         "Folder not found"},
        {"a line break in the name", home.File("two\nlines"),
         home.File("two\nlines") + crlf + "This folder's name holds a line break or characters that cannot be saved." +
             crlf + "Please choose another.",
         "Folder name not supported"},
        {"a name whose bytes are no UTF-8", QFile::decodeName(QFile::encodeName(home.Path()) + "/bad\xff"),
         QFile::decodeName(QFile::encodeName(home.Path()) + "/bad\xff") + crlf +
             "This folder's name holds a line break or characters that cannot be saved." + crlf +
             "Please choose another.",
         "Folder name not supported"},
        // The settings file would give these back changed: "</" as "< /", without a leading
        // double quote or blank.
        {"a folder named tapes<", home.File("tapes<") + "/",
         home.File("tapes<") + "/" + crlf + "This folder's name holds a line break or characters that cannot be saved." +
             crlf + "Please choose another.",
         "Folder name not supported"},
        {"a leading double quote", "\"" + home.File("music folder"),
         "\"" + home.File("music folder") + crlf +
             "This folder's name holds a line break or characters that cannot be saved." + crlf +
             "Please choose another.",
         "Folder name not supported"},
        {"a leading blank", " " + home.File("music folder"),
         " " + home.File("music folder") + crlf +
             "This folder's name holds a line break or characters that cannot be saved." + crlf +
             "Please choose another.",
         "Folder name not supported"},
        {"two words are a path", "My Music",
         "My Music" + crlf + "This location cannot be found." + crlf + "Please choose another.",
         "Folder not found"},
    };
    // Root ignores permission bits, so the locked folder would be writable. /proc stands in
    // because creating files there fails even for root.
    if (geteuid() != 0) {
        cases << Case{"read-only", home.File("locked"),
                      home.File("locked") + crlf +
                          "This location exists, but you cannot write files to it." + crlf +
                          "Please choose another.",
                      "Folder Read-Only"};
    } else {
        cases << Case{"/proc as root", "/proc",
                      "/proc" + crlf + "This location exists, but you cannot write files to it." +
                          crlf + "Please choose another.",
                      "Folder Read-Only"};
    }
    // Every case in the list must be refused with its exact prompt and title.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DestinationCheck r = CheckDestination(c.box);
        EXPECT_FALSE(r.accepted);
        EXPECT_EQ(r.prompt, c.prompt);
        EXPECT_EQ(r.title, c.title);
    }
    // Write permission is given back first, so the empty listing below shows that no probe file
    // stayed behind in the folder.
    QFile::setPermissions(home.File("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QDir::Hidden is included so that a probe file whose name begins with a dot would still be
    // found.
    EXPECT_EQ(QDir(home.File("locked")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList()) << "the probe leaves nothing behind";

    // A relative path is made absolute; the special words any letter case.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(home.Path());
    const DestinationCheck relative = CheckDestination("music folder");
    QDir::setCurrent(previous);
    ASSERT_TRUE(relative.accepted) << relative.prompt.toStdString();
    // An accepted folder is absolute and ends in exactly one separator.
    EXPECT_EQ(relative.folder, QDir(home.Path()).absolutePath() + "/music folder/");
    // A folder with trailing separators is still a folder.
    const DestinationCheck slashes = CheckDestination(home.File("music folder") + "//");
    ASSERT_TRUE(slashes.accepted) << slashes.prompt.toStdString();
    // The two trailing separators collapse into the single one that an accepted folder always ends
    // with.
    EXPECT_EQ(slashes.folder, QDir(home.Path()).absolutePath() + "/music folder/");

    // The special folder is created first so the check finds it. "mUsIc" then shows that the
    // special word matches in any letter case.
    QDir().mkpath(core::GetSpecialFolderPath(core::CSIDL_MYMUSIC));
    const DestinationCheck music = CheckDestination("mUsIc");
    ASSERT_TRUE(music.accepted) << music.prompt.toStdString();
    EXPECT_EQ(music.folder, core::GetSpecialFolderPath(core::CSIDL_MYMUSIC) + "/");
}

TEST(Destination, RemoveSlashTakesOne) {
    // Only one trailing separator is removed. A path without one, or an empty string, comes back
    // unchanged.
    EXPECT_EQ(RemoveSlash("/a/b//"), "/a/b/");
    EXPECT_EQ(RemoveSlash("/a/b"), "/a/b");
    EXPECT_EQ(RemoveSlash(""), "");
}

}  // namespace
}  // namespace output
