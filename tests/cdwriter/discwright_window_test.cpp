// discwright's window on the virtual writer: start-up, the burn list, writers and capacity, the
// write with its progress, warnings, errors and cancel, and the failure marker and exit code over
// every way out.
#include "support/discwright_fixture.h"

#include "common/message_box.h"
#include "core/paths.h"
#include "settings/settings_store.h"
#include "support/test_files.h"

#include <QCheckBox>
#include <QByteArrayList>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <unistd.h>

using namespace cdtest;

namespace {

// Wav lengths are in seconds: 20 * kMinute plus 25 * kMinute shows as "45 min. used" further down,
// so multiplying by this constant gives minutes.
constexpr double kMinute = 60;

// The second track has no name, so it shows the default "T 2". All three tracks fit, which leaves
// the available list empty and the properties label hidden. The engine project then holds exactly
// the three tracks.
TEST_F(DiscwrightTest, BurnListThatFitsGoesOnTheCdInOrder) {
    const QString list = BurnList({{Wav("Track 1.wav", 5), QString("First")},
                                   {Wav("Track 2.wav", 6), std::nullopt},
                                   {Wav("Track 3.wav", 7), QString("Third")}});
    // The path is passed in quotes, the way a command line would hand it over, and the list still
    // loads.
    Open("\"" + list + "\"");
    EXPECT_FALSE(w->picTracks->isHidden());
    EXPECT_EQ(Items(w->lstTracks), QStringList({"First", "T 2", "Third"}));
    EXPECT_EQ(w->lstATracks->count(), 0);
    EXPECT_TRUE(w->lblTPName->isHidden());
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 3);
    // The marker is already on disk while the window is open. Only leaving after a written disc
    // removes it, as the tests at the end show.
    EXPECT_TRUE(MarkerExists());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(DiscwrightTest, TheFirstTrackThatDoesNotFitStaysAvailableWithThoseAfterIt) {
    // Capacity is given in blocks, at 75 per second: 75 * 60 * 10 = 45,000 blocks, or ten minutes.
    // Track 1 takes four minutes and fits. Track 2 would bring the total to eleven minutes.
    writer.Configure({{"capacity", QString::number(75 * 60 * 10)}});  // ten minutes
    const QString list = BurnList({{Wav("Track 1.wav", 4 * kMinute), QString("One")},
                                   {Wav("Track 2.wav", 7 * kMinute), QString("Two")},
                                   {Wav("Track 3.wav", 5), QString("Three")}});
    Open(list);
    EXPECT_EQ(Items(w->lstTracks), QStringList({"One"}));
    // Filling stops at the first track that does not fit. Track 3, only five seconds long, stays
    // available with it even though it alone would fit.
    EXPECT_EQ(Items(w->lstATracks), QStringList({"Two", "Three"}));
    // The first track left out is selected, so the properties panel shows its name.
    EXPECT_EQ(w->lstATracks->currentRow(), 0);
    EXPECT_EQ(w->lblTPName->text(), "Two");
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 1);
    // By hand the right arrow says why.
    w->cmdAddTrack_Click();
    EXPECT_EQ(messages.Prompts(), QStringList({"This disc is full. You'll need to create multiple CDs."}));
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 1);
}

// An audio CD holds 99 tracks: the 100th of a list stays available, and the right arrow says so
// rather than calling a good file one of the wrong format.
TEST_F(DiscwrightTest, TheHundredthTrackStaysAvailableWithTheTrackLimitAsItsReason) {
    // The hundred tracks last one second each, so space is never the limit and only the track
    // count decides.
    QList<BurnTrack> tracks;
    for (int n = 1; n <= 100; ++n) tracks.append({Wav(QString("Track %1.wav").arg(n), 1), QString("T%1").arg(n)});
    Open(BurnList(tracks));
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 99);
    EXPECT_EQ(Items(w->lstATracks), QStringList({"T100"}));
    // Loading shows the limit prompt once. The click below shows it again, and Prompts().last()
    // picks out that second showing.
    EXPECT_EQ(messages.Prompts(), QStringList({"An audio CD holds at most 99 tracks."}));
    w->cmdAddTrack_Click();
    EXPECT_EQ(messages.Prompts().last(), "An audio CD holds at most 99 tracks.");
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 99);
}

