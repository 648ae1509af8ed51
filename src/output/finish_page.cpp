#include "output/finish_page.h"

#include "settings/tracklist/track_list.h"

#include "common/shell.h"
#include "core/files.h"
#include "output/encoder.h"
#include "output/page_controls.h"
#include "output/playlists.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include "core/paths.h"
#include "core/process.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

namespace output {

using pagehost::Page;

FinishPage::FinishPage(pagehost::WizardHost& host, QObject* parent) : QObject(parent), host_(host) {
    QWidget* panel = host_.Panel(Page::Finish);
    heading_ = panel->findChild<QLabel*>(QStringLiteral("lblHeading"), Qt::FindDirectChildrenOnly);
    if (heading_) headingText_ = heading_->text();
    subheading_ = AddSubheading(panel, QStringLiteral("You are ready to enjoy your music!"));
    AddText(panel, QStringLiteral("Your music is ready to enjoy! The tracks are saved here:"), 32, 80, 560, 20);
    txtFinishSaveIn = Place(new QLineEdit(QStringLiteral("c:\\test\\test\\"), panel), "txtFinishSaveIn",
                            32, 102, 560, 24);
    txtFinishSaveIn->setReadOnly(true);
    txtFinishSaveIn->setCursor(Qt::PointingHandCursor);
    txtFinishSaveIn->installEventFilter(this);
    AddText(panel, QStringLiteral("What would you like to do now?"), 32, 140, 560, 20);
    const auto option = [&](const char* name, const char* caption, int row) {
        return Place(new QRadioButton(QString::fromUtf8(caption), panel), name, 32, 164 + 28 * row, 560, 26);
    };
    optFinishExit = option("optFinishExit", "&Nothing. I'm finished.", 0);
    optFinishMore = option("optFinishMore", "&Create another format from this recording", 1);
    optFinishPlay = option("optFinishPlay", "&Play these files now.", 2);
    optFinishOpen = option("optFinishOpen", "&Open the folder these files are in.", 3);
    optFinishNew = option("optFinishNew", "&Start a new recording.", 4);
    optFinishExit->setChecked(true);
    AddText(panel, QStringLiteral("Click Finish to continue."), 32, 310, 560, 20);
    picFinishError = Place(new QWidget(panel), "picFinishError", 24, 76, 592, 56);
    picFinishError->setAutoFillBackground(true);
    lblErrorFinish = AddText(picFinishError, QString(), 8, 4, 576, 48, "lblErrorFinish");
    picFinishError->hide();
}

bool FinishPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFinishSaveIn && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        txtFinishSaveIn_Click();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FinishPage::LoadFinishAction() {
    const QString finish = settings::ReadSetting("FinishAction", "", "", "0");
    if (finish == "1") optFinishMore->setChecked(true);
    else if (finish == "2") optFinishPlay->setChecked(true);
    else if (finish == "3") optFinishOpen->setChecked(true);
    else if (finish == "4") optFinishNew->setChecked(true);
    else optFinishExit->setChecked(true);
}

bool FinishPage::Enter() {
    ResetFinishPage();
    // WAV copies have no playlist to play.
    if (host_.State().Output.Chosen == pagehost::OutputFormat::Wave) {
        if (optFinishPlay->isChecked()) optFinishExit->setChecked(true);
        optFinishPlay->setEnabled(false);
    }
    host_.ShowPage(Page::Finish);
    host_.ShowTutorialPage();
    txtFinishSaveIn->setText(host_.State().Output.DestFolder);
    host_.SetNextCaption(QStringLiteral("&Finish"));
    host_.EnableNext(true);
    host_.EnableBack(false);
    return true;
}

void FinishPage::FinishPageNext() {
    host_.EnableBack(true);
    optFinishPlay->setEnabled(true);
    const auto store = [](const char* value) {
        settings::WriteSetting(QString::fromLatin1(value), "FinishAction", "", "");
    };
    if (optFinishExit->isChecked()) {
        store("0");
        host_.UnloadMainWindow();
    } else if (optFinishPlay->isChecked()) {
        store("2");
        PlayRecording();
        host_.UnloadMainWindow();
    } else if (optFinishMore->isChecked()) {
        store("1");
        host_.HidePage(Page::Finish);
        host_.ShowPage(Page::Output);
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
    optFinishOpen->setEnabled(true);
    optFinishPlay->setEnabled(true);
}

void FinishPage::MakeAudioCD() {
    pagehost::Session& session = host_.State();
    pagehost::BusyScope busy(session, QStringLiteral("waiting for discwright"));
    host_.SetCdProgramRunning(true);
    QWidget* window = host_.OwnerWindow();
    if (window) window->hide();

    // The marker exists before the CD program starts: only a CD program that ran and removed it
    // made a disc, never one that could not start, refused as a second copy, crashed or was killed.
    const QString marker = core::UserDataFolder() + "cd_fail.txt";
    {
        QFile f(marker);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
    }

    QString program;
    QStringList args;
    bool commandOk = true;
    const QString command = settings::ReadSetting("Discwright", "Paths", "", "");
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
    const bool made = outcome.started && !outcome.crashed && outcome.exitCode == 0 && !core::FileExists(marker);
    if (!made) {
        lblErrorFinish->setText("Your Audio CD was not created. Please try again or choose a different option.");
        picFinishError->show();
        ShowCdNotCreated(true);
    } else {
        picFinishError->hide();
        txtFinishSaveIn->setText("Audio CD");
    }
    host_.HidePage(Page::Output);
    host_.ShowPage(Page::Finish);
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
    return host_.State().Output.DestFolder + OutputFileNames({title}, extension).first();
}

void FinishPage::PlayRecording() {
    // A playlist that could not be written is still handed to the shell; its answer is ignored.
    const pagehost::OutputFormat chosen = host_.State().Output.Chosen;
    if (chosen == pagehost::OutputFormat::MP3) {
        const QString path = PlaylistPath(QStringLiteral(".m3u"));
        WriteM3UPlaylist(path);
        common::ShellOpenFile(path);
    } else if (chosen == pagehost::OutputFormat::WMA) {
        const QString path = PlaylistPath(QStringLiteral(".asx"));
        WriteASXPlaylist(path, true);
        common::ShellOpenFile(path);
    }
}

void FinishPage::WriteM3UPlaylist(const QString& fileName) {
    const pagehost::OutputState& out = host_.State().Output;
    WriteTextFile(fileName, M3UText(out.DestFolder, out.MP3CompressedFilenames));
}

void FinishPage::WriteASXPlaylist(const QString& fileName, bool output) {
    const pagehost::Session& session = host_.State();
    const QString xml = session.Tracks.RecordingXmlPath;
    const tracklist::TrackList list(xml);
    const int count = list.Count(QStringLiteral("1"));
    QList<AsxEntry> entries;
    for (int n = 1; n <= count; ++n) {
        AsxEntry e;
        e.title = list.Name(n, "Track " + QString::number(n));
        const QString made = session.Output.WMACompressedFilenames.value(n - 1);
        e.address = output && !made.isEmpty() ? session.Output.DestFolder + core::GetFileNameFromPath(made)
                                              : made;
        e.copyright = list.Value(n, tracklist::TrackList::kCopyright, QString());
        e.author = list.Value(n, tracklist::TrackList::kArtist, QString());
        e.description = list.Value(n, tracklist::TrackList::kDescription, QString());
        entries << e;
    }
    WriteTextFile(fileName, ASXText(session.Tracks.PlaylistTitle, entries));
}

void FinishPage::txtFinishSaveIn_Click() {
    const QString text = txtFinishSaveIn->text();
    if (text != QLatin1String("Audio CD")) common::ShellOpenFile(text);
}

}  // namespace output
