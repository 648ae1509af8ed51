/*
 * Builds the WAV copy page on the host's WaveCopy panel: a folder box with a Browse button, and a
 * progress panel raised over it while the copy runs. Next checks the folder through
 * CheckDestination and refuses the recording folder. It then takes each track's file from the
 * recording XML and hands them all to one shell copy into DestFolder. Success leaves for the
 * finish page; a failure leaves its details on the progress panel with Back enabled, and Back
 * hides both panels and returns to the output page.
 */
#include "output/wave_copy_page.h"

#include "settings/tracklist/track_list.h"

#include "common/message_box.h"
#include "common/shell.h"
#include "output/destination.h"
#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace output {

using pagehost::Page;

WaveCopyPage::WaveCopyPage(pagehost::WizardHost& host, QObject* parent)
    : QObject(parent), host_(host) {
    QWidget* panel = host_.Panel(Page::WaveCopy);
    // The page is the host panel itself.
    picWaveCopy = panel;
    AddSubheading(panel, QStringLiteral("Select where you want to save the .wav tracks:"));
    AddText(panel, QStringLiteral("Select where you want to save the tracks. "), 24, 80, 592, 20);
    auto* frame = Place(new QGroupBox(QStringLiteral("Save In:"), panel), nullptr, 24, 110, 592, 64);
    cboWaveCopy = Place(new QComboBox(frame), "cboWaveCopy", 12, 26, 460, 24);
    MakeFolderBox(cboWaveCopy);
    cmdBrowseWaveCopy = Place(new QPushButton(QStringLiteral("Browse"), frame), "cmdBrowseWaveCopy",
                              480, 26, 100, 24);
    connect(cmdBrowseWaveCopy, &QPushButton::clicked, this, [this] { cmdBrowseWaveCopy_Click(); });
    // Below the page's line "Select where ...", which stays readable above the progress.
    picWaveCopying = AddSubPanel(panel, "picWaveCopying", 72);
    picWaveCopying->setAutoFillBackground(true);
    lblWaveCopyStatus = AddText(picWaveCopying, QStringLiteral("Please wait while the files are copied..."),
                                24, 24, 592, 80, "lblWaveCopyStatus");
    lblWaveCopyStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Selectable, so the error details shown here can be copied.
    lblWaveCopyStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblWaveCopyWait = AddText(picWaveCopying, QStringLiteral("Please wait. This may take a few minutes."), 24,
                              112, 592, 20);
}

void WaveCopyPage::Back() {
    host_.HidePage(Page::WaveCopy);
    // The progress panel is hidden so the next visit starts on the folder box.
    picWaveCopying->hide();
    host_.ShowPage(Page::Output);
    host_.EnableNext(true);
    host_.FocusNext();
    host_.ShowTutorialPage();
}

void WaveCopyPage::cmdBrowseWaveCopy_Click() {
    const QString folder =
        common::BrowseForFolder(host_.OwnerWindow(), QStringLiteral("Select location for finished media"));
    // This box stores nothing: only its text changes.
    if (!folder.isEmpty()) cboWaveCopy->setEditText(folder);
}

// A non-empty prompt means refusal, either the check's own message or the recording-folder text
// below, which is used only when the check accepted the folder.
void WaveCopyPage::WaveCopyPageNext() {
    pagehost::Session& session = host_.State();
    const DestinationCheck check = CheckDestination(cboWaveCopy->currentText());
    QString prompt = check.prompt;
    QString title = check.title;
    // The tracks in the recording folder are temporary: a copy onto themselves would leave the
    // user's only copy there, to be deleted on exit or with the next recording.
    if (check.accepted && SameFolder(check.folder, session.Recording.RecordDirectory)) {
        const QString crlf = QStringLiteral("\r\n");
        prompt = RemoveSlash(check.folder) + crlf +
                 QStringLiteral("This is the recording folder. Its tracks are removed when you exit "
                                "or start a new recording.") +
                 crlf + QStringLiteral("Please choose another.");
        title = QStringLiteral("Save In");
    }
    if (!prompt.isEmpty()) {
        int position = 7;
        common::MsgBoxPositioned(prompt, common::vbExclamation, title, QString(), 0, position);
        cboWaveCopy->setFocus();
        return;
    }

    host_.EnableNext(false);
    picWaveCopying->show();
    picWaveCopying->raise();
    lblWaveCopyWait->show();
    lblWaveCopyStatus->setText(QStringLiteral("Please wait..."));
    session.Output.DestFolder = check.folder;

    const QString xml = session.Tracks.RecordingXmlPath;
    QStringList files;
    const tracklist::TrackList list(xml);
    // One file per track, from 1 to TrackCount, in track order.
    for (int n = 1; n <= session.Tracks.TrackCount; ++n) files << list.FileName(n);
    // A non-empty answer is treated as the failure, and its text becomes the details shown.
    const QString copied = common::ShellFileOperation(files, session.Output.DestFolder, common::FO_COPY, 0,
                                                      QStringLiteral("Please Wait..."));
    if (!copied.isEmpty()) {
        lblWaveCopyStatus->setText(
            QStringLiteral("Error moving or copying files. Click Back to try again. Details: ") + copied);
        // Nothing is copying any more: the page asks no one to wait under the error.
        lblWaveCopyWait->hide();
        // Next stays off and Back is on, so the way to retry is back through the output page.
        host_.EnableNext(false);
        host_.EnableBack(true);
        return;
    }
    host_.HidePage(Page::WaveCopy);
    picWaveCopying->hide();
    // The finish page's entry resets it and, after a WAV copy, takes Play away.
    host_.EnterPage(Page::Finish);
}

}  // namespace output
