#include "tracks/split_page.h"

#include "core/work_journal.h"

#include "common/message_box.h"
#include "common/shell.h"
#include "core/files.h"
#include "core/paths.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QWidget>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tracks {

using pagehost::Page;

SplitPage::SplitPage(pagehost::WizardHost& host, QObject* parent)
    : QObject(parent), host_(host) {
    QWidget* picSplit = host_.Panel(Page::Split);
    auto text = [&](const QString& caption, int y) {
        auto* label = new QLabel(caption, picSplit);
        label->setGeometry(24, y, 592, 24);
        return label;
    };
    text(QStringLiteral("Media Platterwise is now splitting the tracks. Please wait."), 64);
    text(QStringLiteral("Please wait. This may take a few minutes."), 96);
    barTrack = new QProgressBar(picSplit);
    barTrack->setObjectName("barTrack");
    barTrack->setGeometry(24, 140, 592, 22);
    barTrack->setRange(0, 1);
    barTrack->setValue(0);
    barTrack->setTextVisible(false);
    lblSplitTrack = text(QStringLiteral("Please wait..."), 170);
    lblSplitTrack->setObjectName("lblSplitTrack");
}

void SplitPage::StartSplitTracks() {
    pagehost::Session& s = host_.State();
    host_.EnableBack(false);
    host_.EnableNext(false);
    host_.HidePage(Page::Waveform);
    host_.ShowPage(Page::Split);
    host_.ShowTutorialPage();
    host_.OwnerWindow()->repaint();

    SplitError error;
    {
        // The split gives the event loop turns: Exit and closing the window must not delete the
        // recording or the files being written until it ends.
        pagehost::BusyScope busy(s, QStringLiteral("splitting"));
        host_.EnableExit(false);
        // A run killed during the split leaves nothing of it: the next start removes the files
        // the journal names. A split that ends keeps its files (or removes them itself).
        core::WorkJournal journal;
        journal_ = &journal;
        made_.clear();

        WaveHeaderError = false;
        const std::vector<pagehost::MarkRange>& marks = s.Tracks.Marks;
        const int count = int(marks.size());
        // An earlier split may have left more files than this one writes; the new list would
        // forget them.
        const int upTo = std::max(s.Tracks.TrackCount, count);
        if (!MayReplaceTrackNames(upTo)) {
            // Nothing was written or removed: back to the marks, for the user to make room.
            journal_ = nullptr;
            host_.HidePage(Page::Split);
            host_.ShowPage(Page::Waveform);
            host_.EnableBack(true);
            host_.EnableNext(true);
            host_.ShowTutorialPage();
            host_.EnableExit(true);
            return;
        }
        DeleteExistingTracks(upTo);
        s.Tracks.TrackCount = count;
        Tracks = PlanTracks(marks, s.Waveform.DrawScale);

        ReadWaveHeader(s.Recording.RecordingFile);
        if (WaveHeaderError) {
            common::MsgBoxPositioned(QStringLiteral("There was an error splitting the tracks."),
                                     common::vbCritical, QStringLiteral("Critical Error"));
            s.Tracks.TrackCount = 0;
            host_.HidePage(Page::Waveform);
            // The next take must not find these marks (with detection off it would keep them).
            host_.UnloadTrackMarks();
            host_.EnterPage(Page::Record);
            host_.HidePage(Page::Split);
            host_.EnableBack(false);
            host_.EnableNext(false);
        } else {
            barTrack->setMaximum(std::max(1, count));
            barTrack->setValue(0);
            const QString folder = core::AddBackslash(s.Recording.RecordDirectory);
            QStringList files;
            for (int n = 1; n <= count; ++n) files << TrackFileName(folder, n);
            // Each track file is named in the journal as it is made; DeleteExistingTracks has
            // removed whatever had these names, and a file that stands there again is not ours.
            error = SplitRecording();
            if (!error) {
                const QDateTime now = QDateTime::currentDateTime();
                s.Tracks.PlaylistTitle = QStringLiteral("Recording ") + now.time().toString(QStringLiteral("HH:mm")) +
                                         QStringLiteral("  ") +
                                         QLocale::system().toString(now.date(), QLocale::ShortFormat);
                s.Tracks.RecordingXmlPath = folder + QStringLiteral("recording.xml");
                if (!WriteRecordingXml(s.Tracks.RecordingXmlPath, folder, count)) {
                    error = SplitError::FromErrno(EIO);
                    error.description = QStringLiteral("The track list could not be written: ") +
                                        s.Tracks.RecordingXmlPath;
                } else {
                    // The list as it stands now is this split's (the store's own copy beside it
                    // goes at the next start in any case).
                    const int list = ::open(QFile::encodeName(s.Tracks.RecordingXmlPath).constData(),
                                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                    if (list >= 0) {
                        journal.Add(s.Tracks.RecordingXmlPath, list);
                        ::close(list);
                    }
                }
            }
            if (!error) {
                // The tracks and their list are on the disk before the recording goes.
                error = SyncFiles(files + QStringList{s.Tracks.RecordingXmlPath}, folder);
            }
            if (error) {
                SplitFailed(error);
            } else {
                // The tracks and their list are whole: from here on they are the take, and a run
                // killed after the recording goes must leave them to the next start. A journal
                // that stays would have the next start take them for a killed split's: the
                // recording then stays too, so that the take is never lost.
                if (journal.End()) {
                    core::DeleteFileQuietly(s.Recording.RecordingFile);
                } else {
                    common::MsgBoxPositioned(
                        QStringLiteral("The tracks were split, but the recording was kept: ") + journal.Path() +
                            QStringLiteral(" could not be removed (") +
                            QString::fromLocal8Bit(std::strerror(journal.Error())) +
                            QStringLiteral(").\r\nThe next start of Media Platterwise may remove the track "
                                           "files. The recording stays as ") +
                            QDir::toNativeSeparators(s.Recording.RecordingFile) +
                            QStringLiteral(" until the next recording replaces it."),
                        common::vbExclamation, QStringLiteral("Split Tracks"));
                }
                host_.EnableBack(true);
                host_.HidePage(Page::Split);
                host_.EnterPage(Page::Output);
                host_.EnableNext(true);
                host_.ShowTutorialPage();
                host_.OwnerWindow()->repaint();
            }
        }
        journal_ = nullptr;
    }
    host_.EnableExit(true);
}

void SplitPage::SplitFailed(const SplitError& error) {
    pagehost::Session& s = host_.State();
    common::ShowCriticalError(QStringLiteral("StartSplitTracks"),
                              QStringLiteral("(") + QString::number(error.number) + QStringLiteral(") ") +
                                  error.description);
    // Nothing of this split stays: its tracks, its list; the recording is untouched. A file that
    // took a track's name while the split ran is not the split's.
    for (const QString& file : made_) {
        core::DeleteFileQuietly(file);
        s.Tracks.MadeTracks.Forget(file);
    }
    made_.clear();
    if (!s.Tracks.RecordingXmlPath.isEmpty()) QFile::remove(s.Tracks.RecordingXmlPath);
    core::DeleteFileQuietly(core::AddBackslash(s.Recording.RecordDirectory) + QStringLiteral("recording.xml"));
    s.Tracks.TrackCount = 0;
    s.Tracks.RecordingXmlPath.clear();
    host_.HidePage(Page::Split);
    host_.ShowPage(Page::Waveform);
    host_.EnableBack(true);
    host_.EnableNext(true);
    host_.ShowTutorialPage();
}

bool SplitPage::MayReplaceTrackNames(int upTo) {
    pagehost::Session& s = host_.State();
    const QString folder = core::AddBackslash(s.Recording.RecordDirectory);
    // Nothing in the program's own private folder is the user's: what stands there is a file an
    // earlier run left.
    const QString own = QFileInfo(core::TemporaryFolder()).canonicalFilePath();
    if (!own.isEmpty() && QFileInfo(folder).canonicalFilePath() == own) return true;
    QStringList theirs;
    for (int n = 1; n <= upTo; ++n) {
        const QString file = TrackFileName(folder, n);
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0) continue;
        if (!s.Tracks.MadeTracks.Holds(file)) theirs << QFileInfo(file).fileName();
    }
    if (theirs.isEmpty()) return true;
    constexpr int kNamesShown = 10;
    QString names = QStringList(theirs.mid(0, kNamesShown)).join(QStringLiteral("\r\n"));
    if (theirs.size() > kNamesShown)
        names += QStringLiteral("\r\n(and ") + QString::number(theirs.size() - kNamesShown) + QStringLiteral(" more)");
    const int answer = common::MsgBoxPositioned(
        QStringLiteral("The recording folder ") + QDir::toNativeSeparators(folder) +
            QStringLiteral(" already holds files under the names the tracks are split into:\r\n") + names +
            QStringLiteral("\r\nThey may be your own, such as Wave copies you saved there. Splitting replaces or "
                           "removes them, and they cannot be recovered. Do you want to replace them?\r\nClick No "
                           "to keep them and go back to the waveform page."),
        common::vbYesNo + common::vbExclamation + common::vbDefaultButton2, QStringLiteral("Split Tracks"));
    // Only Yes gives them up: a box closed any other way keeps them.
    return answer == common::vbYes;
}

