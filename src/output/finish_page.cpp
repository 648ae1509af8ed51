/*
 * Drives the wizard's last page. It shows where the files went, lets the user pick what happens
 * next, stores that choice in settings, and also runs the audio-CD program and writes the playlist
 * that Play opens. The constructor builds the widgets on the host's Finish panel. Enter and
 * MakeAudioCD both reset and show the page, and FinishPageNext acts on the checked option. Play
 * goes from PlayRecording to MayReplacePlaylist, then to the M3U or ASX writer, then to
 * WritePlaylist, which notes each file it makes in the session so a later Play replaces it without
 * asking.
 */
#include "output/finish_page.h"

#include "settings/tracklist/track_list.h"

#include "common/message_box.h"
#include "common/shell.h"
#include "core/files.h"
#include "output/encoder.h"
#include "output/page_controls.h"
#include "output/playlists.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include "core/made_files.h"
#include "core/paths.h"
#include "core/process.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace output {

using pagehost::Page;

namespace {
// The title of the boxes Play shows.
const QString kPlayTitle = QStringLiteral("Play Files");
}  // namespace

FinishPage::FinishPage(pagehost::WizardHost& host, QObject* parent) : QObject(parent), host_(host) {
    QWidget* panel = host_.Panel(Page::Finish);
    // The heading's text is saved so ShowCdNotCreated can restore it after showing the failure
    // title. A missing label leaves heading_ null, and that case is skipped there.
    heading_ = panel->findChild<QLabel*>(QStringLiteral("lblHeading"), Qt::FindDirectChildrenOnly);
    if (heading_) headingText_ = heading_->text();
    subheading_ = AddSubheading(panel, QStringLiteral("You are ready to enjoy your music!"));
    AddText(panel, QStringLiteral("Your music is ready to enjoy! The tracks are saved here:"), 32, 80, 560, 20);
    txtFinishSaveIn = Place(new QLineEdit(QStringLiteral("c:\\test\\test\\"), panel), "txtFinishSaveIn",
                            32, 102, 560, 24);
    // The box is read-only and watched by this object, so a left click opens the shown folder
    // instead of editing the text.
    txtFinishSaveIn->setReadOnly(true);
    txtFinishSaveIn->setCursor(Qt::PointingHandCursor);
    txtFinishSaveIn->installEventFilter(this);
    AddText(panel, QStringLiteral("What would you like to do now?"), 32, 140, 560, 20);
    const auto option = [&](const char* name, const char* caption, int row) {
        // Each option sits 28 pixels below the one before, starting at y 164, so row 4 lands at
        // 276, above the closing text at 310.
        return Place(new QRadioButton(QString::fromUtf8(caption), panel), name, 32, 164 + 28 * row, 560, 26);
    };
    optFinishExit = option("optFinishExit", "&Nothing. I'm finished.", 0);
    optFinishMore = option("optFinishMore", "&Create another format from this recording", 1);
    optFinishPlay = option("optFinishPlay", "&Play these files now.", 2);
    optFinishOpen = option("optFinishOpen", "&Open the folder these files are in.", 3);
    optFinishNew = option("optFinishNew", "&Start a new recording.", 4);
    optFinishExit->setChecked(true);
    AddText(panel, QStringLiteral("Click Finish to continue."), 32, 310, 560, 20);
    // The error panel covers the same rows as the save-in text and box, from y 76 to 132. It stays
    // hidden until a CD run fails.
    picFinishError = Place(new QWidget(panel), "picFinishError", 24, 76, 592, 56);
    picFinishError->setAutoFillBackground(true);
    lblErrorFinish = AddText(picFinishError, QString(), 8, 4, 576, 48, "lblErrorFinish");
    picFinishError->hide();
}

