#include "tracks/split_page.h"

#include "core/work_journal.h"

#include "common/message_box.h"
#include "common/shell.h"
#include "core/files.h"
#include "core/made_files.h"
#include "core/paths.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"
#include "settings/tracklist/track_list.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRandomGenerator>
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
        QString notCleared;
        int notClearedError = 0;
        if (!MayReplaceTrackNames(upTo) || !ClearTrackNames(upTo, &notCleared, &notClearedError)) {
            // Nothing of the split was written: back to the marks, for the user to make room.
            if (!notCleared.isEmpty()) NameNotCleared(notCleared, notClearedError);
            journal_ = nullptr;
            host_.HidePage(Page::Split);
            host_.ShowPage(Page::Waveform);
            host_.EnableBack(true);
            host_.EnableNext(true);
            host_.ShowTutorialPage();
            host_.EnableExit(true);
            return;
        }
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
            // Each track file is named in the journal as it is made; ClearTrackNames has
            // removed whatever had these names, and a file that stands there again is not ours.
            error = SplitRecording();
            const QString listPath = folder + QStringLiteral("recording.xml");
            QString list;
            if (!error) {
                const QDateTime now = QDateTime::currentDateTime();
                s.Tracks.PlaylistTitle = QStringLiteral("Recording ") + now.time().toString(QStringLiteral("HH:mm")) +
                                         QStringLiteral("  ") +
                                         QLocale::system().toString(now.date(), QLocale::ShortFormat);
                // The list is made beside recording.xml under a name of its own and takes its place
                // only once it and the tracks are on the disk: a split that fails before leaves
                // whatever stood there (the user's own file after their Yes) whole.
                list = WriteTrackList(journal, listPath, folder, count);
                if (list.isEmpty()) {
                    error = SplitError::FromErrno(EIO);
                    error.description = QStringLiteral("The track list could not be written: ") + listPath;
                }
            }
            // The tracks and their list are on the disk before the list takes its name and the
            // recording goes.
            if (!error) error = SyncFiles(files + QStringList{list}, folder);
            if (!error && ::rename(QFile::encodeName(list).constData(), QFile::encodeName(listPath).constData()) != 0)
                error = SplitError::FromErrno(errno);
            if (!error) {
                list.clear();
                s.Tracks.RecordingXmlPath = listPath;
                // The rename on the disk too; a folder that cannot be synced does not undo it.
                (void)SyncFiles({}, folder);
                // The list as it stands now is this split's (the store's own copy beside it goes
                // at the next start in any case).
                const int placed = ::open(QFile::encodeName(listPath).constData(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (placed >= 0) {
                    journal.Add(listPath, placed);
                    ::close(placed);
                }
            }
            if (!list.isEmpty()) core::DeleteFileQuietly(list);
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
                            QStringLiteral(").\r\nExiting Media Platterwise or starting a new recording removes "
                                           "the recording and the track files, as always. If Media Platterwise "
                                           "ends any other way, its next start may remove the track files, and "
                                           "the recording stays as ") +
                            QDir::toNativeSeparators(s.Recording.RecordingFile) +
                            QStringLiteral("."),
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
        s.Made.Forget(file);
    }
    made_.clear();
    // The list the tracks went with is gone with them; a file of the user's at its name stays.
    const QString listPath = core::AddBackslash(s.Recording.RecordDirectory) + QStringLiteral("recording.xml");
    if (IsOwnTrackList(listPath)) core::DeleteFileQuietly(listPath);
    s.Tracks.TrackCount = 0;
    s.Tracks.RecordingXmlPath.clear();
    host_.HidePage(Page::Split);
    host_.ShowPage(Page::Waveform);
    host_.EnableBack(true);
    host_.EnableNext(true);
    host_.ShowTutorialPage();
}

bool SplitPage::IsOwnTrackList(const QString& path) const {
    // The program's own list (an earlier run's) opens as the store's files do; anything else at
    // that name is the user's.
    return host_.State().OwnsFile(path) || tracklist::TrackList::IsProgramsFile(path);
}

bool SplitPage::MayReplaceTrackNames(int upTo) {
    pagehost::Session& s = host_.State();
    const QString folder = core::AddBackslash(s.Recording.RecordDirectory);
    QStringList names;
    for (int n = 1; n <= upTo; ++n) names << TrackFileName(folder, n);
    const QString listPath = folder + QStringLiteral("recording.xml");
    names << listPath;
    const core::NamesInTheWay found = core::LookAtNames(names, [&](const QString& path) {
        return path == listPath ? IsOwnTrackList(path) : s.OwnsFile(path);
    });
    if (!found.blocked.isEmpty()) {
        NameNotCleared(found.blocked, found.blockedError);
        return false;
    }
    if (found.theirs.isEmpty()) return true;
    const int answer = common::MsgBoxPositioned(
        QStringLiteral("The recording folder ") + QDir::toNativeSeparators(folder) +
            QStringLiteral(" already holds files under the names the tracks and their list are written to:\r\n") +
            core::NamesForBox(found.theirs) +
            QStringLiteral("\r\nThey may be your own, such as Wave copies or other files you saved there. "
                           "Splitting replaces or removes them, and they cannot be recovered. Do you want to "
                           "replace them?\r\nClick No to keep them and go back to the waveform page."),
        common::vbYesNo + common::vbExclamation + common::vbDefaultButton2, QStringLiteral("Split Tracks"));
    // Only Yes gives them up: a box closed any other way keeps them.
    return answer == common::vbYes;
}

void SplitPage::NameNotCleared(const QString& path, int error) {
    common::MsgBoxPositioned(QStringLiteral("The tracks cannot be split: ") + QDir::toNativeSeparators(path) +
                                 QStringLiteral(" could not be removed (") +
                                 QString::fromLocal8Bit(std::strerror(error)) +
                                 QStringLiteral(").\r\nThe recording and its track marks are kept. Move or rename "
                                                "it, then click Next to split again."),
                             common::vbExclamation, QStringLiteral("Split Tracks"));
}

bool SplitPage::ClearTrackNames(int upTo, QString* failedPath, int* failedError) {
    return DeleteTrackFiles(core::AddBackslash(host_.State().Recording.RecordDirectory), upTo, failedPath,
                            failedError);
}

bool SplitPage::DeleteExistingTracks(int upTo) { return ClearTrackNames(upTo, nullptr, nullptr); }

QString SplitPage::WriteTrackList(core::WorkJournal& journal, const QString& listPath, const QString& folder,
                                  int count) {
    // A name no one else uses, named in the split's journal before it appears: a run killed while
    // the list is made leaves nothing of it after the next start.
    QString copy;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        copy = listPath + QStringLiteral(".") + QString::number(QRandomGenerator::global()->generate(), 36);
        fd = journal.Create(copy, 0644);
        if (fd < 0 && errno != EEXIST) return QString();
    }
    if (fd < 0) return QString();
    ::close(fd);
    // Each write of the store puts a new version of the copy in place: the name is the job's.
    if (journal.Own(copy) && settings::CreateSettingsFile(copy) && WriteRecordingXml(copy, folder, count))
        return copy;
    core::DeleteFileQuietly(copy);
    return QString();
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
    bool made = false;
    const SplitError e = WriteTrackFile(fd, layout_, file, startSeconds * rate, lengthSeconds * rate, chunkBytes_,
                                        copyMethod, journal_, &made);
    ::close(fd);
    // Made, whole or not: a failure removes it. A name the split could not make a file at (taken
    // meanwhile, or refused) holds nothing of the split's.
    if (made) made_ << file;
    if (!e) host_.State().Made.Note(file);
    return e;
}

}  // namespace tracks