bool SplitPage::DeleteExistingTracks(int upTo) {
    return DeleteTrackFiles(core::AddBackslash(host_.State().Recording.RecordDirectory), upTo);
}

void SplitPage::ReadWaveHeader(const QString& path) {
    waveFileName_ = path;
    const std::optional<audio::WavLayout> layout = audio::ReadWavLayout(QFile::encodeName(path).toStdString());
    if (!layout) {
        common::MsgBox(QStringLiteral("The wave recording is corrupted. Please try again."), common::vbExclamation,
                       QStringLiteral("Error"));
        WaveHeaderError = true;
        return;
    }
    layout_ = *layout;
}

SplitError SplitPage::SplitRecording() {
    const pagehost::Session& s = host_.State();
    chunkBytes_ = ChunkBytesFrom(settings::ReadSetting("Bitesize", "Advanced", "", "16777216"));
    const QString folder = core::AddBackslash(s.Recording.RecordDirectory);
    for (int n = 1; n <= int(Tracks.size()); ++n) {
        lblSplitTrack->setText(QStringLiteral("Splitting track ") + QString::number(n) + QStringLiteral("..."));
        host_.OwnerWindow()->repaint();
        const TrackSpan& t = Tracks[size_t(n - 1)];
        if (SplitError e = SplitTrack(t.startSeconds, t.lengthSeconds, TrackFileName(folder, n))) return e;
        barTrack->setValue(n);
        QCoreApplication::processEvents();
    }
    return {};
}

SplitError SplitPage::SplitTrack(int64_t startSeconds, int64_t lengthSeconds, const QString& file) {
    const int64_t rate = layout_.sampleRate;
    const int fd = ::open(QFile::encodeName(waveFileName_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SplitError::FromErrno(errno);
    const SplitError e = WriteTrackFile(fd, layout_, file, startSeconds * rate, lengthSeconds * rate, chunkBytes_,
                                        copyMethod, journal_);
    ::close(fd);
    // Made, whole or not, unless the name was taken before the split could make it.
    if (e.number != EEXIST) made_ << file;
    if (!e) host_.State().Tracks.MadeTracks.Note(file);
    return e;
}

}  // namespace tracks