bool FinishPage::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release is consumed here. Other events and buttons go on to the default
    // handling.
    if (watched == txtFinishSaveIn && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        txtFinishSaveIn_Click();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FinishPage::LoadFinishAction() {
    // A missing or unknown value falls back to Exit. The numbers are the ones FinishPageNext
    // stores.
    const QString finish = settings::ReadSetting("FinishAction", "", "", "0");
    if (finish == "1") optFinishMore->setChecked(true);
    else if (finish == "2") optFinishPlay->setChecked(true);
    else if (finish == "3") optFinishOpen->setChecked(true);
    else if (finish == "4") optFinishNew->setChecked(true);
    else optFinishExit->setChecked(true);
}

bool FinishPage::Enter() {
    // This clears a CD failure left from an earlier visit before the page is shown.
    ResetFinishPage();
    // WAV copies have no playlist to play.
    if (host_.State().Output.Chosen == pagehost::OutputFormat::Wave) {
        // The check moves off Play before Play is disabled, so Finish never acts on a disabled
        // option.
        if (optFinishPlay->isChecked()) optFinishExit->setChecked(true);
        optFinishPlay->setEnabled(false);
    }
    host_.ShowPage(Page::Finish);
    host_.ShowTutorialPage();
    txtFinishSaveIn->setText(host_.State().Output.DestFolder);
    host_.SetNextCaption(QStringLiteral("&Finish"));
    host_.EnableNext(true);
    // FinishPageNext turns Back on again, and only its failed-Play and Create-another branches
    // turn it off.
    host_.EnableBack(false);
    return true;
}

void FinishPage::FinishPageNext() {
    host_.EnableBack(true);
    // Play is enabled again for a later visit. Enter and MakeAudioCD disable it again when it does
    // not apply.
    optFinishPlay->setEnabled(true);
    const auto store = [](const char* value) {
        settings::WriteSetting(QString::fromLatin1(value), "FinishAction", "", "");
    };
    if (optFinishExit->isChecked()) {
        store("0");
        host_.UnloadMainWindow();
    } else if (optFinishPlay->isChecked()) {
        store("2");
        if (PlayRecording()) {
            host_.UnloadMainWindow();
        } else {
            // Nothing was played: the page stays as it was shown, for another way to finish.
            host_.EnableBack(false);
        }
    } else if (optFinishMore->isChecked()) {
        store("1");
        host_.HidePage(Page::Finish);
        host_.ShowPage(Page::Output);
        // Going back to the Output page starts the next run at track index 0.
        host_.State().Output.OutputTrackIndex = 0;
        host_.SetNextCaption(QStringLiteral("&Next"));
        host_.EnableBack(false);
    } else if (optFinishOpen->isChecked()) {
        store("3");
        txtFinishSaveIn_Click();
        host_.UnloadMainWindow();
    } else if (optFinishNew->isChecked()) {
        store("4");
        host_.ResetPlatterwise();
    }
}

void FinishPage::ShowCdNotCreated(bool notCreated) {
    // "Finished! You are ready to enjoy your music!" would contradict the error panel below it.
    if (heading_) heading_->setText(notCreated ? QStringLiteral("Audio CD Not Created") : headingText_);
    subheading_->setHidden(notCreated);
}

void FinishPage::ResetFinishPage() {
    picFinishError->hide();
    ShowCdNotCreated(false);
    // Open and Play are enabled again here because MakeAudioCD disables them. Enter then disables
    // Play again for WAV output.
    optFinishOpen->setEnabled(true);
    optFinishPlay->setEnabled(true);
}

void FinishPage::MakeAudioCD() {
    pagehost::Session& session = host_.State();
    // The busy scope and the running flag cover the whole modal run. The flag is cleared only
    // after the window is shown again.
    pagehost::BusyScope busy(session, QStringLiteral("waiting for discwright"));
    host_.SetCdProgramRunning(true);
    QWidget* window = host_.OwnerWindow();
    // The owner window is hidden while the CD program runs and is shown again once ShellModal
    // returns.
    if (window) window->hide();

    // The marker exists before the CD program starts: only a CD program that ran and removed it
    // made a disc, never one that could not start, refused as a second copy, crashed or was killed.
    const QString marker = core::UserDataFolder() + "cd_fail.txt";
    {
        QFile f(marker);
        // Truncate empties any marker left from an earlier run.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
    }

    QString program;
    QStringList args;
    bool commandOk = true;
    const QString command = settings::ReadSetting("Discwright", "Paths", "", "");
    // Without a Discwright setting, the bundled program gets the recording's XML path. A stored
    // command line is split into program and arguments, and a command that cannot be split is not
    // run.
    if (command.isEmpty()) {
        program = core::ProgramFolder() + "discwright";
        args << session.Tracks.RecordingXmlPath;
    } else {
        commandOk = core::SplitCommandLine(command, program, args);
    }
    core::ProcessOutcome outcome;
    // A program with a window: the user's locale (the environment is left as it is).
    if (commandOk) outcome = core::ShellModal(program, args, {}, 0);

    ResetFinishPage();
    // All four conditions must hold. For example, exit code 0 with the marker still present counts
    // as no disc made.
    const bool made = outcome.started && !outcome.crashed && outcome.exitCode == 0 && !core::FileExists(marker);
    if (!made) {
        lblErrorFinish->setText("Your Audio CD was not created. Please try again or choose a different option.");
        picFinishError->show();
        ShowCdNotCreated(true);
    } else {
        picFinishError->hide();
        // txtFinishSaveIn_Click checks for the text "Audio CD" and then opens nothing.
        txtFinishSaveIn->setText("Audio CD");
    }
    host_.HidePage(Page::Output);
    host_.ShowPage(Page::Finish);
    // Neither playing nor opening files applies to a CD, so a checked one moves to Exit before
    // both are disabled.
    for (QRadioButton* option : {optFinishPlay, optFinishOpen}) {
        if (option->isChecked()) optFinishExit->setChecked(true);
        option->setEnabled(false);
    }
    host_.EnableBack(false);
    host_.SetNextCaption("&Finish");
    if (window) {
        window->show();
        window->repaint();
    }
    host_.SetCdProgramRunning(false);
    host_.ShowTutorialPage();
}

QString FinishPage::PlaylistPath(const QString& extension) const {
    // The title's ":" and "/" go; the same rules as the tracks' names keep it a visible file.
    const QString title = host_.State().Tracks.PlaylistTitle;
    // Passing the single title through OutputFileNames gives it the same cleaning and length cut
    // as a track name. An empty title becomes "Track 1".
    return host_.State().Output.DestFolder + OutputFileNames({title}, extension).first();
}

bool FinishPage::PlayRecording() {
    const pagehost::OutputFormat chosen = host_.State().Output.Chosen;
    const bool mp3 = chosen == pagehost::OutputFormat::MP3;
    // Only MP3 and WMA have playlists. For any other format, Play counts as done, and the window
    // closes without opening anything.
    if (!mp3 && chosen != pagehost::OutputFormat::WMA) return true;
    const QString path = PlaylistPath(mp3 ? QStringLiteral(".m3u") : QStringLiteral(".asx"));
    // Something that takes the free name between the look and the write is looked at again.
    constexpr int kLooks = 3;
    // Each pass checks the name again. A fresh write that finds the name already taken (EEXIST)
    // loops back to look again, so a file that appeared in between is handled like any other file
    // standing there.
    for (int look = 0; look < kLooks; ++look) {
        const PlaylistName name = MayReplacePlaylist(path);
        if (name == PlaylistName::Keep) return false;
        const bool replace = name == PlaylistName::Replace;
        // Passing true makes the ASX entries point at the files in the destination folder rather
        // than at the paths the session lists.
        const int error = mp3 ? WriteM3UPlaylist(path, replace) : WriteASXPlaylist(path, true, replace);
        if (!replace && error == EEXIST) continue;
        // What stood at the name is still there: the shell would open that, not these files.
        if (replace && error) {
            PlaylistNotWritten(path, error);
            return false;
        }
        // A new playlist that could not be written in full is still handed to the shell; its
        // answer is ignored.
        common::ShellOpenFile(path);
        return true;
    }
    // This is reached only after three EEXIST results in a row, and that error is what gets
    // reported.
    PlaylistNotWritten(path, EEXIST);
    return false;
}

FinishPage::PlaylistName FinishPage::MayReplacePlaylist(const QString& path) {
    const pagehost::Session& s = host_.State();
    // OwnsFile makes files this session wrote count as its own, so they are replaced without a
    // question. A non-empty blocked list stops Play with its error.
    const core::NamesInTheWay found =
        core::LookAtNames({path}, [&s](const QString& standing) { return s.OwnsFile(standing); });
    if (!found.blocked.isEmpty()) {
        PlaylistNotCleared(found.blocked, found.blockedError);
        return PlaylistName::Keep;
    }
    if (found.theirs.isEmpty()) {
        // Looked at, never opened: nothing there, or a playlist this run wrote.
        struct stat st {};
        // lstat does not follow a link, so a link at the name, even a dangling one, is found and
        // gives Replace. An empty name gives Free.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? PlaylistName::Replace : PlaylistName::Free;
    }
    // vbDefaultButton2 makes No the default, so pressing Enter keeps the file.
    const int answer = common::MsgBoxPositioned(
        QStringLiteral("The folder ") + QDir::toNativeSeparators(core::AddBackslash(QFileInfo(path).path())) +
            QStringLiteral(" already holds a file under the name the playlist is written to:\r\n") +
            core::NamesForBox(found.theirs) +
            QStringLiteral("\r\nIt may be your own, such as a playlist you saved there or one of an earlier "
                           "recording. Playing these files replaces it, and it cannot be recovered. Do you want "
                           "to replace it?\r\nClick No to keep it: nothing is played, and you can choose another "
                           "option."),
        common::vbYesNo + common::vbExclamation + common::vbDefaultButton2, kPlayTitle);
    // Only Yes gives it up: a box closed any other way keeps it.
    return answer == common::vbYes ? PlaylistName::Replace : PlaylistName::Keep;
}

void FinishPage::PlaylistNotCleared(const QString& path, int error) {
    common::MsgBoxPositioned(QStringLiteral("The playlist cannot be written: ") + QDir::toNativeSeparators(path) +
                                 QStringLiteral(" could not be removed (") +
                                 QString::fromLocal8Bit(std::strerror(error)) +
                                 QStringLiteral(").\r\nNothing is played. Move or rename it, then click Finish "
                                                "again, or choose another option."),
                             common::vbExclamation, kPlayTitle);
}

void FinishPage::PlaylistNotWritten(const QString& path, int error) {
    common::MsgBoxPositioned(QStringLiteral("The playlist could not be written: ") + QDir::toNativeSeparators(path) +
                                 QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) +
                                 QStringLiteral(").\r\nWhat stood at its name is left as it was, and nothing is "
                                                "played. Click Finish to try again, or choose another option."),
                             common::vbExclamation, kPlayTitle);
}

