// The output, MP3, compress and finish pages on the fake main window with scripted services.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest/QTest>

#include "core/paths.h"
#include "output/destination.h"
#include "output/frm_mp3.h"
#include "output/genres.h"
#include "output/playlists.h"
#include "output_fixture.h"
#include "support/fake_launcher.h"
#include "support/queued_call.h"
#include "support/test_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace output {
namespace {

using pagehost::Page;
using settings::ReadSetting;
using settings::WriteSetting;

// An empty file argument reads the settings file the test set up. "<absent>" marks a key that
// isn't there.
QString Setting(const char* key, const char* section) {
    return ReadSetting(QString::fromLatin1(key), QString::fromLatin1(section), "", "<absent>");
}

// Gives the entries in list order, so tests can compare a whole box at once.
QStringList Items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

QStringList Items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// There is no settings file yet, so each loader shows its default and writes it back.
TEST(OutputStart, FirstStartFillings) {
    OutputPages p;
    EXPECT_EQ(p.mp3.cboBitrate->currentText(), "192");
    EXPECT_EQ(Setting("Bitrate", "Encoding\\MP3"), "192");
    EXPECT_EQ(p.wma.cboBitrate->currentText(), "128 kbps Normal Quality");
    EXPECT_EQ(Setting("Profile", "Encoding\\WMA"), "128 kbps Normal Quality");
    // All three save-in boxes get the same three entries and start on the first one.
    for (QComboBox* box : {p.mp3.cboSave, p.wma.cboSave, p.waveCopy.cboWaveCopy}) {
        EXPECT_EQ(Items(box), QStringList({"Desktop", "Documents", "Music"}));
        EXPECT_EQ(box->currentText(), "Desktop");
    }
    EXPECT_EQ(Setting("SaveIn", ""), "Desktop");
    EXPECT_EQ(p.mp3.cboGenre->count(), kGenreCount);
    EXPECT_EQ(p.mp3.cboGenre->currentText(), "Other");
    // The year box runs from 1900 up to the current year, so its last entry is this year.
    const QString thisYear = QString::number(QDate::currentDate().year());
    EXPECT_EQ(p.mp3.cboYear->currentText(), thisYear);
    EXPECT_EQ(p.mp3.cboYear->itemText(0), "1900");
    EXPECT_EQ(p.mp3.cboYear->itemText(p.mp3.cboYear->count() - 1), thisYear);
    // The cover over the tag fields is hidden while tags are on, and tags are on by default.
    EXPECT_TRUE(p.mp3.picID3->isHidden());
}

TEST(OutputStart, StoredChoicesComeBack) {
    struct Case { const char* saveIn; QStringList entries; const char* shown; };
    // One case shows that a stored name matches its entry whatever its case. The other shows that
    // a folder not in the list is added as a fourth entry and shown.
    for (const Case& c : {Case{"DOCUMENTS", {"Desktop", "Documents", "Music"}, "Documents"},
                          Case{"/srv/my music", {"Desktop", "Documents", "Music", "/srv/my music"},
                               "/srv/my music"}}) {
        SCOPED_TRACE(c.saveIn);
        testsupport::TempHome home;
        settings::SetSettingsFilePath(home.File("settings.xml"));
        // Every choice is written before the pages exist, so the loaders find it on their first
        // read.
        WriteSetting(c.saveIn, "SaveIn", "", "");
        WriteSetting("256", "Bitrate", "Encoding\\MP3", "");
        WriteSetting("128 KBPS Normal Quality", "Profile", "Encoding\\WMA", "");
        WriteSetting("0", "ID3", "Encoding\\MP3", "");
        testsupport::FakeWizardHost host;
        OutputPage out(host);
        MP3Page mp3(host);
        WMAPage wma(host);
        WaveCopyPage wave(host);
        wma.WMABitratesLoad();
        out.MakeAutocomplete();
        mp3.MP3OptionsLoad();
        for (QComboBox* box : {mp3.cboSave, wma.cboSave, wave.cboWaveCopy}) {
            EXPECT_EQ(Items(box), c.entries);
            EXPECT_EQ(box->currentText(), c.shown);
        }
        // A stored rate missing from the list is appended after the standard ones rather than
        // sorted in.
        EXPECT_EQ(Items(mp3.cboBitrate), QStringList({"32", "48", "64", "128", "192", "320", "256"}));
        EXPECT_EQ(mp3.cboBitrate->currentText(), "256");
        // The stored profile differs from the list entry only in case. The box shows the list's
        // spelling, and the store ends up holding that spelling.
        EXPECT_EQ(wma.cboBitrate->currentText(), "128 kbps Normal Quality") << "case matters";
        EXPECT_EQ(Setting("Profile", "Encoding\\WMA"), "128 kbps Normal Quality");
        EXPECT_FALSE(mp3.picID3->isHidden()) << "tags off covers the tag fields";
    }
}

TEST(OutputStart, EnteringAfterASplitChoosesTheOutputUsedLast) {
    OutputPages p;
    QRadioButton* const options[] = {p.outputPage.optMP3, p.outputPage.optWMA, p.outputPage.optACD,
                                     p.outputPage.optDPP};
    // The stored value is an index into options. For example, "2" checks optACD and sets the
    // session to AudioCD. "7" and "" check nothing and leave the format None.
    const struct { const char* lastUsed; int checked; } cases[] = {{"2", 2}, {"0", 0}, {"3", 3}, {"7", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastUsed);
        // WMA is checked beforehand, so each case also shows that Enter clears an earlier choice.
        options[1]->setChecked(true);
        // The page is hidden first, so the check at the end shows that Enter made it visible
        // again.
        p.host.HidePage(Page::Output);
        ASSERT_TRUE(WriteSetting(c.lastUsed, "LastUsed", "OutputOptions", ""));
        EXPECT_TRUE(p.outputPage.Enter());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(options[i]->isChecked(), i == c.checked) << i;
        // The session follows the options: the finish page reads the choice from there.
        const pagehost::OutputFormat formats[] = {pagehost::OutputFormat::MP3, pagehost::OutputFormat::WMA,
                                                  pagehost::OutputFormat::AudioCD, pagehost::OutputFormat::Wave};
        EXPECT_EQ(p.host.session.Output.Chosen, c.checked < 0 ? pagehost::OutputFormat::None : formats[c.checked]);
        EXPECT_TRUE(p.host.IsPageVisible(Page::Output));
    }
}

TEST(SaveInBox, TypingAndBrowsingStoreAPickDoesNot) {
    OutputPages p;
    p.mp3.cboSave->lineEdit()->clear();
    // Each keystroke is stored, so the store already holds the whole typed path.
    QTest::keyClicks(p.mp3.cboSave->lineEdit(), "/tmp/x");
    EXPECT_EQ(Setting("SaveIn", ""), "/tmp/x");
    // Choosing an entry from the list leaves the stored folder alone.
    p.mp3.cboSave->setCurrentIndex(2);  // a pick from the list
    EXPECT_EQ(p.mp3.cboSave->currentText(), "Music");
    EXPECT_EQ(Setting("SaveIn", ""), "/tmp/x");

    // The answers are used in order. The empty one stands for a cancelled browse, which changes
    // neither the box nor the store.
    p.shell.folderAnswers << "" << "/picked/folder";
    p.wma.cmdBrowseWMA_Click();  // cancelled
    EXPECT_EQ(Setting("SaveIn", ""), "/tmp/x");
    p.wma.cmdBrowseWMA_Click();
    EXPECT_EQ(p.wma.cboSave->currentText(), "/picked/folder");
    EXPECT_EQ(Setting("SaveIn", ""), "/picked/folder");
    EXPECT_EQ(p.shell.browseTitles.value(0), "Select location for finished media");

    p.shell.folderAnswers << "/wave/folder";
    // The WAV copy box shows the browsed folder but keeps it only on the page.
    p.waveCopy.cmdBrowseWaveCopy_Click();
    EXPECT_EQ(p.waveCopy.cboWaveCopy->currentText(), "/wave/folder");
    EXPECT_EQ(Setting("SaveIn", ""), "/picked/folder") << "the WAV box stores nothing";
}

// Every test here starts on the MP3 page with three split tracks, track 1 shown.
class TagPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        p.Split(3);
        p.ToMP3Page();
    }
    OutputPages p;
};