// A list whose count is far beyond its sections loads what it holds, at once.
TEST_F(DiscwrightTest, ACountBeyondTheListsSectionsReadsOnlyWhatTheListHolds) {
    const QString list = BurnList({{Wav("Track 1.wav", 2), QString("One")}, {Wav("Track 2.wav", 2), QString("Two")}});
    // The list's Tracks count is overwritten with 100000000 while its two sections stay as they
    // are.
    ASSERT_TRUE(settings::WriteSetting("100000000", "Tracks", "", list));
    QElapsedTimer t;
    t.start();
    Open(list);
    // The 5000 ms bound can only hold if the load's work follows the two sections present, not the
    // hundred-million count.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(Items(w->lstTracks), QStringList({"One", "Two"}));
    EXPECT_EQ(w->lstATracks->count(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A CD program killed while it wrote left its decoded tracks; the next start removes them, and
// nothing else of the folders. Files at the writer's .part names that no journal names are the
// user's and stay; what a killed write made itself the writer removes at its start (its own tests
// show that).
TEST_F(DiscwrightTest, LeftoversOfAKilledWriteAreRemovedAtTheNextStart) {
    // This folder, named like the CD program's cache and holding a decoded track, stands for what
    // a killed write leaves behind. It must be gone after the start.
    const QString cache = core::TemporaryFolder() + "discwright-cache-Ab12Cd";
    ASSERT_TRUE(QDir().mkpath(cache));
    testsupport::WriteFile(cache + "/track-01.pcm", QByteArray(4096, 'x'));
    // recording.wav sits in the same temporary folder but belongs to the user, so the cleanup must
    // leave it.
    testsupport::WriteFile(core::TemporaryFolder() + "recording.wav", "mine");
    ASSERT_TRUE(QDir().mkpath(writer.Folder()));
    // No journal names these .part files, so they must stay byte for byte. disc-000.bin, a
    // finished image, must stay too.
    testsupport::WriteFile(writer.Folder() + "/disc-001.bin.part", "half");
    testsupport::WriteFile(writer.Folder() + "/disc-001.cue.part", "half");
    testsupport::WriteFile(writer.Folder() + "/disc-000.bin", "a written disc");
    // The copy a write of settings.xml left when it was stopped; the user's damaged copy stays.
    ASSERT_TRUE(QDir().mkpath(core::UserDataFolder()));
    // settings.xml is whole and .tmp holds a write cut off in the middle of a tag. After the start
    // only the .tmp file is gone.
    testsupport::WriteFile(core::UserDataFolder() + "settings.xml", "<XML Version=\"Cobaltmere\">\r\n</XML>\r\n");
    testsupport::WriteFile(core::UserDataFolder() + "settings.xml.tmp", "<XML Version=\"Cobaltmere\">\r\n<Param Na");
    testsupport::WriteFile(core::UserDataFolder() + "settings.xml.damaged", "kept for the user");
    tutorial.clear();  // the fixture writes no setting before the start
    // No burn list is given, so the start itself, with its cleanup, is all that runs.
    Open(QString());
    EXPECT_FALSE(QFileInfo::exists(core::UserDataFolder() + "settings.xml.tmp"));
    EXPECT_TRUE(QFileInfo::exists(core::UserDataFolder() + "settings.xml.damaged"));
    EXPECT_FALSE(QFileInfo::exists(cache));
    EXPECT_EQ(testsupport::ReadFile(writer.Folder() + "/disc-001.bin.part"), "half");
    EXPECT_EQ(testsupport::ReadFile(writer.Folder() + "/disc-001.cue.part"), "half");
    EXPECT_TRUE(QFileInfo::exists(core::TemporaryFolder() + "recording.wav"));
    EXPECT_TRUE(QFileInfo::exists(writer.Folder() + "/disc-000.bin"));
}

// Every good track of the list goes on the CD; the others stay available, and one message says
// which were left out and why.
TEST_F(DiscwrightTest, TracksThatCannotGoOnACdAreLeftOutWithOneMessageAndTheRestLoad) {
    // The three playable files sit around the bad ones, so D shows that a good track after bad
    // ones still loads. F shows that a section past the count is not read.
    const QString a = Wav("a.wav", 2), d = Wav("d.wav", 2), f = Wav("f.wav", 2);
    // A file whose name holds a byte that is no text: it is on the disk, but the list cannot name it.
    const QByteArray rawBad = QFile::encodeName(files.path()) + "/bad\xff.wav";
    // QFile::copy refuses a destination that already exists. Accepting an existing file lets the
    // setup go on when the name is already on disk.
    ASSERT_TRUE(QFile::copy(a, QFile::decodeName(rawBad)) || QFile::exists(QFile::decodeName(rawBad)));
    const QString notAudio = files.filePath("notes.wav");
    testsupport::WriteFile(notAudio, "these are words, not sound");
    // The lambda builds one Track section. A null file leaves out the Filename line altogether,
    // and that is how track 5 gets no file. QByteArray() is null, where "" would not be.
    const auto track = [](int n, const QByteArray& file, const QByteArray& name) {
        const QByteArray section = "Track" + QByteArray::number(n);
        QByteArrayList lines{"     <" + section + ">"};
        if (!file.isNull()) lines << "          <Param Name=\"Filename\" Value=\"" + file + "\" />";
        lines << "          <Param Name=\"Name\" Value=\"" + name + "\" />" << "     </" + section + ">";
        return lines;
    };
    // The count says 6 although seven sections follow.
    QByteArrayList lines{"<XML Version=\"Cobaltmere\">", "     <Param Name=\"Tracks\" Value=\"6\" />"};
    lines << track(1, a.toUtf8(), "A") << track(2, files.filePath("gone.wav").toUtf8(), "Gone")
          << track(3, rawBad, "Bad") << track(4, d.toUtf8(), "D") << track(5, QByteArray(), "No file")
          << track(6, notAudio.toUtf8(), "Words") << track(7, f.toUtf8(), "F") << "</XML>";
    // Track 7 is past the count: the count says what the list holds.
    const QString list = files.filePath("recording.xml");
    testsupport::WriteFile(list, lines.join("\r\n") + "\r\n");
    // 100000 blocks is about 22 minutes (100000 / 75 / 60). Space never keeps a track out here, so
    // only the file problems decide.
    writer.Configure({{"capacity", "100000"}});
    Open(list);
    EXPECT_EQ(Items(w->lstTracks), QStringList({"A", "D"}));
    // The tracks left out keep the list's order: 2, 3, 5, 6. F, past the count, is in neither
    // list.
    EXPECT_EQ(Items(w->lstATracks), QStringList({"Gone", "Bad", "No file", "Words"}));
    // The properties show the available track the loading left selected.
    ASSERT_NE(w->lstATracks->currentItem(), nullptr);
    EXPECT_EQ(w->lblTPName->text(), w->lstATracks->currentItem()->text());
    EXPECT_FALSE(w->lblTPName->isHidden());
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 2);
    EXPECT_TRUE(w->cmdNext->isEnabled());
    // One prompt covers every track left out, in track order, one line each. Words names a real
    // file holding text, and it is refused for its format rather than for a missing file.
    EXPECT_EQ(messages.Prompts(),
              QStringList({"These tracks of the burn list were left out:\r\n"
                           "Track 2 (Gone): its file cannot be found.\r\n"
                           "Track 3 (Bad): its file name holds characters that are not text.\r\n"
                           "Track 5 (No file): the list names no file for it.\r\n"
                           "Track 6 (Words): its file is not in the correct audio format."}));
    // The box is an exclamation box with only an OK button, titled with the program's name.
    EXPECT_EQ(messages.shown.value(0).style, common::vbOKOnly | common::vbExclamation);
    EXPECT_EQ(messages.shown.value(0).title, "Quorvane CD Burner");
}

// Names of tens of thousands of characters: the message that names the tracks left out stays a
// few thousand characters, so its box comes up at once, and each name keeps its start and end
// there; the list and the properties show the names whole.
TEST_F(DiscwrightTest, TheLeftOutMessageOfVeryLongNamesIsShort) {
    // There are 25 missing files whose names run past 30,000 characters, followed by one short
    // track that is present. Only that last track can go on the CD.
    QList<BurnTrack> tracks;
    QStringList names;
    for (int n = 1; n <= 25; ++n) {
        names << QString("Song %1 begins ").arg(n) + QString(30000, 'x') + QString(" ends %1").arg(n);
        tracks.append({files.filePath(QString("gone %1.wav").arg(n)), names.last()});
    }
    tracks.append({Wav("here.wav", 2), QString("Short and here")});
    Open(BurnList(tracks));
    EXPECT_EQ(Items(w->lstTracks), QStringList({"Short and here"}));
    // Compared whole, printed never: each name is 30,000 characters.
    EXPECT_TRUE(Items(w->lstATracks) == names);
    ASSERT_NE(w->lstATracks->currentItem(), nullptr);
    EXPECT_TRUE(w->lblTPName->text() == w->lstATracks->currentItem()->text());
    EXPECT_TRUE(names.contains(w->lblTPName->text()));
    ASSERT_EQ(messages.Prompts().size(), 1);
    const QString prompt = messages.Prompts().first();
    // Each shown line is at most about 100 characters: "Track n (", at most 60 of the name, then
    // the problem. Twenty of them plus the header and the closing line come to about 2,000, well
    // under 4,000.
    EXPECT_LT(prompt.size(), 4000) << "the names of 25 tracks hold 750,000 characters";
    const QStringList lines = prompt.split("\r\n");
    // The 22 lines are the header, 20 track lines and one "... and 5 more." This is the cap on
    // LeftOutMessage that the burn-list tests also fix.
    ASSERT_EQ(lines.size(), 22);
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        // Each cut name keeps its "Song n begins xx" start and its "xx ends n" end with "..."
        // between. That lets a reader tell the tracks apart.
        EXPECT_TRUE(lines[n].startsWith(QString("Track %1 (Song %1 begins xx").arg(n))) << lines[n].toStdString();
        EXPECT_TRUE(lines[n].contains("..."));
        EXPECT_TRUE(lines[n].endsWith(QString("xx ends %1): its file cannot be found.").arg(n)))
            << lines[n].toStdString();
    }
    EXPECT_EQ(lines[21], "... and 5 more.");
}

// Lines before the sections that read as tags (comments a person added) hide no track.
TEST_F(DiscwrightTest, CommentLinesBeforeTheSectionsHideNoTrack) {
    QList<BurnTrack> tracks;
    const QString wav = Wav("one.wav", 1);
    // All fifteen tracks share one file. Only their names differ, and the names are what the
    // checks read.
    for (int n = 1; n <= 15; ++n) tracks.append({wav, QString("Song %1").arg(n)});
    const QString list = BurnList(tracks);
    QByteArray bytes = testsupport::ReadFile(list);
    QByteArray comments;
    for (int i = 0; i < 12; ++i) comments += "<!-- note " + QByteArray::number(i) + " -->\r\n";
    // The twelve comment lines go right before the first section, between the Tracks count and "
    // <Track1>".
    bytes.insert(bytes.indexOf("     <Track1>"), comments);
    testsupport::WriteFile(list, bytes);
    Open(list);
    // All fifteen tracks load and the last one is Song 15, so the comments hid no section.
    EXPECT_EQ(w->lstTracks->count(), 15);
    EXPECT_EQ(Items(w->lstTracks).last(), "Song 15");
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A sound file or a picture given as the burn list: the empty track page, a message that says the
// file is no track list, and the file as it was, byte for byte.
TEST_F(DiscwrightTest, AFileThatIsNoTrackListIsSaidSoAndLeftAsItWas) {
    const QString wav = Wav("song.wav", 1);
    const QString mp3 = files.filePath("song.mp3");
    // The mp3 is encoded from the wav. Together with the 14-byte gif, the three inputs are all
    // real media files, not lists.
    ASSERT_TRUE(testsupport::MakeMp3(wav, mp3));
    const QString gif = files.filePath("cover.gif");
    testsupport::WriteFile(gif, QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
    for (const QString& file : {wav, mp3, gif}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = testsupport::ReadFile(file);
        // Messages are cleared for each file, so Prompts() holds only the message of this open.
        messages.shown.clear();
        Open("\"" + file + "\"");
        EXPECT_FALSE(w->picTracks->isHidden());
        EXPECT_EQ(w->lstATracks->count() + w->lstTracks->count(), 0);
        EXPECT_FALSE(w->cmdNext->isEnabled());
        // The prompt is the path, then CRLF, then the sentence.
        EXPECT_EQ(messages.Prompts(), QStringList({file + "\r\nThis file is not a track list."}));
        EXPECT_EQ(testsupport::ReadFile(file), before);
        EXPECT_FALSE(QFileInfo::exists(file + ".damaged"));
        // Destroying the window before the next Open gives each file a fresh window.
        w.reset();
    }
}

// A file that begins as a track list but holds more than any (a line longer than any value, more
// lines or more bytes than a list of the programs) is read no further than what shows it: the
// empty track page, a message that says so, and the file as it was.
TEST_F(DiscwrightTest, AFileThatHoldsMoreThanAnyTrackListIsSaidSoAndLeftAsItWas) {
    const QString wav = Wav("song.wav", 1);
    QByteArray list = testsupport::ReadFile(BurnList({{wav, QString("Song")}}));
    // The closing "</XML>\r\n" is removed, so each tail follows the real section and closes the
    // list itself, except many-bytes, which has no tail.
    list.chop(QByteArray("</XML>\r\n").size());
    QByteArray lines;
    // Each line is five bytes: 300,000 of them make 1,500,000 bytes of short lines.
    for (int n = 0; n < 300000; ++n) lines += "<a>\r\n";
    const struct {
        const char* name;
        QByteArray tail;
        qint64 sparseSize;  // the file is then made this long with a hole of zero bytes
    } cases[] = {
        {"long-line.xml", "<Param Name=\"Comments\" Value=\"" + QByteArray(300 << 10, 'x') + "\" />\r\n</XML>\r\n", 0},
        {"many-lines.xml", lines + "</XML>\r\n", 0},
        {"many-bytes.xml", QByteArray(), qint64(48) << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.filePath(c.name);
        testsupport::WriteFile(path, list + c.tail);
        if (c.sparseSize > 0) {
            // truncate lengthens the file to 48 << 20 = 50,331,648 bytes. The added part reads
            // back as zeros, and no closing line follows.
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), c.sparseSize), 0);
        }
        const QFileInfo before(path);
        messages.shown.clear();
        Open(path);
        EXPECT_FALSE(w->picTracks->isHidden());
        EXPECT_EQ(w->lstATracks->count() + w->lstTracks->count(), 0);
        EXPECT_EQ(messages.Prompts(), QStringList({path + "\r\nThis file is too large to be a track list."}));
        const QFileInfo after(path);
        // Equal size and modification time show that nothing wrote to the file, including the 48
        // MB one, whose bytes are not compared.
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        // Only the files without the added zeros are compared byte for byte.
        if (c.sparseSize == 0) {
            EXPECT_EQ(testsupport::ReadFile(path), list + c.tail);
        }
        // Matching "name*" finds only the file itself: nothing such as .damaged or .tmp was put
        // beside it.
        EXPECT_EQ(QDir(files.path()).entryList({QString(c.name) + "*"}), QStringList{c.name});
        w.reset();
    }
}

// A file named on the command line that is no track list (a recording, a song, a picture) is only
// read: it stays byte for byte and nothing is put beside it.
TEST_F(DiscwrightTest, AFileThatIsNoTrackListIsLeftAsItIs) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"song.wav", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00", 24)},
        {"tune.mp3", QByteArray("ID3\x03\x00\x00\x00\x00\x00\x0a\xff\xfb\x90\x00\r\n<Track1>\r\n", 26)},
        {"picture.gif", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00;", 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.filePath(c.name);
        testsupport::WriteFile(path, c.bytes);
        Open(path);
        EXPECT_EQ(testsupport::ReadFile(path), c.bytes);
        // The name pattern finds only the file, so no sibling file was written next to it.
        EXPECT_EQ(QDir(files.path()).entryList({QString(c.name) + "*"}), QStringList{c.name});
        EXPECT_EQ(w->lstTracks->count(), 0);
        w.reset();
    }
}

