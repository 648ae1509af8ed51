#include "output/compress_page.h"

#include "settings/tracklist/track_list.h"

#include "animgif/anim_gif.h"
#include "common/message_box.h"
#include "common/shell.h"
#include "core/files.h"
#include "core/paths.h"
#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>

namespace output {

using pagehost::Page;

CompressPage::CompressPage(pagehost::WizardHost& host, Page page, QObject* parent)
    : QObject(parent), WMAEncoderPath(core::ProgramFolder() + "wm8eutil"),
      CompressGifPath(core::ProgramFolder() + "compress.gif"), host_(host), page_(page) {
    const bool mp3 = page_ == Page::MP3Compress;
    QWidget* panel = host_.Panel(page_);
    AddText(panel,
            mp3 ? QStringLiteral("Media Platterwise is now compressing your tracks into the MP3 format. Please wait.")
                : QStringLiteral("Media Platterwise is now compressing your tracks into the WMA format. Please wait."),
            24, 52, 592, 40);
    AddText(panel, QStringLiteral("This will take several minutes, depending on the speed of your computer."),
            24, 96, 592, 20);
    // The animation's canvas is exactly its place: pictures are shown unscaled.
    agCompress = Place(new animgif::AnimGif(panel), mp3 ? "agMP3Compress" : "agWMACompress", 24, 124,
                       animgif::kCompressWidth, animgif::kCompressHeight);
    const int textLeft = 24 + animgif::kCompressWidth + 16;
    AddText(panel, QStringLiteral("Please wait. This may take a few minutes."), textLeft, 130, 616 - textLeft, 20);
    AddText(panel, QStringLiteral("Status:"), textLeft, 160, 60, 20);
    lblCompressStatus = AddText(panel, QStringLiteral("Starting..."), textLeft + 60, 160, 556 - textLeft, 20,
                                mp3 ? "lblMP3CompressStatus" : "lblWMACompressStatus");
    barTotal = Place(new QProgressBar(panel), mp3 ? "barMP3Total" : "barWMATotal", 24, 204, 592, 20);
    barTrack = Place(new QProgressBar(panel), mp3 ? "barMP3Track" : "barWMATrack", 24, 234, 592, 20);
    barTrack->setRange(0, 100);
    barTrack->setValue(0);

    // Over everything under the heading: the page's progress texts give way to the error whole.
    picCompressError = AddSubPanel(panel, mp3 ? "picMP3CompressError" : "picWMACompressError", 48);
    picCompressError->setAutoFillBackground(true);
    AddText(picCompressError,
            (mp3 ? QStringLiteral("There was an error compressing the MP3 tracks.")
                 : QStringLiteral("There was an error compressing into WMA.")) +
                QStringLiteral(" Details are below. Click Back and try to compress again. If the "
                               "error continues to occur, then please contact Quorvane Technical "
                               "Support, providing the information below."),
            24, 8, 592, 80);
    lblCompressError = AddText(picCompressError, QStringLiteral("(No description is available)"), 24, 96,
                               592, 200, mp3 ? "lblMP3CompressError" : "lblWMACompressError");
    lblCompressError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblCompressError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool CompressPage::Enter() {
    if (page_ == Page::MP3Compress) ConverttoMP3();
    else ConverttoWMA();
    return true;
}

void CompressPage::Back() {
    host_.HidePage(page_);
    host_.ShowPage(page_ == Page::MP3Compress ? Page::MP3 : Page::WMA);
    host_.EnableNext(true);
    host_.FocusNext();
    host_.ShowTutorialPage();
}

bool CompressPage::MayUnload() {
    // The MP3 page counts as compressing only while an encoding runs; the WMA page whenever
    // it shows.
    const bool busy = host_.IsPageVisible(page_) &&
                      (page_ == Page::WMACompress || host_.State().Output.ConversionBusy);
    if (!busy) return true;
    common::MsgBoxPositioned(QStringLiteral("Media Platterwise is currently compressing. Please "
                                            "wait until Platterwise has finished."),
                             common::vbOKOnly, QStringLiteral("Compressing"));
    return false;
}

bool CompressPage::eventFilter(QObject* watched, QEvent* event) {
    // While the run's nested loop works, closing the window (the close box, Exit) is answered
    // here at once, with the reason, and refused.
    if (event->type() == QEvent::Close && watched == host_.OwnerWindow() &&
        host_.State().Output.ConversionBusy) {
        event->ignore();
        MayUnload();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CompressPage::ReleaseConsoleRunner() {
    // Each run owns its console runner for the run's length; nothing outlives it.
}

void CompressPage::TrackStarted(int index, const QString& caption) {
    barTotal->setValue(index);
    lblCompressStatus->setText(QStringLiteral("Compressing ") + caption);
    if (QWidget* window = host_.OwnerWindow()) window->repaint();
}

void CompressPage::Progress(int percent) { barTrack->setValue(percent); }

void CompressPage::StopAnimation() { agCompress->StopGif(); }

void CompressPage::ShowError(const QString& detail) {
    StopAnimation();
    lblCompressError->setText(detail);
    picCompressError->show();
    host_.EnableNext(false);
    host_.EnableBack(true);
}

void CompressPage::CommandStarting(const QString& commandLine) {
    // The WMA run leaves each track's command line on the clipboard as it starts, for support.
    if (page_ != Page::WMACompress) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(commandLine);
}

void CompressPage::BeginRun(int count) {
    picCompressError->hide();
    host_.ShowPage(page_);
    host_.ShowTutorialPage();
    host_.EnableBack(false);
    barTotal->setRange(0, count);
    barTotal->setValue(0);
    lblCompressStatus->setText(QStringLiteral("Starting..."));

    // A missing or damaged file only hides the control.
    const bool animated = agCompress->SetGifPath(CompressGifPath) && agCompress->StartGif();
    agCompress->setVisible(animated);
    if (QWidget* window = host_.OwnerWindow()) window->repaint();
}

void CompressPage::ReadTracks(QList<TrackTags>& tracks, QStringList& captions) const {
    const pagehost::Session& session = host_.State();
    const QString xml = session.Tracks.RecordingXmlPath;
    const bool mp3 = page_ == Page::MP3Compress;
    const QString thisYear = QString::number(QDate::currentDate().year());
    const tracklist::TrackList list(xml);
    for (int n = 1; n <= session.Tracks.TrackCount; ++n) {
        const auto read = [&](const QString& key, const QString& def) { return list.Value(n, key, def); };
        TrackTags t;
        t.number = n;
        t.input = list.FileName(n);
        // One read of the name, with each use's own default.
        const QString name = list.Name(n, kAbsent);
        const auto nameOr = [&](const QString& def) { return name == kAbsent ? def : name; };
        t.fileName = nameOr("Track " + QString::number(n));
        if (mp3) {
            // The MP3 title of a track without a name: "Track" and its number, no blank between.
            t.title = nameOr("Track" + QString::number(n));
            t.artist = read(tracklist::TrackList::kArtist, "New Artist");
            t.album = read(tracklist::TrackList::kAlbum, "New Album");
            t.year = read(tracklist::TrackList::kYear, thisYear);
            t.comments = read(tracklist::TrackList::kComments, "");
            t.genre = read(tracklist::TrackList::kGenre, "Other");
        } else {
            // The utility leaves out every tag without a value.
            t.title = nameOr("");
            t.artist = read(tracklist::TrackList::kArtist, "");
            t.copyright = read(tracklist::TrackList::kCopyright, "");
            t.description = read(tracklist::TrackList::kDescription, "");
        }
        tracks << t;
        captions << nameOr("Track-" + QString::number(n));
    }
}

bool CompressPage::EncodeAndMove(const Encoder& encoder, const QString& procedure, QStringList& made) {
    pagehost::Session& session = host_.State();
    pagehost::BusyScope busy(session, QStringLiteral("encoding"));
    session.Output.ConversionBusy = true;
    QWidget* window = host_.OwnerWindow();
    if (window) window->installEventFilter(this);
    const auto done = [&] {
        if (window) window->removeEventFilter(this);
        session.Output.ConversionBusy = false;
    };
    const auto fail = [&](const QString& detail) {
        done();
        ShowError(detail);
        return false;
    };

    QList<TrackTags> tracks;
    QStringList captions;
    ReadTracks(tracks, captions);
    // A private folder inside the recording folder: nothing of the user's there is replaced, and
    // the move to the destination asks before it replaces anything.
    WorkFolder work(session.Recording.RecordDirectory);
    if (work.Path().isEmpty())
        return fail(QStringLiteral("Compressing the file failed: the work folder could not be created in ") +
                    session.Recording.RecordDirectory + QStringLiteral("  In ") + procedure);
    const bool mp3 = page_ == Page::MP3Compress;
    const EncodeResult result = mp3 ? RunEncoder(encoder, tracks, captions, work.Path(), *this)
                                    : RunEncoderModal(encoder, tracks, captions, work.Path(), *this);
    // The MP3 run leaves its last command line and file on the clipboard once it has ended (the
    // WMA run put each line there as it started).
    if (mp3 && !result.lastCommandLine.isEmpty()) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(result.lastCommandLine + "  " +
                               (result.files.isEmpty() ? QString() : result.files.last()));
    }
    if (!result.ok) return fail(result.detail);
    barTotal->setValue(int(tracks.size()));
    made = result.files;
    const QString moved = common::ShellFileOperation(result.files, session.Output.DestFolder,
                                                     common::FO_MOVE, 0, QStringLiteral("Please Wait..."));
    if (!moved.isEmpty()) return fail(QStringLiteral("Error moving or copying files. ") + moved);
    done();
    StopAnimation();
    host_.HidePage(page_);
    // The finish page's entry resets it.
    host_.EnterPage(Page::Finish);
    return true;
}

void CompressPage::ConverttoMP3() {
    pagehost::Session& session = host_.State();
    session.Output.MP3CompressedFilenames.clear();
    BeginRun(session.Tracks.TrackCount);
    const QString lame = FindLame();
    if (lame.isEmpty()) {
        ShowError(QStringLiteral("The MP3 encoder can't be found. Please reinstall Media Platterwise. STR=") + lame);
        return;
    }
    EncodeAndMove(MP3Encoder(lame, MP3Options::Read()), QStringLiteral("ConverttoMP3"),
                  session.Output.MP3CompressedFilenames);
}

void CompressPage::ConverttoWMA() {
    pagehost::Session& session = host_.State();
    session.Output.WMACompressedFilenames.clear();
    BeginRun(session.Tracks.TrackCount);
    if (!core::FileExists(WMAEncoderPath)) {
        // The path found is empty when the utility is missing.
        ShowError(QStringLiteral("The WMA encoder can't be found. Please reinstall Media Platterwise. STR="));
        return;
    }
    const WMAEncoder encoder(WMAEncoderPath, settings::ReadSetting("Profile", kWMASection, "", "64"));
    // After the run Next takes the keyboard, so Enter performs the preselected finish choice.
    if (EncodeAndMove(encoder, QStringLiteral("ConverttoWMA"), session.Output.WMACompressedFilenames))
        host_.FocusNext();
}

}  // namespace output