// Both writers return 0 or an errno value. A replaced file is noted only on success, while a new
// file is noted whenever it was created.
int FinishPage::WritePlaylist(const QString& fileName, const QByteArray& bytes, bool replace) {
    pagehost::Session& s = host_.State();
    if (replace) {
        const int error = ReplaceTextFile(fileName, bytes);
        if (!error) s.Made.Note(fileName);
        return error;
    }
    bool made = false;
    const int error = WriteNewTextFile(fileName, bytes, &made);
    // Even cut short it is this run's file: Play replaces it again without asking.
    if (made) s.Made.Note(fileName);
    return error;
}

int FinishPage::WriteM3UPlaylist(const QString& fileName, bool replace) {
    const pagehost::OutputState& out = host_.State().Output;
    // The M3U text lists the MP3 names made for the destination folder.
    return WritePlaylist(fileName, M3UText(out.DestFolder, out.MP3CompressedFilenames), replace);
}

int FinishPage::WriteASXPlaylist(const QString& fileName, bool output, bool replace) {
    const pagehost::Session& session = host_.State();
    const QString xml = session.Tracks.RecordingXmlPath;
    const tracklist::TrackList list(xml);
    const int count = list.Count(QStringLiteral("1"));
    QList<AsxEntry> entries;
    // Tracks are numbered from 1 in the XML, while WMACompressedFilenames counts from 0, hence n -
    // 1. A track without a made name gets an empty address.
    for (int n = 1; n <= count; ++n) {
        AsxEntry e;
        e.title = list.Name(n, "Track " + QString::number(n));
        const QString made = session.Output.WMACompressedFilenames.value(n - 1);
        // When `output` is true, only the file's name is kept and placed in DestFolder. Otherwise
        // the stored path is used as it is.
        e.address = output && !made.isEmpty() ? session.Output.DestFolder + core::GetFileNameFromPath(made)
                                              : made;
        e.copyright = list.Value(n, tracklist::TrackList::kCopyright, QString());
        e.author = list.Value(n, tracklist::TrackList::kArtist, QString());
        e.description = list.Value(n, tracklist::TrackList::kDescription, QString());
        entries << e;
    }
    return WritePlaylist(fileName, ASXText(session.Tracks.PlaylistTitle, entries), replace);
}

void FinishPage::txtFinishSaveIn_Click() {
    const QString text = txtFinishSaveIn->text();
    // Any other text, normally the destination folder, is handed to the shell to open.
    if (text != QLatin1String("Audio CD")) common::ShellOpenFile(text);
}

}  // namespace output