// A burn list that is missing, or that is no regular file (a FIFO, which would wait for a writer
// for good, a folder), offers manual entry at once.
TEST_F(DiscwrightTest, AMissingBurnListOffersManualEntry) {
    const QString pipe = files.filePath("pipe.xml");
    // FifoWatch puts a FIFO at pipe.xml and reports whether anything opened it for reading. It
    // stands beside a missing file under a missing folder and a folder.
    testsupport::FifoWatch watch(pipe);
    for (const QString& list : {files.filePath("gone/recording.xml"), pipe, files.path()}) {
        SCOPED_TRACE(list.toStdString());
        Open(list);
        EXPECT_FALSE(w->picError->isHidden());
        EXPECT_EQ(w->lblStartError->text(),
                  "The burn list cannot be found. Click Next to enter track filenames manually, or click Exit to "
                  "return.");
        ASSERT_TRUE(w->cmdNext->isEnabled());
        // Next on the error page leads to the empty track page. There Next is off again, since no
        // track is on the CD list.
        w->cmdNext_Click();
        EXPECT_TRUE(w->picError->isHidden());
        EXPECT_FALSE(w->picTracks->isHidden());
        EXPECT_FALSE(w->cmdNext->isEnabled());
        w.reset();
    }
    // The FIFO was never opened, so no load waited on it.
    EXPECT_FALSE(watch.OpenedForReading());
}

// Started without a disc, the caption names a nominal CD; once a disc is found it names that
// disc's capacity. The insert-disc panel never covers the capacity bar or its texts, and the four
// arrows are alike.
TEST_F(DiscwrightTest, TheCaptionFollowsTheDiscFoundAndTheInsertPanelHidesNothing) {
    writer.SetTray("none");
    // (79 * 60 + 57) * 75 = 359,775 blocks, which is 1:19:57. With the tray empty the caption
    // still shows the nominal 1:20:00.
    writer.Configure({{"capacity", QString::number((79 * 60 + 57) * 75)}});
    Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
    EXPECT_TRUE(w->lblMediaSize->text().endsWith(" of 1:20:00")) << w->lblMediaSize->text().toStdString();
    EXPECT_FALSE(w->picInsertCD->isHidden());
    for (QWidget* shown : {static_cast<QWidget*>(w->barDisc), static_cast<QWidget*>(w->lblMediaSize),
                           static_cast<QWidget*>(w->lblDiscUsed)}) {
        SCOPED_TRACE(shown->objectName().toStdString());
        // A panel that overlaps nothing shares no point with the bar or either label.
        EXPECT_FALSE(w->picInsertCD->geometry().intersects(shown->geometry()));
    }
    writer.SetTray("blank");
    // Calling the timer slot directly runs one check of the drive without waiting for the timer.
    w->timMedia_Timer();
    EXPECT_TRUE(w->picInsertCD->isHidden());
    EXPECT_TRUE(w->lblMediaSize->text().endsWith(" of 1:19:57")) << w->lblMediaSize->text().toStdString();

    for (QPushButton* arrow : {w->cmdAddTrack, w->cmdRemoveTrack, w->cmdMoveUp, w->cmdMoveDown}) {
        SCOPED_TRACE(arrow->objectName().toStdString());
        // Each arrow is a single character of text with no icon, the same for all four.
        EXPECT_EQ(arrow->text().size(), 1);
        EXPECT_TRUE(arrow->icon().isNull());
    }
}