TEST_F(TagPageTest, ShowAndSaveWithTheTrack1FallbackAndSentinels) {
    MP3Page& m = p.mp3;
    EXPECT_EQ(Items(m.lstTracks), QStringList({"Track 1", "Track 2", "Track 3"}));
    // The session counts tracks from 1: row 0 shows track 1.
    EXPECT_EQ(p.host.session.Output.OutputTrackIndex, 1);
    // Track 1 with no tags: empty fields, this year, Other.
    EXPECT_EQ(m.txtName->text(), "Track 1");
    EXPECT_EQ(m.txtArtist->text(), "");
    EXPECT_EQ(m.cboYear->currentText(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(m.cboGenre->currentText(), "Other");

    m.txtArtist->setText("Band");
    m.txtAlbum->setText("Album");
    m.cboYear->setEditText("1977");
    m.cboGenre->setCurrentText("Rock");
    m.txtComments->setText("side A");
    // Changing the row first saves the fields into the track being left and then fills them from
    // the new one.
    m.lstTracks->setCurrentRow(1);  // saves track 1, shows track 2
    EXPECT_EQ(p.Xml("Artist", 1), "Band");
    EXPECT_EQ(p.Xml("Year", 1), "1977");
    EXPECT_EQ(p.Xml("Genre", 1), "Rock");
    EXPECT_EQ(p.Xml("Comments", 1), "side A");
    // Nothing has been saved for track 2 yet.
    EXPECT_EQ(p.Xml("Artist", 2), "<absent>");
    // Track 2 never shown: track 1's values, no comment.
    EXPECT_EQ(m.txtArtist->text(), "Band");
    EXPECT_EQ(m.txtAlbum->text(), "Album");
    EXPECT_EQ(m.cboYear->currentText(), "1977");
    EXPECT_EQ(m.cboGenre->currentText(), "Rock");
    // Unlike the other tags, the comment is not carried over from track 1.
    EXPECT_EQ(m.txtComments->text(), "");

    // An empty name becomes "Track n", in the file and the list.
    m.txtName->clear();
    // Typed as-is, the text is stored unchanged, as the Artist check below shows.
    m.txtArtist->setText("*NA*");  // typed sentinel
    m.cboYear->setEditText("0000");
    m.lstTracks->setCurrentRow(2);
    EXPECT_EQ(p.Xml("Name", 2), "Track 2");
    EXPECT_EQ(m.lstTracks->item(1)->text(), "Track 2");
    EXPECT_EQ(p.Xml("Artist", 2), "*NA*");
    // On a reload, a stored "*NA*" artist or "0000" year is shown as track 1's value instead.
    m.lstTracks->setCurrentRow(1);
    EXPECT_EQ(m.txtArtist->text(), "Band") << "a stored sentinel shows track 1's value";
    EXPECT_EQ(m.cboYear->currentText(), "1977");
    // A name of blanks, which the store would keep as "", is no name either.
    m.txtName->setText("   ");
    m.lstTracks->setCurrentRow(2);
    EXPECT_EQ(p.Xml("Name", 2), "Track 2");
    EXPECT_EQ(m.lstTracks->item(1)->text(), "Track 2");
    m.lstTracks->setCurrentRow(1);
    EXPECT_EQ(m.txtName->text(), "Track 2");

    // A genre edited by hand shows as Other and is saved as Other.
    WriteSetting("rock", "Genre", "Track3", p.host.session.Tracks.RecordingXmlPath);
    m.lstTracks->setCurrentRow(2);
    EXPECT_EQ(m.cboGenre->currentText(), "Other");
    // Leaving track 3 saves what the box shows, so the hand edit is overwritten with Other.
    m.lstTracks->setCurrentRow(0);
    EXPECT_EQ(p.Xml("Genre", 3), "Other");
}

TEST_F(TagPageTest, HostileTextsShowWhatTheStoreGivesBack) {
    MP3Page& m = p.mp3;
    struct Case { QString typed; QString shown; };
    // Each pair is typed text and what comes back through the store. A leading quote, "=" or
    // blanks are dropped, and "</" gains a space after "<".
    const QList<Case> cases{
        {"\"Live\"", "Live\""},
        {"=x", "x"},
        {"  lead", "lead"},
        {"a</b", "a< /b"},
        {QString::fromUtf8("-o \"Live\" </3 é"), QString::fromUtf8("-o \"Live\" < /3 é")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Select track 1, type, move away to save, and come back to reload from the file.
        m.lstTracks->setCurrentRow(0);
        m.txtName->setText(c.typed);
        m.txtArtist->setText(c.typed);
        m.lstTracks->setCurrentRow(1);
        m.lstTracks->setCurrentRow(0);
        // The list entry shows the stored name, not the typed one.
        EXPECT_EQ(m.lstTracks->item(0)->text(), c.shown);
        EXPECT_EQ(m.txtName->text(), c.shown);
        EXPECT_EQ(m.txtArtist->text(), c.shown);
        EXPECT_EQ(p.Xml("Name", 1), c.shown);
    }
    // The re-selection during the rename is not taken for a click.
    EXPECT_FALSE(p.host.session.Output.TagListUpdating);
}

TEST_F(TagPageTest, BackKeepsTheShownTrackAndTheListReloadsIt) {
    p.mp3.txtName->setText("Opening");
    // Back saves the shown track and sets the index to 0.
    p.mp3.Back();
    EXPECT_EQ(p.host.session.Output.OutputTrackIndex, 0);
    EXPECT_EQ(p.Xml("Name", 1), "Opening");
    // An index of -1 makes the WMA page load its list afresh from recording.xml.
    p.host.session.Output.OutputTrackIndex = -1;
    p.wma.LoadWMAPage();
    EXPECT_EQ(Items(p.wma.lstTracks), QStringList({"Opening", "Track 2", "Track 3"}));
    EXPECT_EQ(p.wma.txtName->text(), "Opening");
    p.wma.txtArtist->setText("Shared");
    p.wma.txtCopyright->setText("(c)");
    // The WMA page writes its tags into the same recording.xml sections the MP3 page uses.
    p.wma.lstTracks->setCurrentRow(1);
    EXPECT_EQ(p.Xml("Artist", 1), "Shared");
    EXPECT_EQ(p.Xml("Copyright", 1), "(c)");
    EXPECT_EQ(p.wma.txtCopyright->text(), "(c)") << "track 1's value for a new track";
}

TEST_F(TagPageTest, Preview) {
    MP3Page& m = p.mp3;
    testsupport::FakePlayer& player = p.host.player;
    // The slider's maximum is the length rounded: 12.6 gives 13.
    player.length = 12.6;
    m.cmdMP3Play_Click();
    EXPECT_EQ(player.file, p.Xml("Filename", 1));
    EXPECT_TRUE(m.slider->isEnabled());
    EXPECT_EQ(m.slider->maximum(), 13);
    EXPECT_TRUE(m.cmdStop->isEnabled());
    EXPECT_TRUE(m.timMP3WMA.isActive());

    // A tick copies the player position into the slider as a whole second: 4.4 shows as 4.
    player.position = 4.4;
    m.timMP3WMA_Timer();
    EXPECT_EQ(m.slider->value(), 4);
    // While the slider is held, ticks leave it alone, so a drag isn't undone.
    m.MP3Slide_MouseDown();
    player.position = 9;
    m.timMP3WMA_Timer();
    EXPECT_EQ(m.slider->value(), 4) << "a held slider stays";
    // Letting go seeks to where the slider was left, here second 7.
    m.slider->setValue(7);
    m.MP3Slide_MouseUp();
    EXPECT_EQ(player.log.last(), "SeekTo(7)");

    // Another track stops the preview first.
    m.lstTracks->setCurrentRow(1);
    EXPECT_FALSE(player.playing);
    // The tick after the stop resets the slider and stops the timer itself.
    m.timMP3WMA_Timer();
    EXPECT_EQ(m.slider->value(), 0);
    EXPECT_FALSE(m.slider->isEnabled());
    EXPECT_FALSE(m.cmdStop->isEnabled());
    EXPECT_FALSE(m.timMP3WMA.isActive());

    // A deleted track file plays nothing.
    QFile::remove(p.Xml("Filename", 2));
    player.log.clear();
    m.cmdMP3Play_Click();
    EXPECT_FALSE(player.log.join(",").contains("PlayFile"));
    EXPECT_FALSE(m.slider->isEnabled());
    EXPECT_FALSE(m.cmdStop->isEnabled());
}

TEST_F(TagPageTest, DestinationRefusedStaysOnThePage) {
    // An empty save-in box is refused before any page change.
    p.mp3.cboSave->setEditText("");
    p.mp3.MP3PageNext();
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_EQ(p.messages.shown.at(0).prompt, "Please choose a location to save the finished files.");
    EXPECT_EQ(p.messages.shown.at(0).title, "Save In");
    EXPECT_EQ(p.messages.shown.at(0).style, 48);
    EXPECT_TRUE(p.host.IsPageVisible(Page::MP3));
    EXPECT_FALSE(p.host.IsPageVisible(Page::MP3Compress));
}

// Pads recording.xml with long key lines until `room` bytes are left under the store's size limit
// (a file of more than 32 MiB is no settings file, and a write that would make one fails).
void FillToTheSizeLimit(const QString& xml, qint64 room) {
    // Appends padding in a section of its own just before the closing tag, so the track sections
    // stay as they were.
    QByteArray bytes = testsupport::ReadFile(xml);
    const QByteArray closing = "</XML>\r\n";
    ASSERT_TRUE(bytes.endsWith(closing));
    bytes.chop(closing.size());
    const QByteArray tail = "</Padding>\r\n" + closing;
    // For example, room 4096 gives 33554432 - 4096 = 33550336 bytes.
    const qint64 target = (qint64(32) << 20) - room;
    bytes += "<Padding>\r\n";
    // Each line's value takes up to 200000 bytes. The last line is sized so the file ends on the
    // target exactly, which the assert below checks.
    for (int n = 0; bytes.size() + tail.size() < target; ++n) {
        const QByteArray head = "<Param Name=\"Pad" + QByteArray::number(n) + "\" Value=\"";
        const QByteArray end = "\" />\r\n";
        const qint64 left = target - tail.size() - bytes.size() - head.size() - end.size();
        bytes += head + QByteArray(int(std::clamp<qint64>(left, 0, 200000)), 'p') + end;
    }
    bytes += tail;
    ASSERT_EQ(bytes.size(), target);
    testsupport::WriteFile(xml, bytes);
    // The file must still be a readable settings file, with track 1 intact, before the test asks
    // it to grow.
    ASSERT_FALSE(settings::IsTooLarge(xml));
    ASSERT_EQ(ReadSetting("Name", "Track1", xml, ""), "Track 1");
}

// Clicks a track in the list with the mouse, as the user does.
void ClickTrack(QListWidget* list, int row) {
    // An empty rectangle would mean the row is not laid out, and a click there would select
    // nothing.
    const QRect rect = list->visualItemRect(list->item(row));
    ASSERT_FALSE(rect.isEmpty());
    // Clicking the viewport goes through the mouse path, so the highlight moves as it does for a
    // user.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// A save that recording.xml does not take is said once per save; what was typed stays in the
// boxes, the list stays on that track (also its highlight after a mouse click), nothing shows as
// saved, and neither another track, Back nor Next leaves it. Once the file takes the tags, the
// same click saves them.
TEST(TagSave, ARefusedSaveIsSaidAndKeepsWhatWasTypedOnThePage) {
    // While it is held, the limit keeps files from growing, so recording.xml can't be rewritten.
    std::optional<testsupport::FileSizeLimit> fullDisk;
    const QString longest(32767, QLatin1Char('c'));  // the box's limit
    struct Case {
        const char* what;
        QString comment;
        QString reason;
        std::function<void(OutputPages&)> refuse;
        std::function<void(OutputPages&)> mend;  // none: nothing brings the file back
    };
    // Refusing breaks the file's writes. Mending lets the same save succeed.
    const QList<Case> cases{
        {"a full disk", "side A", " could not be written: the disk may be full, or the file would grow too large.",
         [&](OutputPages&) { fullDisk.emplace(64); }, [&](OutputPages&) { fullDisk.reset(); }},
        {"the recording folder removed", "side A", " could not be written: its folder no longer exists.",
         [](OutputPages& p) { ASSERT_TRUE(QDir(p.recordDir).removeRecursively()); }, nullptr},
        {"a comment that takes the file past its size limit", longest,
         " could not be written: the disk may be full, or the file would grow too large.",
         [](OutputPages& p) { FillToTheSizeLimit(p.host.session.Tracks.RecordingXmlPath, 4096); },
         [](OutputPages& p) { p.mp3.txtComments->setText("side A"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputPages p;
        p.Split(3);
        p.ToMP3Page();
        MP3Page& m = p.mp3;
        // A usable destination means Next gets as far as saving the tags.
        m.cboSave->setEditText(p.destDir);
        const QString xml = p.host.session.Tracks.RecordingXmlPath;
        c.refuse(p);
        m.txtName->setText("Opening");
        m.txtArtist->setText("Band");
        m.txtComments->setText(c.comment);
        // Each of these three tries to save track 1 and is refused in turn.
        ClickTrack(m.lstTracks, 1);
        m.MP3PageNext();
        m.Back();
        fullDisk.reset();
        QCoreApplication::processEvents();

        ASSERT_EQ(p.messages.shown.size(), 3) << "one for the click, Next and Back each";
        for (const common::MessageRequest& box : p.messages.shown) {
            EXPECT_EQ(box.title, "Track Information");
            EXPECT_EQ(box.style, common::vbExclamation);
            EXPECT_EQ(box.prompt, "The name and tags of track 1 could not be saved.\r\n" +
                                      QDir::toNativeSeparators(xml) + c.reason +
                                      "\r\nWhat you typed is still on the page. Please correct the "
                                      "problem, then try again.");
        }
        // The list stays on track 1 and so does the session's index.
        EXPECT_EQ(m.lstTracks->currentRow(), 0);
        EXPECT_EQ(m.lstTracks->selectedItems(), QList<QListWidgetItem*>{m.lstTracks->item(0)});
        EXPECT_EQ(p.host.session.Output.OutputTrackIndex, 1);
        EXPECT_EQ(m.txtName->text(), "Opening");
        EXPECT_EQ(m.txtArtist->text(), "Band");
        EXPECT_EQ(m.txtComments->text(), c.comment);
        EXPECT_EQ(Items(m.lstTracks), QStringList({"Track 1", "Track 2", "Track 3"}));
        EXPECT_TRUE(p.host.IsPageVisible(Page::MP3));
        EXPECT_FALSE(p.host.IsPageVisible(Page::Output));
        EXPECT_FALSE(p.host.IsPageVisible(Page::MP3Compress));
        // The refused comment is not in the file.
        EXPECT_NE(p.Xml("Comments", 1), c.comment);
        // With the folder gone there is nothing to mend, so the case ends here.
        if (!c.mend) continue;

        c.mend(p);
        // After the mend the same click saves without a message and moves on.
        ClickTrack(m.lstTracks, 1);
        EXPECT_EQ(p.messages.shown.size(), 3);
        EXPECT_EQ(p.Xml("Name", 1), "Opening");
        EXPECT_EQ(p.Xml("Artist", 1), "Band");
        EXPECT_EQ(p.Xml("Comments", 1), "side A");
        // The saved name shows in the list once the file takes it.
        EXPECT_EQ(Items(m.lstTracks), QStringList({"Opening", "Track 2", "Track 3"}));
        EXPECT_EQ(m.lstTracks->currentRow(), 1);
        EXPECT_EQ(m.txtName->text(), "Track 2");
    }
}

// Leaving a track whose tags the file holds already asks the file for nothing new: with the disk
// full the click moves on without a word (the writer would only have laid the lines out anew).
TEST(TagSave, ATrackTheFileHoldsAlreadyIsLeftWithoutAWord) {
    OutputPages p;
    p.Split(3);
    p.ToMP3Page();
    p.mp3.txtArtist->setText("Band");
    // Moving away and back saves Band, so track 1's tags already match the file.
    p.mp3.lstTracks->setCurrentRow(1);
    p.mp3.lstTracks->setCurrentRow(0);
    {
        testsupport::FileSizeLimit fullDisk(64);
        // Leaving an unchanged track writes nothing, so the limit goes unnoticed and the index
        // moves to track 3.
        p.mp3.lstTracks->setCurrentRow(2);
    }
    EXPECT_TRUE(p.messages.shown.isEmpty());
    EXPECT_EQ(p.host.session.Output.OutputTrackIndex, 3);
    EXPECT_EQ(p.Xml("Artist", 1), "Band");
}

// The WMA page's Back keeps a track the file refused as the MP3 page's does.
TEST(TagSave, WMABackStaysOnARefusedTrack) {
    OutputPages p;
    p.Split(2);
    p.host.ShowOnly(Page::Output);
    p.outputPage.optWMA->setChecked(true);
    p.outputPage.Next();
    p.wma.txtCopyright->setText("(c) 1979");
    {
        testsupport::FileSizeLimit fullDisk(64);
        p.wma.Back();
    }
    ASSERT_EQ(p.messages.Titles(), QStringList({"Track Information"}));
    EXPECT_TRUE(p.host.IsPageVisible(Page::WMA));
    EXPECT_FALSE(p.host.IsPageVisible(Page::Output));
    EXPECT_EQ(p.host.session.Output.OutputTrackIndex, 1);
    EXPECT_EQ(p.wma.txtCopyright->text(), "(c) 1979");
    p.wma.Back();
    EXPECT_TRUE(p.host.IsPageVisible(Page::Output));
    EXPECT_EQ(p.Xml("Copyright", 1), "(c) 1979");
}

// The MP3 run against a scripted lame: it prints progress, writes its output file and exits.
class MP3Run : public TagPageTest {
protected:
    void SetUp() override {
        TagPageTest::SetUp();
        // The run looks for lame in the program folder and then on PATH: a stand-in on PATH.
        oldPath_ = qgetenv("PATH");
        // A shell script that exits at once is enough, because the launcher below writes the
        // output files itself.
        QDir(p.home.Path()).mkpath("bin");
        testsupport::WriteFile(p.home.File("bin/lame"), "#!/bin/sh\nexit 0\n");
        // Owner read and execute are the only bits set, which is all a PATH lookup needs.
        QFile::setPermissions(p.home.File("bin/lame"), QFile::ReadOwner | QFile::ExeOwner);
        // Only this folder is on PATH, so no other lame can be found.
        qputenv("PATH", p.home.File("bin").toUtf8());
        p.mp3.cboSave->setEditText(p.destDir);
        // The last argument of each run is its output path. The file is written once per path.
        launcher.whileRunning = [this](const core::ProcessRequest& r) {
            if (!written.contains(r.args.last())) {
                written << r.args.last();
                testsupport::WriteFile(r.args.last(), "ID3 and frames of " + r.args.last().toUtf8());
            }
        };
    }
    // PATH is process-wide, so it is restored for the tests that follow.
    void TearDown() override { qputenv("PATH", oldPath_); }
    testsupport::FakeLauncher launcher;
    QStringList written;
    QByteArray oldPath_;
};

TEST_F(MP3Run, TracksEndInTheDestinationAndTheFinishPageShows) {
    // A file of the same name in the recording folder must come through the run unchanged.
    testsupport::WriteFile(p.recordDir + "Track 1.mp3", "an older recording");
    // The progress lines end at 100, which the track bar must show afterwards.
    launcher.scripts << testsupport::FakeLauncher::Script{{true, false, 0}, {"( 45%)", "(100%)"}};
    p.mp3.MP3PageNext();
    // One run per track. On failure, the error label's text explains why.
    ASSERT_EQ(launcher.runs.size(), 3) << p.mp3Compress.lblCompressError->text().toStdString();
    EXPECT_EQ(p.mp3Compress.barTrack->value(), 100);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(QFile::exists(p.destDir + QString("Track %1.mp3").arg(n))) << n;
    EXPECT_EQ(testsupport::ReadFile(p.recordDir + "Track 1.mp3"), "an older recording");
    // The run works in a hidden folder named ".platterwise-" plus more, beside the recording, and
    // removes it when done.
    EXPECT_EQ(QDir(p.recordDir).entryList({".platterwise-*"}, QDir::AllEntries | QDir::Hidden), QStringList())
        << "the work folder is gone";
    EXPECT_TRUE(p.host.IsPageVisible(Page::Finish));
    EXPECT_FALSE(p.host.IsPageVisible(Page::MP3Compress));
    EXPECT_EQ(p.finish.txtFinishSaveIn->text(), p.destDir);
    // On the finish page Next becomes Finish and Back is disabled.
    EXPECT_EQ(p.host.cmdNext()->text(), "&Finish");
    EXPECT_TRUE(p.host.cmdNext()->isEnabled());
    EXPECT_FALSE(p.host.cmdBack()->isEnabled());
    EXPECT_FALSE(p.host.session.Output.ConversionBusy);
    EXPECT_FALSE(p.host.session.Busy());
    const QStringList args = launcher.runs.at(0).args;
    // The track name goes after --tt. No artist was typed, so --ta gets an empty value.
    EXPECT_EQ(args.at(args.indexOf("--tt") + 1), "Track 1");
    EXPECT_EQ(args.at(args.indexOf("--ta") + 1), "");
}

TEST_F(MP3Run, AFailingTrackEndsOnTheErrorPanel) {
    // The second script differs from the first only in its last field, and with it the second
    // track ends the run.
    launcher.scripts << testsupport::FakeLauncher::Script{{true, false, 0}, {}}
                     << testsupport::FakeLauncher::Script{{true, false, 1}, {"(50%)"}};
    p.mp3.MP3PageNext();
    EXPECT_EQ(launcher.runs.size(), 2);
    EXPECT_TRUE(p.host.IsPageVisible(Page::MP3Compress));
    EXPECT_FALSE(p.mp3Compress.picCompressError->isHidden());
    EXPECT_TRUE(p.mp3Compress.lblCompressError->text().startsWith(
        "The compressed file was not created. Commandline= "));
    EXPECT_FALSE(p.host.cmdNext()->isEnabled());
    EXPECT_TRUE(p.host.cmdBack()->isEnabled());
    // The first track's output is not delivered either.
    EXPECT_EQ(QDir(p.destDir).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(p.host.session.Output.ConversionBusy);
    p.mp3Compress.Back();
    EXPECT_TRUE(p.host.IsPageVisible(Page::MP3));
}

TEST_F(MP3Run, NoEncoderFound) {
    // A PATH without lame makes the run stop before launching anything.
    qputenv("PATH", "/nonexistent");
    p.mp3.MP3PageNext();
    EXPECT_TRUE(launcher.runs.isEmpty());
    EXPECT_EQ(p.mp3Compress.lblCompressError->text(),
              "The MP3 encoder can't be found. Please reinstall Media Platterwise. STR=");
    EXPECT_FALSE(p.mp3Compress.picCompressError->isHidden());
}

TEST_F(MP3Run, CloseDuringTheRunIsRefusedWithTheReason) {
    launcher.scripts << testsupport::FakeLauncher::Script{{true, false, 0}, {"(10%)", "(20%)"}};
    bool closed = true;
    int calls = 0;
    launcher.whileRunning = [&](const core::ProcessRequest& r) {
        // The close is tried in the middle of the second run, while the conversion is busy.
        if (++calls == 2) closed = p.host.OwnerWindow()->close();
        if (!written.contains(r.args.last())) {
            written << r.args.last();
            testsupport::WriteFile(r.args.last(), "mp3");
        }
    };
    p.mp3.MP3PageNext();
    EXPECT_FALSE(closed);
    ASSERT_FALSE(p.messages.shown.isEmpty());
    EXPECT_EQ(p.messages.shown.at(0).prompt,
              "Media Platterwise is currently compressing. Please wait until Platterwise has finished.");
    EXPECT_EQ(p.messages.shown.at(0).title, "Compressing");
    EXPECT_TRUE(p.host.IsPageVisible(Page::Finish)) << "the run went on";
}

// A bit rate picked while settings.xml refuses it is not what the encoder would read: Next says so
// and stays; once the file takes it, Next encodes at the rate shown.
TEST_F(MP3Run, NextStaysWhileThePickedBitRateIsNotStored) {
    launcher.scripts << testsupport::FakeLauncher::Script{{true, false, 0}, {"(100%)"}};
    // Track 1's tags are in the file already: Next has nothing of them to write.
    p.mp3.lstTracks->setCurrentRow(1);
    p.mp3.lstTracks->setCurrentRow(0);
    {
        testsupport::FileSizeLimit fullDisk(64);
        // Under the limit the choice shows in the box but is not stored.
        p.mp3.cboBitrate->setCurrentText("320");
        p.mp3.MP3PageNext();
    }
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_EQ(p.messages.shown.at(0).title, "Bitrate");
    EXPECT_EQ(p.messages.shown.at(0).prompt,
              "The bit rate could not be saved.\r\n" + QDir::toNativeSeparators(settings::SettingsFilePath()) +
                  " could not be written: the disk may be full, or the file would grow too large.\r\n"
                  "The encoding reads it from this file. Please correct the problem, then press Next again.");
    EXPECT_TRUE(launcher.runs.isEmpty());
    EXPECT_TRUE(p.host.IsPageVisible(Page::MP3));
    // The store still holds the first-start rate.
    EXPECT_EQ(Setting("Bitrate", "Encoding\\MP3"), "192");

    // Without the limit, Next stores 320, encodes with it and goes on.
    p.mp3.MP3PageNext();
    EXPECT_EQ(p.messages.shown.size(), 1);
    ASSERT_EQ(launcher.runs.size(), 3);
    const QStringList args = launcher.runs.at(0).args;
    EXPECT_EQ(args.value(args.indexOf("-b") + 1), "320");
    EXPECT_TRUE(p.host.IsPageVisible(Page::Finish));
}

// The save-in box is stored as it is typed, and keystrokes the file refuses say nothing. When the
// text typed last is still not taken as the encoding starts, the user hears once that it is not
// kept for the next start, and the encoding goes on into the folder typed.
TEST_F(MP3Run, ASaveInTheFileRefusesIsSaidOnceAsTheEncodingStarts) {
    struct Case { const char* what; bool roomBeforeTheLastKey; int boxes; const char* stored; };
    // In the first case the last keystroke is stored, so nothing is said. In the second the store
    // keeps Desktop and one box says so.
    const Case cases[] = {
        {"a later keystroke stored", true, 0, nullptr},
        {"still refused at Next", false, 1, "Desktop"},
    };
    launcher.scripts << testsupport::FakeLauncher::Script{{true, false, 0}, {"(100%)"}};
    p.mp3.lstTracks->setCurrentRow(1);
    p.mp3.lstTracks->setCurrentRow(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with Desktop stored and only the MP3 page shown.
        ASSERT_TRUE(WriteSetting("Desktop", "SaveIn", "", ""));
        p.messages.shown.clear();
        p.host.ShowOnly(Page::MP3);
        std::optional<testsupport::FileSizeLimit> fullDisk(std::in_place, 64);
        // The first message lifts the limit, so the encoding can write its output files after it.
        p.messages.onShow = [&](const common::MessageRequest&) { fullDisk.reset(); };
        p.mp3.cboSave->lineEdit()->clear();
        QTest::keyClicks(p.mp3.cboSave->lineEdit(), RemoveSlash(p.destDir));
        // Lifting the limit before the final "/" lets that keystroke store the whole path.
        if (c.roomBeforeTheLastKey) fullDisk.reset();
        QTest::keyClicks(p.mp3.cboSave->lineEdit(), "/");
        EXPECT_TRUE(p.messages.shown.isEmpty()) << "typing says nothing";
        // The files of an earlier case are replaced without asking.
        for (const QString& old : QDir(p.destDir).entryList(QDir::Files)) QFile::remove(p.destDir + old);
        p.mp3.MP3PageNext();
        fullDisk.reset();
        p.messages.onShow = nullptr;
        ASSERT_EQ(p.messages.shown.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(p.messages.shown.at(0).title, "Save In");
            EXPECT_EQ(p.messages.shown.at(0).prompt,
                      "The Save In folder could not be kept for the next start.\r\n" +
                          QDir::toNativeSeparators(settings::SettingsFilePath()) +
                          " could not be written: the disk may be full, or the file would grow too large.");
        }
        // In both cases the encoding delivers into the typed folder, whatever the store kept.
        EXPECT_EQ(Setting("SaveIn", ""), c.stored ? QString(c.stored) : p.destDir);
        EXPECT_TRUE(p.host.IsPageVisible(Page::Finish)) << "the encoding went on";
        EXPECT_EQ(p.host.session.Output.DestFolder, p.destDir);
        // Said once: the next Next has nothing left to say about it.
        p.messages.shown.clear();
        p.host.ShowOnly(Page::MP3);
        // A later Next does not repeat the Save In message.
        p.mp3.MP3PageNext();
        EXPECT_FALSE(p.messages.Titles().contains("Save In"));
    }
}

// Encoding options that settings.xml refuses are said; the dialog comes back with the choices
// made, to press OK again once there is room, or Cancel.
TEST(OptionsDialog, ARefusedSaveIsSaidAndTheDialogComesBackWithTheChoices) {
    struct Case { const char* what; bool okAgain; const char* channels; const char* pageRate; };
    // OK again stores mono, and the page's bit rate follows the dialog. Cancel leaves the stored
    // Channels and the page's rate as they were.
    const Case cases[] = {{"OK again", true, "4", "256"}, {"Cancel", false, "1", "192"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputPages p;
        ASSERT_TRUE(WriteSetting("1", "Channels", "Encoding\\MP3", ""));
        std::optional<testsupport::FileSizeLimit> fullDisk(std::in_place, 64);
        // The dialog is looked up by object name under the owner window each time, so both
        // openings are found.
        const auto dialog = [&] { return p.host.OwnerWindow()->findChild<frmMP3*>("frmMP3"); };
        // The queued call runs once the modal dialog is open and presses OK under the limit.
        const testsupport::QueuedCall firstOpen([&] {
            ASSERT_NE(dialog(), nullptr);
            dialog()->optMono->setChecked(true);
            dialog()->cboBitrate->setCurrentText("256");
            dialog()->cmdOK_Click();
        });
        int shownAgain = 0;
        std::optional<testsupport::QueuedCall> openAgain;
        // The refusal message queues a second call for the dialog shown again. That call lifts the
        // limit and checks that the choices are kept.
        p.messages.onShow = [&](const common::MessageRequest&) {
            openAgain.emplace([&] {
                fullDisk.reset();
                ASSERT_NE(dialog(), nullptr);
                EXPECT_TRUE(dialog()->isVisible());
                EXPECT_TRUE(dialog()->optMono->isChecked());
                EXPECT_EQ(dialog()->cboBitrate->currentText(), "256");
                ++shownAgain;
                if (c.okAgain) dialog()->cmdOK_Click();
                else dialog()->cmdCancel_Click();
            });
        };
        p.mp3.lblShowMP3Options_Click();
        fullDisk.reset();
        // The dialog came back exactly once.
        EXPECT_EQ(shownAgain, 1);
        ASSERT_EQ(p.messages.shown.size(), 1);
        EXPECT_EQ(p.messages.shown.at(0).title, "Encoding Options");
        EXPECT_TRUE(p.messages.shown.at(0).prompt.startsWith("The encoding options could not be saved.\r\n"));
        EXPECT_TRUE(p.messages.shown.at(0).prompt.endsWith(
            "\r\nYour choices are still in the dialog. Please correct the problem, then press OK again."));
        EXPECT_EQ(Setting("Channels", "Encoding\\MP3"), c.channels);
        EXPECT_EQ(p.mp3.cboBitrate->currentText(), c.pageRate);
    }
}

TEST(OptionsDialog, OkCancelAndDefaults) {
    testsupport::TempHome home;
    settings::SetFlavour(settings::Flavour::Main);
    settings::SetSettingsFilePath(home.File("settings.xml"));
    QWidget owner;
    // Edit runs the dialog modally. The queued call acts on it while it is open, and Edit's result
    // tells OK (true) from Cancel or the close box (false).
    const auto run = [&](const std::function<void(frmMP3&)>& act) {
        const testsupport::QueuedCall whileOpen([&] {
            auto* dialog = owner.findChild<frmMP3*>("frmMP3");
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isModal());
            act(*dialog);
        });
        return frmMP3::Edit(&owner);
    };
    // First use: the defaults; OK writes all seven keys.
    EXPECT_TRUE(run([](frmMP3& d) {
        EXPECT_FALSE(d.chkCopyright->isChecked() || d.chkCRC->isChecked() || d.chkISO->isChecked());
        EXPECT_EQ(d.sliSpeed->value(), 3);
        EXPECT_EQ(d.lblSpeed->text(), "Recommended (3)");
        EXPECT_TRUE(d.optAuto->isChecked());
        EXPECT_TRUE(d.chkID3->isChecked());
        EXPECT_TRUE(d.optID3Auto->isChecked());
        EXPECT_EQ(d.cboBitrate->currentText(), "128");
        EXPECT_EQ(d.cboBitrate->count(), 14);
        d.cmdOK_Click();
    }));
    const QStringList keys{"MarkCopyrighted", "UseCRC", "ForceISO", "Speed", "Channels", "ID3", "Bitrate"};
    QStringList values;
    for (const QString& k : keys) values << ReadSetting(k, "Encoding\\MP3", "", "<absent>");
    // First use stores speed 3, bit rate 128 and tags on, with every flag off.
    EXPECT_EQ(values, QStringList({"0", "0", "0", "3", "1", "1", "128"}));

    // Changes then Cancel: nothing written.
    EXPECT_FALSE(run([](frmMP3& d) {
        d.optMono->setChecked(true);
        d.optID32->setChecked(true);
        EXPECT_TRUE(d.optMono->isChecked()) << "the groups are independent";
        d.cmdCancel_Click();
    }));
    EXPECT_EQ(ReadSetting("Channels", "Encoding\\MP3", "", ""), "1");

    // Mono, version 2, speed 10, flags: OK writes them.
    EXPECT_TRUE(run([](frmMP3& d) {
        d.optMono->setChecked(true);
        d.optID32->setChecked(true);
        d.sliSpeed->setValue(10);
        EXPECT_EQ(d.lblSpeed->text(), "Fastest, lowest quality (10)");
        d.chkCRC->setChecked(true);
        d.cboBitrate->setCurrentText("320");
        d.cmdOK_Click();
    }));
    values.clear();
    for (const QString& k : keys) values << ReadSetting(k, "Encoding\\MP3", "", "<absent>");
    // Mono, tag version 2, speed 10, CRC and 320 come back as these stored values.
    EXPECT_EQ(values, QStringList({"0", "1", "0", "10", "4", "3", "320"}));

    // Defaults then Cancel changes nothing; Defaults shows the first-use state.
    EXPECT_FALSE(run([](frmMP3& d) {
        EXPECT_TRUE(d.optMono->isChecked());
        EXPECT_TRUE(d.optID32->isChecked());
        d.cmdDefault_Click();
        EXPECT_TRUE(d.optAuto->isChecked());
        EXPECT_TRUE(d.optID3Auto->isChecked());
        EXPECT_EQ(d.sliSpeed->value(), 3);
        EXPECT_EQ(d.cboBitrate->currentText(), "128");
        EXPECT_FALSE(d.chkCRC->isChecked());
        d.reject();  // the close box
    }));
    EXPECT_EQ(ReadSetting("Speed", "Encoding\\MP3", "", ""), "10");

    // Odd stored values.
    WriteSetting("11", "Speed", "Encoding\\MP3", "");
    WriteSetting("150", "Bitrate", "Encoding\\MP3", "");
    WriteSetting("0", "ID3", "Encoding\\MP3", "");
    EXPECT_TRUE(run([](frmMP3& d) {
        EXPECT_EQ(d.sliSpeed->value(), 3);
        EXPECT_EQ(d.cboBitrate->currentText(), "160");
        EXPECT_FALSE(d.chkID3->isChecked());
        // With tags off, the version options are disabled.
        EXPECT_FALSE(d.optID31->isEnabled());
        d.chkID3->setChecked(true);
        EXPECT_TRUE(d.optID31->isEnabled());
        EXPECT_TRUE(d.optID3Auto->isChecked());
        d.cmdOK_Click();
    }));
    // Turning tags back on with Auto stores 1.
    EXPECT_EQ(ReadSetting("ID3", "Encoding\\MP3", "", ""), "1");
}

TEST(OptionsDialog, SpeedCaptionsAndHelpRectangle) {
    struct Case { int value; const char* caption; };
    // Only 1, 3, 8 and 10 have words. Other speeds show just the number.
    for (const Case& c : {Case{1, "Slowest, best quality (1)"}, Case{3, "Recommended (3)"},
                          Case{5, "5"}, Case{8, "Fast encoding, OK quality (8)"},
                          Case{10, "Fastest, lowest quality (10)"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(frmMP3::SpeedCaption(c.value), c.caption);
    }
    // The help window starts at the dialog's right edge, 100 + 520 = 620, and fills the screen's
    // 1920 width, 1920 - 620 = 1300, at the dialog's height.
    EXPECT_EQ(HelpWindowRect(QRect(100, 50, 520, 330), 1920), QRect(620, 50, 1300, 330));
    // A dialog already reaching the screen edge leaves no width for help.
    EXPECT_EQ(HelpWindowRect(QRect(1400, 0, 520, 330), 1920).width(), 0);
}

TEST(OptionsDialog, OkRefreshesTheMP3Page) {
    OutputPages p;
    const testsupport::QueuedCall whileOpen([&] {
        auto* d = p.host.OwnerWindow()->findChild<frmMP3*>("frmMP3");
        ASSERT_NE(d, nullptr);
        d->chkID3->setChecked(false);
        d->cboBitrate->setCurrentText("256");
        d->cmdOK_Click();
    });
    p.mp3.lblShowMP3Options_Click();
    EXPECT_EQ(p.mp3.cboBitrate->currentText(), "256");
    // Tags off shows the cover over the page's tag fields.
    EXPECT_FALSE(p.mp3.picID3->isHidden());
}

// The finish page as two MP3 files delivered to the destination leave it.
void ShowFinishAfterMP3(OutputPages& p) {
    p.Split(2);
    p.host.session.Output.DestFolder = p.destDir;
    // Only the file names are used: the finish page pairs them with DestFolder, as the playlist
    // lines in TheFiveChoices show.
    p.host.session.Output.MP3CompressedFilenames = {p.recordDir + ".w/Track 1.mp3",
                                                    p.recordDir + ".w/Live (2).mp3"};
    // The compress page is shown and then hidden, so the finish page is entered as it is after an
    // MP3 run.
    p.host.ShowOnly(Page::MP3Compress);
    p.host.HidePage(Page::MP3Compress);
    p.finish.Enter();
}

class FinishTest : public ::testing::Test {
protected:
    void SetUp() override { ShowFinishAfterMP3(p); }
    OutputPages p;
};

TEST_F(FinishTest, TheFiveChoices) {
    struct Case {
        const char* what;
        QRadioButton* FinishPage::*option;
        const char* stored;
        QStringList calls;
    };
    const QList<Case> cases{
        {"nothing", &FinishPage::optFinishExit, "0", {"UnloadMainWindow"}},
        {"play", &FinishPage::optFinishPlay, "2", {"UnloadMainWindow"}},
        {"open", &FinishPage::optFinishOpen, "3", {"UnloadMainWindow"}},
        {"new", &FinishPage::optFinishNew, "4", {"ResetPlatterwise"}},
        {"more", &FinishPage::optFinishMore, "1", {}},
    };
    // MP3 output makes Play write an M3U playlist.
    p.outputPage.optMP3->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.host.calls.clear();
        p.shell.opened.clear();
        (p.finish.*c.option)->setChecked(true);
        p.finish.FinishPageNext();
        EXPECT_EQ(Setting("FinishAction", ""), c.stored);
        QStringList ends;
        for (const QString& call : p.host.calls)
            if (call == "UnloadMainWindow" || call == "ResetPlatterwise") ends << call;
        EXPECT_EQ(ends, c.calls);
        // The playlist name is the session's title with its colon and slashes dropped.
        const QString m3u = p.destDir + "Recording 1015  12012026.m3u";
        if (QString(c.what) == "play") {
            EXPECT_EQ(p.shell.opened, QStringList({m3u}));
            // Each line is the destination folder plus a compressed file's name, ended by CRLF.
            EXPECT_EQ(testsupport::ReadFile(m3u), (p.destDir + "Track 1.mp3\r\n" + p.destDir +
                                                   "Live (2).mp3\r\n").toUtf8());
        } else if (QString(c.what) == "open") {
            EXPECT_EQ(p.shell.opened, QStringList({p.destDir}));
        } else {
            EXPECT_EQ(p.shell.opened, QStringList());
        }
    }
    // "Create another format": the output page with "&Next", Back disabled.
    EXPECT_TRUE(p.host.IsPageVisible(Page::Output));
    EXPECT_FALSE(p.host.IsPageVisible(Page::Finish));
    EXPECT_EQ(p.host.cmdNext()->text(), "&Next");
    EXPECT_FALSE(p.host.cmdBack()->isEnabled());
    EXPECT_EQ(p.host.session.Output.OutputTrackIndex, 0);

    // The stored choice selects its option at the next start.
    FinishPage again(p.host);
    again.LoadFinishAction();
    EXPECT_TRUE(again.optFinishMore->isChecked());
}

TEST_F(FinishTest, AsxAfterWMAOutputReadsBack) {
    const QString xml = p.host.session.Tracks.RecordingXmlPath;
    // Every XML-special character appears here, so each one's escaping is checked.
    WriteSetting("R&B <live> \"x\"", "Name", "Track1", xml);
    WriteSetting("A&B", "Artist", "Track1", xml);
    p.host.session.Output.WMACompressedFilenames = {p.recordDir + ".w/R&B live x.wma",
                                                    p.recordDir + ".w/Track 2.wma"};
    p.outputPage.optWMA->setChecked(true);
    p.finish.PlayRecording();
    const QString asx = p.destDir + "Recording 1015  12012026.asx";
    EXPECT_EQ(p.shell.opened, QStringList({asx}));
    const QByteArray text = testsupport::ReadFile(asx);
    EXPECT_TRUE(text.startsWith("<Asx Version = \"3.0\" >\r\n<Title > Recording 10:15  12/01/2026</Title>\r\n"));
    EXPECT_TRUE(text.contains("<Title > R&amp;B &lt;live&gt; &quot;x&quot;</Title>\r\n<Param Name = \"SourceURL\" Value = \"" +
                              (p.destDir + "R&amp;B live x.wma").toUtf8() + "\" />\r\n"));
    EXPECT_TRUE(text.contains("<Param Name = \"Author\" Value = \"A&amp;B\" />"));
    EXPECT_TRUE(text.contains("<Entry>\r\n<Title > Track 2</Title>\r\n<Param Name = \"SourceURL\" Value = \"" +
                              (p.destDir + "Track 2.wma").toUtf8() + "\" />\r\n<Ref href = \"" +
                              (p.destDir + "Track 2.wma").toUtf8() + "\" />\r\n</Entry>\r\n"));
    // Reading to the end shows the whole playlist is well-formed XML.
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

// Play at a playlist name that something already holds. Only a playlist this run wrote there is
// replaced unasked; anything else (the user's file, a link, a FIFO) is asked about, and only Yes
// replaces it: as a whole new file, a link as itself with its target untouched, and never
// opened. A No (or a closed box), a folder at the name, or a replacement that fails leaves the
// name as it was, opens nothing and keeps the finish page usable.
TEST(FinishPlay, WhatStandsAtThePlaylistsName) {
    // What stands at the playlist's name before Finish, and which boxes the test expects.
    enum class Stands { Nothing, Own, OwnOverTheirs, OwnRewritten, File, Link, Fifo, Folder };
    enum class Box { Question, Blocked, NotWritten };
    struct Case {
        const char* what;
        Stands stands;
        QList<int> answers;
        QList<Box> boxes;
        bool played;          // the new playlist stands at the name, is opened, the program ends
        bool diskFull = false;  // from the answer on, no file may grow past a few bytes
        bool wma = false;       // after WMA output: the ASX playlist
    };
    using S = Stands;
    // Each answer is a button value returned by the next message box.
    const int yes = common::vbYes, no = common::vbNo, closed = common::vbCancel;
    const QList<Case> cases{
        {"nothing there", S::Nothing, {}, {}, true},
        {"this run's own playlist", S::Own, {}, {}, true},
        {"this run's own playlist, written over the user's file after a Yes", S::OwnOverTheirs, {}, {}, true},
        {"this run's playlist, rewritten since by another program, No", S::OwnRewritten, {no}, {Box::Question}, false},
        {"the user's file, No", S::File, {no}, {Box::Question}, false},
        {"the user's file, box closed", S::File, {closed}, {Box::Question}, false},
        {"the user's file, Yes", S::File, {yes}, {Box::Question}, true},
        {"the user's file, Yes, disk full", S::File, {yes}, {Box::Question, Box::NotWritten}, false, true},
        {"a link to a file outside, No", S::Link, {no}, {Box::Question}, false},
        {"a link to a file outside, Yes", S::Link, {yes}, {Box::Question}, true},
        {"a FIFO, No", S::Fifo, {no}, {Box::Question}, false},
        {"a FIFO, Yes", S::Fifo, {yes}, {Box::Question}, true},
        {"a folder", S::Folder, {}, {Box::Blocked}, false},
        {"the user's file, WMA, No", S::File, {no}, {Box::Question}, false, false, true},
        {"the user's file, WMA, Yes", S::File, {yes}, {Box::Question}, true, false, true},
    };
    // Content that no run writes, so any replacement can be seen.
    const QByteArray theirs = "#EXTM3U\r\n/home/u/Music/mine.mp3\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputPages p;
        ShowFinishAfterMP3(p);
        pagehost::Session& s = p.host.session;
        (c.wma ? p.outputPage.optWMA : p.outputPage.optMP3)->setChecked(true);
        // Set in every case, so a WMA case has files to list.
        s.Output.WMACompressedFilenames = {p.recordDir + ".w/Track 1.wma", p.recordDir + ".w/Live (2).wma"};
        const QString name = QString("Recording 1015  12012026") + (c.wma ? ".asx" : ".m3u");
        const QString playlist = p.destDir + name;
        // The POSIX calls below take the path in the file system's encoding.
        const QByteArray native = QFile::encodeName(playlist);
        const QString outside = p.home.File("outside.m3u");
        int reader = -1;
        switch (c.stands) {
        case S::Nothing: break;
        case S::Own:
        case S::OwnOverTheirs:
        case S::OwnRewritten:
            // An earlier Play of this run, then another MP3 run ("Create another format") in the
            // same minute.
            if (c.stands == S::OwnOverTheirs) {
                testsupport::WriteFile(playlist, theirs);
                p.messages.answers = {yes};
            }
            // This Play writes the run's own playlist. For OwnOverTheirs, the Yes answer replaces
            // the user's file first.
            ASSERT_TRUE(p.finish.PlayRecording());
            p.messages.shown.clear();
            p.shell.opened.clear();
            // A different file list makes the second playlist's bytes differ from the first.
            s.Output.MP3CompressedFilenames = {p.recordDir + ".w/Another.mp3"};
            // Overwritten after this run wrote it, the file no longer counts as the run's own.
            if (c.stands == S::OwnRewritten) testsupport::WriteFile(playlist, theirs);
            break;
        case S::File:
            testsupport::WriteFile(playlist, theirs);
            // Unusual permissions show whether a replacement takes them over.
            ASSERT_EQ(::chmod(native.constData(), 0640), 0);
            break;
        case S::Link:
            testsupport::WriteFile(outside, theirs);
            ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), native.constData()), 0);
            break;
        case S::Fifo:
            // A FIFO at the name is asked about like any file, and is never written into.
            ASSERT_EQ(::mkfifo(native.constData(), 0644), 0);
            // A reading end held open: whatever opened it for writing would go on, not hang.
            reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            break;
        case S::Folder: ASSERT_TRUE(QDir().mkdir(playlist)); break;
        }
        std::optional<testsupport::FileSizeLimit> full;
        // The limit starts with the first box, so the write after Yes fails and a second box
        // reports it.
        if (c.diskFull) p.messages.onShow = [&](const common::MessageRequest&) { if (!full) full.emplace(16); };
        p.messages.answers = c.answers;
        p.finish.optFinishPlay->setChecked(true);
        p.host.calls.clear();
        p.finish.FinishPageNext();
        full.reset();
        p.messages.onShow = nullptr;

        QStringList prompts;
        QList<int> styles;
        for (Box box : c.boxes) {
            // The question box's style differs from that of the two report boxes.
            styles << (box == Box::Question ? common::vbYesNo + common::vbExclamation + common::vbDefaultButton2
                                            : int(common::vbExclamation));
            if (box == Box::Question) {
                prompts << "The folder " + p.destDir +
                               " already holds a file under the name the playlist is written to:\r\n" + name +
                               "\r\nIt may be your own, such as a playlist you saved there or one of an earlier "
                               "recording. Playing these files replaces it, and it cannot be recovered. Do you want "
                               "to replace it?\r\nClick No to keep it: nothing is played, and you can choose "
                               "another option.";
            } else if (box == Box::Blocked) {
                // The folder at the name can't be removed, and the box quotes the system's text
                // for a directory.
                prompts << "The playlist cannot be written: " + playlist + " could not be removed (" +
                               QString::fromLocal8Bit(std::strerror(EISDIR)) +
                               ").\r\nNothing is played. Move or rename it, then click Finish again, or choose "
                               "another option.";
            } else {
                // A write refused by the size limit quotes the system's file-too-large text.
                prompts << "The playlist could not be written: " + playlist + " (" +
                               QString::fromLocal8Bit(std::strerror(EFBIG)) +
                               ").\r\nWhat stood at its name is left as it was, and nothing is played. Click "
                               "Finish to try again, or choose another option.";
            }
        }
        // Joined into one string, any mismatch shows every prompt side by side.
        EXPECT_EQ(p.messages.Prompts().join("\n---\n").toStdString(), prompts.join("\n---\n").toStdString());
        QList<int> shownStyles;
        for (const common::MessageRequest& shown : p.messages.shown) shownStyles << shown.style;
        EXPECT_EQ(shownStyles, styles);
        EXPECT_EQ(p.messages.Titles(), QStringList(prompts.size(), "Play Files"));

        // Nothing the run wrote stays beside the playlist: no copy, whole or in part.
        EXPECT_EQ(QDir(p.destDir)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                      .join(" | ")
                      .toStdString(),
                  name.toStdString());
        struct stat st {};
        // lstat looks at the entry itself, so a link isn't followed to its target.
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        if (c.played) {
            EXPECT_EQ(p.shell.opened, QStringList({playlist}));
            EXPECT_EQ(p.host.CountCalls("UnloadMainWindow"), 1);
            // A link or FIFO is replaced as the entry it is (and only a regular file is read
            // here: a FIFO would wait for a writer).
            if (!S_ISREG(st.st_mode)) {
                // Not a regular file, so it can't be read back safely.
                ADD_FAILURE() << "no new regular file at the name";
            } else {
                // The same bytes a playlist made at a free name gets.
                const QString free = p.home.File("free.asx");
                if (c.wma) {
                    ASSERT_EQ(p.finish.WriteASXPlaylist(free, true), 0);
                }
                // For MP3 the expected text comes from M3UText with the same folder and files.
                EXPECT_EQ(testsupport::ReadFile(playlist), c.wma ? testsupport::ReadFile(free)
                                                            : M3UText(p.destDir, s.Output.MP3CompressedFilenames));
            }
            // The user's file gave its permissions to the playlist that replaced it.
            if (c.stands == S::File) {
                // The replacing playlist has the user's file's permissions.
                EXPECT_EQ(st.st_mode & 0777, 0640u);
            }
        } else {
            EXPECT_EQ(p.shell.opened, QStringList());
            EXPECT_EQ(p.host.CountCalls("UnloadMainWindow"), 0);
            switch (c.stands) {
            case S::File:
            case S::OwnRewritten:
                // A No, or a failed write, leaves the user's bytes in place.
                EXPECT_EQ(testsupport::ReadFile(playlist), theirs);
                if (c.stands == S::File) {
                    EXPECT_EQ(st.st_mode & 0777, 0640u);
                }
                break;
            // A link kept as it was still points at the same file outside.
            case S::Link: EXPECT_EQ(QFile::symLinkTarget(playlist), outside); break;
            case S::Fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
            case S::Folder: EXPECT_TRUE(S_ISDIR(st.st_mode)); break;
            default: break;
            }
            // The page stays as it was shown, for another way to finish.
            EXPECT_TRUE(p.host.IsPageVisible(Page::Finish));
            EXPECT_TRUE(p.host.cmdNext()->isEnabled());
            EXPECT_EQ(p.host.cmdNext()->text(), "&Finish");
            EXPECT_FALSE(p.host.cmdBack()->isEnabled());
            EXPECT_TRUE(p.finish.optFinishPlay->isEnabled());
            EXPECT_TRUE(p.finish.optFinishPlay->isChecked());
            // After a refused Play, Open still works from the same page.
            p.finish.optFinishOpen->setChecked(true);
            p.finish.FinishPageNext();
            EXPECT_EQ(p.shell.opened, QStringList({p.destDir}));
            EXPECT_EQ(p.host.CountCalls("UnloadMainWindow"), 1);
        }
        if (c.stands == S::Link) {
            // Even when the link itself was replaced, its target keeps the user's bytes.
            EXPECT_EQ(testsupport::ReadFile(outside), theirs) << "the link's target";
        }
        if (reader >= 0) {
            char byte = 0;
            // The reading end is non-blocking, so read gives 0 or -1 when there is no data, and a
            // byte would mean something wrote into the FIFO.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
            ::close(reader);
        }
    }
}

TEST_F(FinishTest, TheBoxOpensItsFolderButNotAudioCD) {
    // A click on the box opens the folder it shows.
    QTest::mouseClick(p.finish.txtFinishSaveIn, Qt::LeftButton);
    EXPECT_EQ(p.shell.opened, QStringList({p.destDir}));
    p.finish.txtFinishSaveIn->setText("Audio CD");
    // With "Audio CD" in the box there is no folder to open, so nothing new opens.
    p.finish.txtFinishSaveIn_Click();
    EXPECT_EQ(p.shell.opened.size(), 1);
    EXPECT_TRUE(p.finish.txtFinishSaveIn->isReadOnly());
}

}  // namespace
}  // namespace output