TEST_F(DiscwrightTest, NoArgumentOrNoTracksGiveTheEmptyTrackPage) {
    // Both inputs give the empty page: no argument at all, and a list written with no tracks.
    for (const QString& arg : {QString(), BurnList({}, "empty.xml")}) {
        SCOPED_TRACE(arg.toStdString());
        Open(arg);
        EXPECT_FALSE(w->picTracks->isHidden());
        EXPECT_EQ(w->lstATracks->count() + w->lstTracks->count(), 0);
        EXPECT_FALSE(w->cmdNext->isEnabled());
    }
}

TEST_F(DiscwrightTest, WithoutADiscTracksStillFitANominalCdAndTheInsertPanelShows) {
    writer.SetTray("none");
    Open(BurnList({{Wav("a.wav", 5), QString("A")}, {Wav("b.wav", 5), QString("B")}}));
    EXPECT_EQ(Items(w->lstTracks), QStringList({"A", "B"}));
    // With no disc, DiscCapacity is 0. The tracks are still placed on the CD list against the
    // nominal size, and the bar's maximum falls back to 1.
    EXPECT_EQ(w->DiscCapacity, 0);
    EXPECT_FALSE(w->picInsertCD->isHidden());
    EXPECT_EQ(w->barDisc->maximum(), 1);
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_TRUE(messages.shown.isEmpty());
    // A blank disc goes in: within a tick of the media timer the page is ready.
    writer.SetTray("blank");
    w->timMedia_Timer();
    EXPECT_TRUE(w->picInsertCD->isHidden());
    // The default virtual disc reads 80 here, the same disc whose caption shows 1:19:57 in the
    // capacity test.
    EXPECT_EQ(w->DiscCapacity, 80);
    EXPECT_TRUE(w->cmdNext->isEnabled());
}

TEST_F(DiscwrightTest, NoWriterShowsTheStartErrorPage) {
    // A failing start of the writer and a machine with no writer both end on the same start-error
    // page.
    for (const char* fail : {"init", "nowriter"}) {
        SCOPED_TRACE(fail);
        writer.Configure({{"fail", fail}});
        Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
        EXPECT_FALSE(w->picError->isHidden());
        EXPECT_FALSE(w->imgNoDiscwright->isHidden());
        EXPECT_EQ(w->lblStartError->text(), "Your computer does not have a compatable CD-Burner installed.");
        EXPECT_FALSE(w->cmdNext->isEnabled());
        // The marker is written even when no writer is found.
        EXPECT_TRUE(MarkerExists());
    }
}

TEST_F(DiscwrightTest, BurnerSettingSelectsTheWriterByExactName) {
    // The second writer is chosen only by its exact name. A different case or an unknown name
    // falls back to index 0, and a null setting means the settings file has no CDRecording
    // section.
    writer.Configure({{"writers", "Alpha CD-RW,Beta CD-R"}});
    const struct { const char* setting; int selected; } cases[] = {
        {nullptr, 0}, {"Beta CD-R", 1}, {"beta cd-r", 0}, {"Gamma", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "NA");
        QStringList lines{"<XML Version=\"Cobaltmere\">"};
        if (c.setting)
            lines << "     <CDRecording>" << QString("          <Param Name=\"Burner\" Value=\"%1\" />").arg(c.setting)
                  << "     </CDRecording>";
        lines << "</XML>";
        // settings.xml is rewritten before each Open, so each case starts from its own settings.
        testsupport::WriteFile(core::UserDataFolder() + "settings.xml", lines.join("\r\n").toUtf8() + "\r\n");
        Open(QString());
        EXPECT_EQ(w->cboRecorder->count(), 2);
        EXPECT_EQ(w->cboRecorder->currentIndex(), c.selected);
        EXPECT_EQ(w->Device, w->Engine ? w->Device : nullptr);
        EXPECT_EQ(w->Device->DeviceName(), c.selected == 0 ? "Alpha CD-RW" : "Beta CD-R");
    }
}

// Speeds come in the writer's units and are shown at 176.4 per x: 7056 gives 40.0x and 88 gives
// ".5x". No speed list gives a single MAX entry with the value 0.
TEST_F(DiscwrightTest, SpeedsFastestFirstOrMaxAndTheUnderrunOption) {
    const struct {
        QMap<QString, QString> keys;
        QStringList speeds;
        QList<int> values;
        bool underrun;
    } cases[] = {
        {{}, {"MAX"}, {0}, true},
        {{{"speeds", "7056,1764,706"}, {"underrun", "false"}}, {"40.0x", "10.0x", "4.0x"}, {7056, 1764, 706}, false},
        {{{"speeds", "88"}}, {".5x"}, {88}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speeds.join(",").toStdString());
        writer.Configure(c.keys);
        Open(QString());
        QStringList texts;
        QList<int> values;
        for (int i = 0; i < w->cboSpeed->count(); ++i) {
            texts << w->cboSpeed->itemText(i);
            values << w->cboSpeed->itemData(i).toInt();
        }
        EXPECT_EQ(texts, c.speeds);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(w->cboSpeed->currentIndex(), 0);
        // With underrun protection turned off, the box is both disabled and unchecked. Otherwise
        // it is enabled and checked.
        EXPECT_EQ(w->chkUseBufferProtect->isEnabled(), c.underrun);
        EXPECT_EQ(w->chkUseBufferProtect->isChecked(), c.underrun);
    }
}

TEST_F(DiscwrightTest, CapacityDisplayAgainstTheDisc) {
    Open(BurnList({{Wav("a.wav", 20 * kMinute), QString("A")}, {Wav("b.wav", 25 * kMinute), QString("B")}}));
    ASSERT_EQ(w->lstTracks->count(), 2);
    // 20 + 25 minutes show as 45 used on a bar of 80, against the default disc of 1:19:57.
    w->CalcDiscSize();
    EXPECT_EQ(w->lblDiscUsed->text(), "45 min. used");
    EXPECT_EQ(w->barDisc->value(), 45);
    EXPECT_EQ(w->barDisc->maximum(), 80);
    const QColor normal = w->lblDiscUsed->palette().color(QPalette::WindowText);
    // Below the capacity the label keeps its normal colour, which is not red.
    EXPECT_NE(normal, QColor(255, 0, 0));
    EXPECT_EQ(w->lblMediaSize->text(), "0:45:00 of 1:19:57");

    // The tracks grow to 81 minutes on a bigger disc, then an 80-minute disc goes in.
    writer.Configure({{"capacity", QString::number(100 * 60 * 75)}});
    w->timMedia_Timer();
    // The picker's queued answer is the file its dialog returns. cmdAddWave_Click puts that file
    // in the available list, and cmdAddTrack_Click moves it onto the CD.
    picker.answers << Wav("c.wav", 36 * kMinute);
    w->cmdAddWave_Click();
    w->cmdAddTrack_Click();
    ASSERT_EQ(w->lstTracks->count(), 3);
    // An empty configuration brings back the default disc, and the next check of the drive reads
    // its smaller capacity.
    writer.Configure({});
    w->timMedia_Timer();
    EXPECT_EQ(w->lblDiscUsed->text(), "81 min. used");
    EXPECT_EQ(w->lblDiscUsed->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // 81 is above the bar's maximum: the bar stays where the smaller disc left it, full.
    EXPECT_EQ(w->barDisc->value(), 80);
    EXPECT_EQ(w->barDisc->maximum(), 80);
    // The write refuses before it starts.
    w->cmdNext_Click();
    EXPECT_EQ(messages.Prompts().last(),
              "The CD image is larger than the available space.  Please try removing a track, and then try again.");
    EXPECT_TRUE(w->cmdBack->isEnabled());
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    EXPECT_FALSE(w->cmdCancelCD->isEnabled());
    EXPECT_EQ(writer.CountCalls("StartWrite"), 0);
}

TEST_F(DiscwrightTest, ListsMoveAndTheProjectFollows) {
    const QString a = Wav("a.wav", 5), b = Wav("b.wav", 5), c = Wav("c.wav", 5);
    Open(BurnList({{a, QString("A")}, {b, QString("B")}, {c, QString("C")}}));
    w->lstTracks->setCurrentRow(0);
    // Two moves down take A from row 0 to row 2, and the selection follows it.
    w->cmdMoveDown_Click();
    w->cmdMoveDown_Click();
    EXPECT_EQ(Items(w->lstTracks), QStringList({"B", "C", "A"}));
    EXPECT_EQ(w->lstTracks->currentRow(), 2);
    w->cmdMoveUp_Click();
    EXPECT_EQ(Items(w->lstTracks), QStringList({"B", "A", "C"}));
    // Removing the last item selects the one before; the item keeps its number and file.
    w->lstTracks->setCurrentRow(2);
    // Removing the last row selects the one before it. C moves to the available list and keeps its
    // file in the properties.
    w->cmdRemoveTrack_Click();
    EXPECT_EQ(Items(w->lstTracks), QStringList({"B", "A"}));
    EXPECT_EQ(w->lstTracks->currentRow(), 1);
    EXPECT_EQ(Items(w->lstATracks), QStringList({"C"}));
    EXPECT_EQ(w->lblTPFilename->text(), c);
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 2);
    // Written in the list's order, each with its own file.
    writer.ClearCalls();
    ASSERT_TRUE(WriteDisc());
    QStringList added;
    for (const QJsonObject& call : writer.Calls())
        if (call.value("call") == "AddFile") added << call.value("args").toArray().at(0).toString();
    EXPECT_EQ(added, QStringList({b, a}));
}

TEST_F(DiscwrightTest, AddedFilesShowTheirPathAndRefusedOnesSaySoOnce) {
    Open(QString());
    const QString text = files.filePath("notes.mp3");
    testsupport::WriteFile(text, "no sound in here\n");
    // Two answers are queued for two adds: a wav with an upper-case extension, and a text file
    // named .mp3.
    picker.answers << Wav("My Song.WAV", 5) << text;
    w->cmdAddWave_Click();
    EXPECT_EQ(picker.titles.value(0), "Add Audio File");
    EXPECT_EQ(picker.filters.value(0), "All Supported Formats (*.wav, *.mp3, *.wma)|*.wav; *.mp3; *.wma");
    // The available list shows the whole path, while the properties name shows only the file name.
    EXPECT_EQ(Items(w->lstATracks), QStringList({files.filePath("My Song.WAV")}));
    EXPECT_EQ(w->lblTPName->text(), "My Song.WAV");
    EXPECT_EQ(w->lblTPFilename->text(), files.filePath("My Song.WAV"));
    // Adding accepts the text file without a word. Only putting it on the CD checks it, with one
    // critical box, and both files stay available.
    w->cmdAddWave_Click();
    w->cmdAddTrack_Click();
    EXPECT_EQ(messages.Prompts(), QStringList({"This file is not in the correct audio format."}));
    EXPECT_EQ(messages.shown.value(0).style, common::vbCritical);
    EXPECT_EQ(Items(w->lstATracks).size(), 2);
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 0);
}

TEST_F(DiscwrightTest, AWriteCallsTheEngineInItsOrderAndShowsTheFinishPanel) {
    const QString list = BurnList({{Wav("a.wav", 5), QString("A")}, {Wav("b.wav", 5), QString("B")}});
    Open(list);
    writer.ClearCalls();
    ASSERT_TRUE(WriteDisc());
    QStringList engineCalls;
    // Calls of RefreshDevice, Supports and EjectDisc are dropped from the list. Every other call
    // must come in exactly this order.
    for (const QString& name : writer.CallNames())
        if (name != "RefreshDevice" && name != "Supports" && name != "EjectDisc") engineCalls << name;
    EXPECT_EQ(engineCalls, QStringList({"ClearProject", "AddFile", "AddFile", "EngineOptionB", "WriteSpeed",
                                        "BufferUnderrunProtection", "EngineOptionA", "TestMode", "StartWrite"}));
    const QList<QJsonObject> calls = writer.Calls();
    for (const QJsonObject& call : calls) {
        const QString name = call.value("call").toString();
        // AddFile's second argument and every other call's first argument are compared with the
        // values the write must pass.
        const int first = call.value("args").toArray().at(name == "AddFile" ? 1 : 0).toInt();
        if (name == "AddFile") {
            EXPECT_EQ(first, 500);
        } else if (name == "EngineOptionB") {
            EXPECT_EQ(first, 1);
        } else if (name == "EngineOptionA") {
            EXPECT_EQ(first, 232);
        }
    }
    EXPECT_FALSE(w->picFinish->isHidden());
    EXPECT_EQ(w->lblBurnWait->text(), "The CD was created.");
    EXPECT_EQ(w->lblStatus->text(), "Finished disc.");
    EXPECT_EQ(w->barProject->value(), 100);
    EXPECT_TRUE(w->optEnd->isChecked());
    EXPECT_EQ(w->cmdNext->text(), "&Next");
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    EXPECT_FALSE(w->cmdCancelCD->isEnabled());
    // A real write leaves one image pair in the writer's folder: disc-001.bin and disc-001.cue.
    EXPECT_EQ(writer.Images(), QStringList({"disc-001.bin", "disc-001.cue"}));
}

TEST_F(DiscwrightTest, EjectRequestsAfterAWrite) {
    // The expected ejects follow one rule: one for a real write, plus one more when the eject box
    // is checked. A test write ejects once with the box and not at all without it.
    const struct { bool ejectBox, testMode; int ejects; } cases[] = {
        {false, false, 1}, {true, false, 2}, {false, true, 0}, {true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "eject box " << c.ejectBox << ", test mode " << c.testMode);
        writer.SetTray("blank");
        // A test.txt file in the user data folder turns on test mode, and a prompt says so.
        const QString test = core::UserDataFolder() + "test.txt";
        if (c.testMode) testsupport::WriteFile(test, "");
        else QFile::remove(test);
        Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
        w->chkEjectCD->setChecked(c.ejectBox);
        writer.ClearCalls();
        messages.shown.clear();
        const qsizetype images = writer.Images().size();
        ASSERT_TRUE(WriteDisc());
        EXPECT_EQ(writer.CountCalls("EjectDisc"), c.ejects);
        EXPECT_EQ(messages.Prompts().contains("Test.txt file present, using Debug test mode."), c.testMode);
        EXPECT_EQ(w->Engine->TestMode(), c.testMode);
        // A test write adds no images, while a real write adds the .bin and .cue pair.
        EXPECT_EQ(writer.Images().size(), images + (c.testMode ? 0 : 2));
        EXPECT_EQ(w->lblBurnWait->text(),
                  c.testMode ? "The test write is finished. No CD was written." : "The CD was created.");
    }
}

TEST_F(DiscwrightTest, RemoveTracksSettingSetsTheBox) {
    // The expected state of the box for each RemoveTracks value: 0 is unchecked, 2 is partly
    // checked, and 1, 7 or no setting are checked.
    const struct { const char* value; Qt::CheckState state; } cases[] = {
        {nullptr, Qt::Checked}, {"0", Qt::Unchecked}, {"1", Qt::Checked}, {"2", Qt::PartiallyChecked},
        {"7", Qt::Checked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        QStringList lines{"<XML Version=\"Cobaltmere\">"};
        if (c.value)
            lines << "     <CDRecording>" << QString("          <Param Name=\"RemoveTracks\" Value=\"%1\" />").arg(c.value)
                  << "     </CDRecording>";
        lines << "</XML>";
        testsupport::WriteFile(core::UserDataFolder() + "settings.xml", lines.join("\r\n").toUtf8() + "\r\n");
        writer.SetTray("blank");
        Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
        ASSERT_TRUE(WriteDisc());
        EXPECT_EQ(w->chkRemove->checkState(), c.state);
    }
}

TEST_F(DiscwrightTest, BurnAnotherCdStartsAfreshAndRemovesTheBurntTracks) {
    Open(BurnList({{Wav("a.wav", 3 * kMinute), QString("A")}}));
    picker.answers << Wav("b.wav", 5);
    // b.wav stays available, so the finish panel preselects "Burn another CD".
    w->cmdAddWave_Click();  // still available: "Burn another CD" is preselected
    ASSERT_EQ(w->lblMediaSize->text(), "0:03:00 of 1:19:57");
    ASSERT_TRUE(WriteDisc());
    EXPECT_TRUE(w->optCD->isChecked());
    ASSERT_EQ(w->chkRemove->checkState(), Qt::Checked);
    // Next with "Burn another CD" and the remove box checked opens a fresh track page. The CD list
    // and the project are emptied and the written disc is ejected.
    w->cmdNext_Click();
    EXPECT_FALSE(w->picTracks->isHidden());
    EXPECT_EQ(w->lstTracks->count(), 0);
    EXPECT_EQ(w->Engine->ProjectTrackCount(), 0);
    EXPECT_FALSE(w->picInsertCD->isHidden());  // the written disc was ejected
    // The capacity display counts nothing of the burnt tracks, at once and not at the next tick.
    EXPECT_EQ(w->lblMediaSize->text(), "0:00:00 of 1:20:00");
    EXPECT_EQ(w->lblDiscUsed->text(), "0 min. used");
    EXPECT_EQ(w->barDisc->value(), 0);
    EXPECT_FALSE(w->cmdNext->isEnabled()) << "nothing to write";
    writer.SetTray("blank");
    w->timMedia_Timer();
    w->lstATracks->setCurrentRow(0);
    w->cmdAddTrack_Click();
    ASSERT_EQ(w->lstTracks->count(), 1);
    // The second write starts from "Starting..." and empty bars, and offers Cancel Burn again.
    writer.Configure({{"pace", "1"}});
    QString statusAtStart;
    int barAtStart = -1;
    bool cancelAtStart = false;
    QObject context;
    // The lambda records the window's state at the first Progress signal only, since barAtStart
    // stops being negative after that. The connection ends when context goes out of scope.
    QObject::connect(w->Engine, &disc::Engine::Progress, &context, [&](int, int, int, int) {
        if (barAtStart < 0) {
            statusAtStart = w->lblStatus->text();
            barAtStart = w->barProject->value() + w->barTrack->value();
            cancelAtStart = w->cmdCancelCD->isEnabled();
        }
    });
    w->cmdNext_Click();
    EXPECT_EQ(w->lblStatus->text(), "Starting...");
    EXPECT_EQ(w->barProject->value(), 0);
    EXPECT_EQ(w->barTrack->value(), 0);
    EXPECT_TRUE(w->cmdCancelCD->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    // Bars that add up to 0 at the first report show that the second write did not start from the
    // first write's full bars.
    EXPECT_EQ(barAtStart, 0);
    EXPECT_TRUE(cancelAtStart);
}

// A test write leaves the disc in the drive, so the drive check alone would let Next stay on;
// with the burnt tracks removed there is nothing to write, and Next says so at once.
TEST_F(DiscwrightTest, AfterATestWriteNextIsOffOnceTheBurntTracksAreRemoved) {
    // With test.txt present the write is a test write, so the disc stays in the drive.
    testsupport::WriteFile(core::UserDataFolder() + "test.txt", "");
    writer.SetTray("blank");
    Open(BurnList({{Wav("a.wav", 5), QString("A")}, {Wav("b.wav", 5), QString("B")}}));
    w->lstTracks->setCurrentRow(1);
    w->cmdRemoveTrack_Click();  // B stays available, so "Burn another CD" is preselected
    ASSERT_TRUE(WriteDisc());
    ASSERT_TRUE(w->Engine->TestMode());
    ASSERT_TRUE(w->optCD->isChecked());
    ASSERT_EQ(w->chkRemove->checkState(), Qt::Checked);
    messages.shown.clear();
    writer.ClearCalls();

    w->cmdNext_Click();
    ASSERT_FALSE(w->picTracks->isHidden());
    EXPECT_TRUE(w->picInsertCD->isHidden()) << "the disc is still in";
    EXPECT_EQ(w->lstTracks->count(), 0);
    EXPECT_FALSE(w->cmdNext->isEnabled());
    // A click before the next look at the drive starts nothing and asks nothing.
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    EXPECT_TRUE(w->picBurn->isHidden());
    EXPECT_EQ(writer.CountCalls("StartWrite"), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
    // A track put on the CD again turns it on.
    w->lstATracks->setCurrentRow(0);
    w->cmdAddTrack_Click();
    ASSERT_EQ(w->lstTracks->count(), 1);
    EXPECT_TRUE(w->cmdNext->isEnabled());
}

TEST_F(DiscwrightTest, CancelAskedFirstThenEndsInTheCancelledPanel) {
    writer.Configure({{"pace", "1"}});
    Open(BurnList({{Wav("a.wav", 20), QString("A")}}));
    w->cmdNext_Click();
    QTest::qWait(300);
    // The fake box gives back queued answers in order. No leaves the write going, so Cancel Burn
    // stays enabled.
    messages.answers << common::vbNo;
    w->cmdCancelCD_Click();
    EXPECT_EQ(messages.shown.last().prompt, "Are you sure you want to cancel? The disc will be unusable.");
    // The question's default button is the second one, No.
    EXPECT_EQ(messages.shown.last().style, common::vbYesNo | common::vbQuestion | common::vbDefaultButton2);
    EXPECT_EQ(messages.shown.last().title, "Cancel");
    EXPECT_TRUE(w->cmdCancelCD->isEnabled());
    EXPECT_TRUE(w->Engine->Writing());
    messages.answers << common::vbYes;
    w->cmdCancelCD_Click();
    EXPECT_EQ(w->lblStatus->text(), "Cancelling...");
    EXPECT_FALSE(w->cmdCancelCD->isEnabled());
    // The wait allows up to 10 seconds for the paced write to wind down after the cancel.
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_EQ(w->lblError->text(), "CD-Burning was canceled. Click Back to start again.");
    // Nothing above the panel goes on saying the CD is being made.
    EXPECT_EQ(w->lblStatus->text(), "Canceled.");
    EXPECT_EQ(w->lblBurnWait->text(), "The CD was not created.");
    EXPECT_TRUE(w->cmdBack->isEnabled());
    EXPECT_FALSE(w->cmdCancel->isEnabled());
    EXPECT_FALSE(w->cmdNext->isEnabled());
    // A cancelled write leaves no image in the writer's folder.
    EXPECT_TRUE(writer.Images().isEmpty());
    // Back returns to the lists as they were.
    w->cmdBack_Click();
    EXPECT_FALSE(w->picTracks->isHidden());
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    EXPECT_EQ(Items(w->lstTracks), QStringList({"A"}));
}

TEST_F(DiscwrightTest, ForcedFailuresShowTheirError) {
    // A device failure on track 1 gives the same text as BuildBurnErrorText's device case, and
    // Exit stays off after it. A refused start gives the restart message and leaves Exit on.
    const struct { QMap<QString, QString> keys; const char* error; const char* status; bool exitEnabled; } cases[] = {
        {{{"fail", "track:1"}, {"error_code", "5"}, {"error_text1", "A"}, {"error_text2", "B"}, {"error_text3", "C"}},
         "Device Error: (5)   A\r\nB - C", "Write Error!", false},
        {{{"fail", "start"}}, "Disc Write could not be started. Please restart your computer and try again.",
         "The write did not start.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        writer.Configure(c.keys);
        writer.SetTray("blank");
        Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
        ASSERT_TRUE(WriteDisc());
        EXPECT_FALSE(w->picBurnError->isHidden());
        EXPECT_EQ(w->lblError->text(), c.error);
        // Above the error panel nothing goes on saying the CD is being made.
        EXPECT_EQ(w->lblBurnWait->text(), "The CD was not created.");
        EXPECT_EQ(w->lblStatus->text(), c.status);
        EXPECT_TRUE(w->cmdBack->isEnabled());
        EXPECT_EQ(w->cmdCancel->isEnabled(), c.exitEnabled);
        EXPECT_FALSE(w->cmdCancelCD->isEnabled());
        // Neither failure leaves an image behind.
        EXPECT_TRUE(writer.Images().isEmpty());
    }
}

TEST_F(DiscwrightTest, StartRefusalsBeforeTheWrite) {
    const QString list = BurnList({{Wav("a.wav", 5), QString("A")}, {files.filePath("gone.wav"), QString("B")}});
    // 100000 blocks is about 22 minutes, so only the missing file keeps B off the CD.
    writer.Configure({{"capacity", "100000"}});
    Open(list);
    ASSERT_EQ(Items(w->lstTracks), QStringList({"A"}));
    // The missing file was left out as the list was loaded, and the message said why.
    EXPECT_EQ(messages.Prompts(),
              QStringList({"These tracks of the burn list were left out:\r\nTrack 2 (B): its file cannot be found."}));
    // Next with an empty CD list.
    w->lstTracks->setCurrentRow(0);
    w->cmdRemoveTrack_Click();
    // Next is forced on so that the click reaches the empty-list refusal. A disabled button would
    // never get that far.
    w->cmdNext->setEnabled(true);
    w->cmdNext_Click();
    EXPECT_EQ(messages.Prompts().last(), "You need to select at least one track before you can burn a CD.");
    EXPECT_FALSE(w->picTracks->isHidden());
    // A written disc in the drive.
    w->lstATracks->setCurrentRow(w->lstATracks->count() - 1);
    w->cmdAddTrack_Click();
    writer.SetTray("written");
    w->cmdNext_Click();
    EXPECT_EQ(messages.Prompts().last(), "Please insert a blank disc before continuing.");
    EXPECT_TRUE(w->cmdBack->isEnabled());
    // The page says the same and no longer "Please wait" / "Starting...".
    EXPECT_FALSE(w->picBurnError->isHidden());
    EXPECT_EQ(w->lblError->text(), "Please insert a blank disc before continuing.");
    EXPECT_EQ(w->lblBurnWait->text(), "The CD was not created.");
    EXPECT_EQ(w->lblStatus->text(), "The write did not start.");
    w->cmdBack_Click();
    // No disc at all.
    writer.SetTray("none");
    // Next is forced on again after Back, so the click reaches the check for a missing disc.
    w->cmdNext->setEnabled(true);
    w->cmdNext_Click();
    EXPECT_EQ(w->lblError->text(), "There is no disc loaded. Please insert one and try again.");
    EXPECT_EQ(writer.CountCalls("StartWrite"), 0);
}

TEST_F(DiscwrightTest, AFileWarningLetsTheWriteGoOnAndShowsItsBoxAfterwards) {
    // The forced warning on track 1's file does not stop the write. The image is still made and
    // the box follows.
    writer.Configure({{"fail", "warning:1"}});
    const QString a = Wav("a.wav", 5);
    Open(BurnList({{a, QString("A")}}));
    ASSERT_TRUE(WriteDisc());
    // The 50 ms wait runs the event loop again before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(w->picFinish->isHidden());
    EXPECT_TRUE(messages.Prompts().contains("File Warning:" + a));
    EXPECT_EQ(writer.Images(), QStringList({"disc-001.bin", "disc-001.cue"}));
}

// ---------------------------------------------------------------- marker and exit code

TEST_F(DiscwrightTest, LeavingAfterAWrittenDiscDeletesTheMarker) {
    // Two ways out follow a written disc: Nothing plus Next, or Exit on the finish panel. Neither
    // asks a question, and both delete the marker and exit with 0.
    for (bool byNext : {true, false}) {
        SCOPED_TRACE(byNext ? "Nothing + Next" : "Exit on the finish panel");
        writer.SetTray("blank");
        Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
        ASSERT_TRUE(MarkerExists());
        ASSERT_TRUE(WriteDisc());
        messages.shown.clear();
        if (byNext) {
            w->optEnd->setChecked(true);
            w->cmdNext_Click();
        } else {
            w->cmdCancel_Click();
        }
        ASSERT_TRUE(WaitForExit());
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_FALSE(MarkerExists());
        EXPECT_EQ(w->ExitCode(), 0);
    }
}

TEST_F(DiscwrightTest, EveryOtherWayOutLeavesTheMarker) {
    // Each of the five ways leaves the marker in place and exits with code 1.
    enum Way { ExitAnsweredYes, AfterTestWrite, AnotherCdThenExit, NoWriterExit, CloseBoxAnsweredYes };
    for (Way way : {ExitAnsweredYes, AfterTestWrite, AnotherCdThenExit, NoWriterExit, CloseBoxAnsweredYes}) {
        SCOPED_TRACE(int(way));
        writer.Configure(way == NoWriterExit ? QMap<QString, QString>{{"fail", "nowriter"}} : QMap<QString, QString>{});
        writer.SetTray("blank");
        const QString test = core::UserDataFolder() + "test.txt";
        if (way == AfterTestWrite) testsupport::WriteFile(test, "");
        else QFile::remove(test);
        Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
        if (way == AfterTestWrite || way == AnotherCdThenExit) {
            // AnotherCdThenExit first writes a disc, then goes to a fresh track page before it
            // exits.
            ASSERT_TRUE(WriteDisc());
            if (way == AnotherCdThenExit) {
                w->optCD->setChecked(true);
                w->cmdNext_Click();
            }
        }
        messages.shown.clear();
        if (way == AfterTestWrite) {
            w->optEnd->setChecked(true);
            w->cmdNext_Click();
        } else {
            // The answers are used in order. No keeps the window open after the first try, and Yes
            // lets the second try close it.
            messages.answers << common::vbNo << common::vbYes;
            // The void cast gives both arms of the conditional the same type, since close()
            // returns bool.
            way == CloseBoxAnsweredYes ? (void)w->close() : w->cmdCancel_Click();
            EXPECT_FALSE(w->isHidden());  // No: the program goes on
            way == CloseBoxAnsweredYes ? (void)w->close() : w->cmdCancel_Click();
            EXPECT_EQ(messages.Prompts(), QStringList({"Are you sure you want to exit?", "Are you sure you want to exit?"}));
            EXPECT_EQ(messages.shown.value(1).title, "Exit");
        }
        ASSERT_TRUE(WaitForExit());
        EXPECT_TRUE(MarkerExists());
        EXPECT_EQ(w->ExitCode(), 1);
        QFile::remove(test);
    }
}

TEST_F(DiscwrightTest, ClosingDuringAWriteCancelsItAndWaitsForItsEnd) {
    writer.Configure({{"pace", "1"}});
    Open(BurnList({{Wav("a.wav", 20), QString("A")}}));
    w->cmdNext_Click();
    QTest::qWait(300);
    ASSERT_TRUE(w->Engine->Writing());
    messages.answers << common::vbYes;
    // Closing during a write and answering Yes cancels the write. EndRequested stays false until
    // the write has ended and the window can exit.
    w->close();
    EXPECT_EQ(messages.Prompts(), QStringList({"Are you sure you want to exit?"}));
    EXPECT_EQ(w->lblStatus->text(), "Cancelling...");
    EXPECT_FALSE(w->EndRequested());
    ASSERT_TRUE(WaitForExit(10000));
    EXPECT_FALSE(w->Engine->Writing());
    EXPECT_TRUE(writer.Images().isEmpty());
    EXPECT_TRUE(MarkerExists());
    EXPECT_EQ(w->ExitCode(), 1);
}

}  // namespace

namespace {

TEST_F(DiscwrightTest, WavMp3AndWmaTracksAndHostileNamesMakeTheImageOfTheirDecodes) {
    // 3.3 seconds is 247.5 blocks at 75 per second, so this track ends partway into a block.
    const QString wav = Wav("Track 1.wav", 3.3);
    const QString mp3 = files.filePath("tone.mp3");
    const QString wma = files.filePath("tone.wma");
    ASSERT_TRUE(testsupport::MakeMp3(Wav("for mp3.wav", 4.7), mp3));
    ASSERT_TRUE(testsupport::MakeWma(Wav("for wma.wav", 5.2), wma));
    // The name starts with a dash and holds quotes and $( ), yet the decoder must read it as one
    // file name.
    const QString hostile = files.filePath("-a \"b\" $(x) c.mp3");
    ASSERT_TRUE(QFile::copy(mp3, hostile));
    // ffmpeg turns a wav into mono at 22,050 Hz. The image must still hold its CD-format decode.
    const QString mono = files.filePath("mono 22k.wav");
    ASSERT_TRUE(testsupport::RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", Wav("for mono.wav", 2),
                                                "-ac", "1", "-ar", "22050", mono}));
    // The name holds quotes, an ampersand and angle brackets. It must come back unchanged through
    // the XML list.
    const QString name = "Say \"hi\" & <bye>";
    Open(BurnList({{wav, name}, {mp3, QString("MP3")}, {wma, QString("WMA")}, {hostile, QString("Hostile")},
                   {mono, QString("Mono")}}));
    ASSERT_EQ(Items(w->lstTracks), QStringList({name, "MP3", "WMA", "Hostile", "Mono"}));
    ASSERT_TRUE(WriteDisc());
    ASSERT_FALSE(w->picFinish->isHidden()) << w->lblError->text().toStdString();

    const QByteArray image = testsupport::ReadFile(writer.Folder() + "/disc-001.bin");
    const QString cue = QString::fromUtf8(testsupport::ReadFile(writer.Folder() + "/disc-001.cue"));
    qint64 offset = 0;
    int n = 0;
    for (const QString& file : {wav, mp3, wma, hostile, mono}) {
        SCOPED_TRACE(file.toStdString());
        ++n;
        const QByteArray pcm = testsupport::DecodeCdPcm(file);
        ASSERT_FALSE(pcm.isEmpty());
        // Each track takes whole blocks of 2352 bytes. The next track starts at offset + blocks,
        // and offset counts blocks.
        const qint64 blocks = disc::BlocksForBytes(pcm.size());
        // INDEX gives minutes:seconds:frames, at 4500 blocks a minute and 75 a second. An offset
        // of 248 gives 00:03:23.
        const QString index = QString("  TRACK %1 AUDIO\n    INDEX 01 %2:%3:%4\n")
                                  .arg(n, 2, 10, QChar('0'))
                                  .arg(offset / 4500, 2, 10, QChar('0'))
                                  .arg(offset / 75 % 60, 2, 10, QChar('0'))
                                  .arg(offset % 75, 2, 10, QChar('0'));
        EXPECT_TRUE(cue.contains(index)) << cue.toStdString();
        // The image bytes at offset * 2352 must equal the track's decode exactly.
        EXPECT_TRUE(image.mid(offset * 2352, pcm.size()) == pcm);
        offset += blocks;
    }
    // The image ends where the last track's blocks end, with nothing after them.
    EXPECT_EQ(image.size(), offset * 2352);
    // The cue sheet names only the image.
    EXPECT_FALSE(cue.contains("tone")) << cue.toStdString();
    EXPECT_TRUE(cue.startsWith("FILE \"disc-001.bin\" BINARY\n"));
}

}  // namespace

namespace {

TEST_F(DiscwrightTest, LibburnWithoutAWriterShowsTheStartErrorPage) {
    // The real libburn burner is used here, and the test expects it to find no writer: the
    // start-error page, an empty writer box and a marker on disk.
    w = std::make_unique<cdwriter::frmMain>(disc::CreateLibburnBurner(), std::make_unique<testsupport::FakePlayer>(),
                                            &picker);
    common::SetMainWindow(w.get());
    w->Form_Load(BurnList({{Wav("a.wav", 5), QString("A")}}));
    EXPECT_FALSE(w->picError->isHidden());
    EXPECT_EQ(w->lblStartError->text(), "Your computer does not have a compatable CD-Burner installed.");
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_EQ(w->cboRecorder->count(), 0);
    EXPECT_TRUE(MarkerExists());
}

}  // namespace

namespace {

TEST_F(DiscwrightTest, EachStatusMovesItsBarsAndText) {
    // The preset values of 5 show which bars a report moves: statuses 1 and 3 move both, and 2, 5
    // and 6 move only the track bar. Statuses 7 and 12 leave even the text as it was.
    Open(QString());
    // Overall 40, track 3 at 70: which bars take the report, and the label.
    const struct { int status; const char* text; int track, project; } cases[] = {
        {0, "Preparing Image....", 5, 5},
        {1, "Caching Image... Track 03", 70, 40},
        {2, "Caching... Track 03", 70, 5},
        {3, "Writing Image... Track 03", 70, 40},
        {4, "Closing Track....", 5, 5},
        {5, "Writing Lead-in....", 70, 5},
        {6, "Writing Lead-out....", 70, 5},
        {7, "before", 5, 5},
        {8, "Updating Volume....", 5, 5},
        {11, "Write Error!", 5, 5},
        {12, "before", 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        w->lblStatus->setText("before");
        w->barTrack->setValue(5);
        w->barProject->setValue(5);
        // The arguments are overall 40, track 3 and track 70, then the status under test.
        w->Burner_Progress(40, 3, 70, c.status);
        EXPECT_EQ(w->lblStatus->text(), c.text);
        EXPECT_EQ(w->barTrack->value(), c.track);
        EXPECT_EQ(w->barProject->value(), c.project);
    }
}

}  // namespace
