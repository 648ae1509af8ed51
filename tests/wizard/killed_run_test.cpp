// A run killed (SIGKILL) while it copies tracks into a folder chosen only on a page, or while it
// splits: the next start removes what that run left half made, wherever it wrote, and nothing
// the run had finished.
#include "main_window_fixture.h"

#include "core/work_journal.h"
#include "settings/settings_store.h"
#include "settings/tracklist/track_list.h"
#include "support/test_files.h"
#include "support/wav_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using wizardtest::MainWindowFixture;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The size of the copy being made in `folder`, -1 while there is none.
qint64 HalfCopySize(const QString& folder) {
    const QFileInfoList copies =
        QDir(folder).entryInfoList({".platterwise-copy-*"}, QDir::Files | QDir::Hidden);
    return copies.isEmpty() ? -1 : copies.first().size();
}

QStringList Journals() {
    return QDir(core::WorkJournalFolder()).entryList(QDir::Files | QDir::Hidden);
}

// The environment of a helper that sees a plainer file system than the test's (the plain_fs
// preload), with its switch `name` set to `value`.
QProcessEnvironment PlainFileSystem(const QString& name, const QString& value) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", PW_PLAIN_FS);
    env.insert(name, value);
    return env;
}

// As though a FAT or exFAT stick were mounted at `stick`: no unnamed file is made in it or below.
QProcessEnvironment NoUnnamedFilesIn(const QString& stick) {
    return PlainFileSystem("PW_NO_UNNAMED_FILES", stick);
}

// As on ext2: no file has a birth time.
QProcessEnvironment NoBirthTimes() { return PlainFileSystem("PW_NO_BIRTH_TIME", "1"); }

// Runs the work helper with `args` and waits until it is killed, as it kills itself.
void RunUntilKilled(const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(PW_WORK_HELPER, args);
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitStatus(), QProcess::CrashExit)
        << "exit code " << run.exitCode() << ": " << run.readAllStandardError().toStdString();
}

// Makes `path` holding "whole" through the journal, as a job does.
bool MadeAndNamed(core::WorkJournal& journal, const QString& path) {
    const int fd = journal.Create(path, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, "whole", 5) == 5;
    return ::close(fd) == 0 && written && Journals().size() == 1;
}

// Runs the work helper's split of the take in `folder` to its end, with the fail_unlink preload
// and its switch `name` set to `value`; what it printed: the prompt of each box it showed, then
// "waveform page" when the split went back there.
QString SplitEndsWithRemovalsRefused(const QString& folder, const QString& name, const QString& value) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", PW_FAIL_UNLINK);
    env.insert(name, value);
    run.setProcessEnvironment(env);
    run.start(PW_WORK_HELPER, {"split-ends", folder});
    const bool ended = run.waitForFinished(60000);
    EXPECT_TRUE(ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        << run.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(run.readAllStandardOutput());
}

}  // namespace

// The copy reads its last source from a pipe that the test feeds, so the kill finds the copy
// under way: before any byte, half way, and on the second file after the first was placed. On a
// stick that takes no unnamed files the copy is made at its name at once, and named in the
// journal right after.
TEST(KilledRun, AHalfCopyInAFolderThatIsNotSaveInGoesAtTheNextStart) {
    struct Case {
        const char* name;
        bool wholeFileFirst;    // a regular file is copied (and placed) before the pipe
        int fedBytes;           // fed into the pipe before the kill
        bool onAStick = false;  // the destination takes no unnamed files
    };
    const Case cases[] = {{"before any byte", false, 0},
                          {"half way", false, 48 * 1024},
                          {"on the second file", true, 16 * 1024},
                          {"half way, on a stick", false, 48 * 1024, true},
                          {"on the second file, on a stick", true, 16 * 1024, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f;
        const QString source = f.home.File("rec");
        const QString dest = f.home.File("chosen on the page");
        ASSERT_TRUE(QDir().mkpath(source));
        ASSERT_TRUE(QDir().mkpath(dest));
        QStringList sources;
        const QByteArray whole(100 * 1024, 'w');
        if (c.wholeFileFirst) {
            testsupport::WriteFile(source + "/Track 1.wav", whole);
            sources << source + "/Track 1.wav";
        }
        const QString pipe = source + "/Track 2.wav";
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        sources << pipe;
        // Held open for writing by the test: the copy waits for more until the kill.
        const int feed = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(feed, 0);

        QProcess run;
        if (c.onAStick) run.setProcessEnvironment(NoUnnamedFilesIn(dest));
        run.start(PW_WORK_HELPER, QStringList{"copy", dest} + sources);
        ASSERT_TRUE(run.waitForStarted());
        if (c.fedBytes > 0) {
            const QByteArray bytes(c.fedBytes, 'p');
            ASSERT_EQ(::write(feed, bytes.constData(), size_t(bytes.size())), bytes.size());
        }
        // The first file placed (its own copy renamed), and the pipe's copy holding what was fed.
        ASSERT_TRUE(WaitFor([&] {
            return (!c.wholeFileFirst || QFileInfo::exists(dest + "/Track 1.wav")) &&
                   HalfCopySize(dest) >= c.fedBytes;
        }))
            << "the copy did not get under way";
        ::kill(pid_t(run.processId()), SIGKILL);
        ASSERT_TRUE(run.waitForFinished());
        ::close(feed);
        ASSERT_GE(HalfCopySize(dest), c.fedBytes) << "the kill left a half copy";

        ASSERT_TRUE(f.Start());
        const QStringList expected = c.wholeFileFirst ? QStringList{"Track 1.wav"} : QStringList{};
        EXPECT_EQ(Entries(dest), expected);
        if (c.wholeFileFirst) {
            EXPECT_EQ(testsupport::ReadFile(dest + "/Track 1.wav"), whole);
        }
        EXPECT_EQ(Journals(), QStringList{});
        EXPECT_TRUE(QFileInfo::exists(pipe)) << "the sources stay";
    }
}

// Killed after the first track file: the next start removes that file; the take stays for
// another try. On a stick that takes no unnamed files the track is made at its name at once, and
// named in the journal right after.
TEST(KilledRun, TheTrackFilesOfAKilledSplitGoAtTheNextStartAndTheTakeStays) {
    for (const bool onAStick : {false, true}) {
        SCOPED_TRACE(onAStick ? "on a stick that takes no unnamed files" : "on a disk");
        MainWindowFixture f;
        const QString folder = f.home.File("rec");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(testsupport::WriteToneWav(folder + "/recording.wav", 10, 8000));
        const QByteArray take = testsupport::ReadFile(folder + "/recording.wav");

        ASSERT_NO_FATAL_FAILURE(RunUntilKilled(
            {"split", folder}, onAStick ? NoUnnamedFilesIn(folder) : QProcessEnvironment::systemEnvironment()));
        ASSERT_TRUE(QFileInfo::exists(folder + "/Track 1.wav")) << "the kill came after the first track";

        ASSERT_TRUE(f.Start());
        EXPECT_EQ(Entries(folder), QStringList{"recording.wav"});
        EXPECT_EQ(testsupport::ReadFile(folder + "/recording.wav"), take);
        EXPECT_EQ(Journals(), QStringList{});
    }
}

// On a stick that takes no unnamed files (FAT, exFAT) the split ends whole, and the next start
// keeps its tracks and their list.
TEST(KilledRun, OnAStickThatTakesNoUnnamedFilesTheSplitEndsWhole) {
    MainWindowFixture f;
    const QString stick = f.home.File("stick");
    const QString folder = stick + "/rec";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::WriteToneWav(folder + "/recording.wav", 10, 8000));
    // The tracks: 0 to 3 s and 5 to 10 s of the take's samples, each behind a header of its own.
    const QByteArray samples = testsupport::ReadFile(folder + "/recording.wav").mid(44);
    const int second = 44100 * 4;
    const QByteArray tracks[] = {testsupport::WavHeader(3 * second) + samples.mid(0, 3 * second),
                                 testsupport::WavHeader(5 * second) + samples.mid(5 * second, 5 * second)};

    QProcess split;
    split.setProcessEnvironment(NoUnnamedFilesIn(stick));
    split.start(PW_WORK_HELPER, {"split-ends", folder});
    ASSERT_TRUE(split.waitForFinished(60000));
    ASSERT_EQ(split.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(split.readAllStandardOutput().toStdString(), "") << "no box was shown";
    const QStringList made{"Track 1.wav", "Track 2.wav", "recording.xml"};
    EXPECT_EQ(Entries(folder), made);
    const QByteArray listBytes = testsupport::ReadFile(folder + "/recording.xml");

    ASSERT_TRUE(f.Start());
    // Read only while it is there: a read makes a list that is missing.
    ASSERT_EQ(Entries(folder), made);
    const tracklist::TrackList list(folder + "/recording.xml");
    EXPECT_EQ(list.Count(""), 2);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(list.FileName(n), folder + "/Track " + QString::number(n) + ".wav");
        EXPECT_EQ(testsupport::ReadFile(folder + "/Track " + QString::number(n) + ".wav"), tracks[n - 1]);
    }
    EXPECT_EQ(testsupport::ReadFile(folder + "/recording.xml"), listBytes);
    EXPECT_EQ(Journals(), QStringList{});
}

// On a stick that takes no unnamed files the copy ends whole, a new file as one that replaces the
// file of its name, and the next start keeps them.
TEST(KilledRun, OnAStickThatTakesNoUnnamedFilesTheCopyEndsWhole) {
    MainWindowFixture f;
    const QString source = f.home.File("rec");
    const QString stick = f.home.File("stick");
    const QString dest = stick + "/saved";
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(dest));
    const QByteArray bytes[] = {QByteArray(300 * 1024, 'a'), QByteArray(70 * 1024, 'b')};
    testsupport::WriteFile(source + "/Track 1.wav", bytes[0]);
    testsupport::WriteFile(source + "/Track 2.wav", bytes[1]);
    testsupport::WriteFile(dest + "/Track 2.wav", "an older take");

    QProcess copy;
    copy.setProcessEnvironment(NoUnnamedFilesIn(stick));
    copy.start(PW_WORK_HELPER, {"copy", dest, source + "/Track 1.wav", source + "/Track 2.wav"});
    ASSERT_TRUE(copy.waitForFinished(60000));
    ASSERT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0) << "the copy failed";

    ASSERT_TRUE(f.Start());
    EXPECT_EQ(Entries(dest), (QStringList{"Track 1.wav", "Track 2.wav"}));
    EXPECT_EQ(testsupport::ReadFile(dest + "/Track 1.wav"), bytes[0]);
    EXPECT_EQ(testsupport::ReadFile(dest + "/Track 2.wav"), bytes[1]);
    EXPECT_EQ(Entries(source), (QStringList{"Track 1.wav", "Track 2.wav"}));
    EXPECT_EQ(Journals(), QStringList{});
}

// Killed once the split is whole and the recording gone (as it moves on to the next page): the
// tracks and their list are all that is left of the take, and the next start keeps them.
TEST(KilledRun, AKillAfterTheSplitEndedKeepsItsTracks) {
    MainWindowFixture f;
    const QString folder = f.home.File("rec");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::WriteToneWav(folder + "/recording.wav", 10, 8000));

    ASSERT_NO_FATAL_FAILURE(RunUntilKilled({"split-whole", folder}));
    const QStringList made{"Track 1.wav", "Track 2.wav", "recording.xml"};
    ASSERT_EQ(Entries(folder), made) << "the kill came after the recording went";

    ASSERT_TRUE(f.Start());
    EXPECT_EQ(Entries(folder), made);
    EXPECT_EQ(Journals(), QStringList{});
}

// The birth time of the file at `path` in nanoseconds, -1 when it has none.
qint64 BirthTime(const QString& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0 ||
        !(info.stx_mask & STATX_BTIME))
        return -1;
    return qint64(info.stx_btime.tv_sec) * 1000000000 + info.stx_btime.tv_nsec;
}

// Waits until a file made now is born later than the file at `path`: the file system's clock
// moves in ticks, and a file made within the tick of an earlier one could share its birth time.
void WaitForTheClockToPass(const QString& path, const QString& probe) {
    const qint64 born = BirthTime(path);
    ASSERT_TRUE(WaitFor([&] {
        QFile::remove(probe);
        testsupport::WriteFile(probe, "");
        const bool later = BirthTime(probe) > born;
        QFile::remove(probe);
        return later;
    }));
}

// A start removes only the very file the killed job made at a name. A file made there since (by
// another session of the same user, a later job), a folder or a link standing there is someone
// else's; a file never named, or named in a record the kill cut short, is not the job's.
TEST(KilledRun, TheStartRemovesOnlyTheFilesTheKilledJobItselfMade) {
    MainWindowFixture f;
    const QString folder = f.home.File("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::WriteFile(folder + "/not named", "mine");
    testsupport::WriteFile(folder + "/target", "mine");
    ASSERT_NO_FATAL_FAILURE(RunUntilKilled({"make", folder, "as made", "made again", "a folder", "a link", "cut"}));
    const QStringList journals = Journals();
    ASSERT_EQ(journals.size(), 1);

    // What stands at the names by the time the next run starts. The file system gives the inode
    // of a file just removed to the next file made, so "made again" most likely has the inode
    // the job's file had.
    WaitForTheClockToPass(folder + "/made again", folder + "/probe");
    for (const char* name : {"made again", "a folder", "a link"}) ASSERT_TRUE(QFile::remove(folder + "/" + name));
    testsupport::WriteFile(folder + "/made again", "mine");
    ASSERT_TRUE(QDir().mkpath(folder + "/a folder"));
    ASSERT_EQ(::symlink(QFile::encodeName(folder + "/target").constData(),
                        QFile::encodeName(folder + "/a link").constData()), 0);
    // The kill came while the journal's last record was written.
    QFile journal(core::WorkJournalFolder() + journals.first());
    ASSERT_TRUE(journal.resize(journal.size() - 3));

    ASSERT_TRUE(f.Start());
    EXPECT_EQ(Entries(folder), (QStringList{"a folder", "a link", "cut", "made again", "not named", "target"}));
    EXPECT_EQ(testsupport::ReadFile(folder + "/made again"), "mine");
    EXPECT_EQ(testsupport::ReadFile(folder + "/target"), "mine");
    EXPECT_EQ(Journals(), QStringList{});
}

// Another session of the same user (another display, a shared home: a single-instance lock of
// its own) splits into the folder where a killed split left its first track, and ends; the
// recording it split is gone. The next start leaves that session's tracks and list: they are all
// that is left of its take.
TEST(KilledRun, TheTracksOfALaterSplitIntoTheSameFolderStayAtTheNextStart) {
    MainWindowFixture f;
    const QString folder = f.home.File("rec");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::WriteToneWav(folder + "/recording.wav", 10, 8000));
    ASSERT_NO_FATAL_FAILURE(RunUntilKilled({"split", folder}));
    ASSERT_TRUE(QFileInfo::exists(folder + "/Track 1.wav")) << "the kill came after the first track";
    ASSERT_EQ(Journals().size(), 1);

    WaitForTheClockToPass(folder + "/Track 1.wav", f.home.File("probe"));
    ASSERT_NO_FATAL_FAILURE(RunUntilKilled({"split-whole", folder}));
    const QStringList made{"Track 1.wav", "Track 2.wav", "recording.xml"};
    ASSERT_EQ(Entries(folder), made) << "the later split ended and its recording went";
    const QByteArray track1 = testsupport::ReadFile(folder + "/Track 1.wav");

    ASSERT_TRUE(f.Start());
    EXPECT_EQ(Entries(folder), made);
    EXPECT_EQ(testsupport::ReadFile(folder + "/Track 1.wav"), track1);
    EXPECT_EQ(Journals(), QStringList{});
}

// On a file system that keeps no birth time (ext2, ext4 with small inodes) a file is named
// without one, and nothing tells it from a later file that took its inode, as the next file made
// there often does. A split is killed after its first track; another session's split then makes
// its own "Track 1.wav" in that inode (written by the test into the very inode, so that the two
// share device and inode whatever the file system hands out). The next start, on that same file
// system, keeps it.
TEST(KilledRun, AFileNamedWithoutABirthTimeStaysAtTheNextStart) {
    testsupport::TempHome home;
    const QString folder = home.File("rec");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::WriteToneWav(folder + "/recording.wav", 10, 8000));
    const QByteArray take = testsupport::ReadFile(folder + "/recording.wav");
    ASSERT_NO_FATAL_FAILURE(RunUntilKilled({"split", folder}, NoBirthTimes()));
    const QString track = folder + "/Track 1.wav";
    ASSERT_TRUE(QFileInfo::exists(track)) << "the kill came after the first track";
    ASSERT_EQ(Journals().size(), 1);

    struct stat killed {};
    ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &killed), 0);
    const QByteArray theirs = testsupport::WavHeader(8) + QByteArray("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    const int fd = ::open(QFile::encodeName(track).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, theirs.constData(), size_t(theirs.size())), theirs.size());
    ASSERT_EQ(::close(fd), 0);
    struct stat later {};
    ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &later), 0);
    ASSERT_EQ(later.st_dev, killed.st_dev);
    ASSERT_EQ(later.st_ino, killed.st_ino);

    QProcess start;
    start.setProcessEnvironment(NoBirthTimes());
    start.start(PW_WORK_HELPER, {"start", home.File("unused")});
    ASSERT_TRUE(start.waitForFinished(60000));
    ASSERT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.readAllStandardOutput().trimmed(), "0") << "files removed";
    EXPECT_EQ(Entries(folder), (QStringList{"Track 1.wav", "recording.wav"}));
    EXPECT_EQ(testsupport::ReadFile(track), theirs);
    EXPECT_EQ(testsupport::ReadFile(folder + "/recording.wav"), take);
    EXPECT_EQ(Journals(), QStringList{});
}

// A start that finds the journal of a job still under way (another copy of the program, run where
// the single-instance lock is not the same file) leaves that job's files alone; once that run is
// killed, the next start removes them.
TEST(KilledRun, TheStartLeavesTheFilesOfAJobStillUnderWay) {
    testsupport::TempHome home;
    const QString source = home.File("rec");
    const QString dest = home.File("chosen on the page");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(dest));
    const QString pipe = source + "/Track 1.wav";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int feed = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    QProcess run;
    run.start(PW_WORK_HELPER, {"copy", dest, pipe});
    ASSERT_TRUE(run.waitForStarted());
    const QByteArray bytes(16 * 1024, 'p');
    ASSERT_EQ(::write(feed, bytes.constData(), size_t(bytes.size())), bytes.size());
    ASSERT_TRUE(WaitFor([&] { return HalfCopySize(dest) >= bytes.size(); })) << "the copy did not get under way";

    EXPECT_EQ(core::RemoveUnfinishedWork(), 0);
    EXPECT_EQ(HalfCopySize(dest), bytes.size()) << "the copy under way stays";
    EXPECT_EQ(Journals().size(), 1);

    ::kill(pid_t(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished());
    ::close(feed);
    EXPECT_EQ(core::RemoveUnfinishedWork(), 1);
    EXPECT_EQ(Entries(dest), QStringList{});
    EXPECT_EQ(Journals(), QStringList{});
}

// Jobs of another run (one this start's single-instance lock does not keep out) end while the
// start looks at their journals, again and again: a start never removes a file whose job has
// ended, however the two overlap.
TEST(KilledRun, AStartThatOverlapsTheEndOfAJobRemovesNoneOfItsFiles) {
    testsupport::TempHome home;
    const QString folder = home.File("made");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int jobs = 2000;
    QProcess run;
    run.start(PW_WORK_HELPER, {"jobs", folder, QString::number(jobs)});
    ASSERT_TRUE(run.waitForStarted());
    int sweeps = 0;
    int removed = 0;
    QElapsedTimer time;
    time.start();
    while (!QFileInfo::exists(home.File("jobs-done")) && time.elapsed() < 240000) {
        removed += core::RemoveUnfinishedWork();
        ++sweeps;
    }
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(run.exitCode(), 0);
    int missing = 0;
    for (int n = 0; n < jobs; ++n) {
        if (!QFileInfo::exists(folder + "/finished-" + QString::number(n))) ++missing;
    }
    EXPECT_EQ(missing, 0) << removed << " finished files removed in " << sweeps << " starts";
    EXPECT_EQ(Journals(), QStringList{});
}

// Runs the work helper with its first lock of a work journal held up until the test lets it go.
class StalledHelper {
public:
    // `call`: "flock" holds its first lock of a journal, "write" its first write to one.
    explicit StalledHelper(const testsupport::TempHome& home, const char* call = "flock")
        : folder_(home.File("stall")) {
        QDir().mkpath(folder_);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", PW_STALL_LOCK);
        env.insert("PW_STALL_LOCK", folder_);
        env.insert("PW_STALL_CALL", call);
        process.setProcessEnvironment(env);
    }
    // Whether the helper has come to the lock and waits there.
    bool WaitUntilStalled() {
        return WaitFor([&] {
            return QFileInfo::exists(folder_ + "/stalled") || process.waitForFinished(1);
        }, 60000) && QFileInfo::exists(folder_ + "/stalled");
    }
    void LetGo() { testsupport::WriteFile(folder_ + "/go", ""); }

    QProcess process;

private:
    QString folder_;
};

// A job names a file only once its exclusive create made it; when the name turns out to be taken,
// the file there is not the job's, and a kill afterwards must not make the next start remove it.
// A start that comes while the job makes its journal, before the job holds it, must not lose the
// names the job goes on to write.
TEST(KilledRun, AKilledJobLeavesItsNamesAndNoOtherToTheNextStart) {
    for (const bool startMeanwhile : {false, true}) {
        SCOPED_TRACE(startMeanwhile ? "a start while the journal is made" : "no start meanwhile");
        testsupport::TempHome home;
        const QString folder = home.File("out");
        ASSERT_TRUE(QDir().mkpath(folder));
        testsupport::WriteFile(folder + "/taken", "mine");
        StalledHelper run(home);
        run.process.start(PW_WORK_HELPER, {"taken", folder});
        ASSERT_TRUE(run.WaitUntilStalled());
        if (startMeanwhile) {
            EXPECT_EQ(core::RemoveUnfinishedWork(), 0);
        }
        run.LetGo();
        ASSERT_TRUE(run.process.waitForFinished(60000));
        ASSERT_EQ(run.process.exitStatus(), QProcess::CrashExit) << "exit code " << run.process.exitCode();
        EXPECT_EQ(core::RemoveUnfinishedWork(), 1) << "the file the job made goes";
        EXPECT_EQ(Entries(folder), QStringList{"taken"});
        EXPECT_EQ(testsupport::ReadFile(folder + "/taken"), "mine");
        EXPECT_EQ(Journals(), QStringList{});
    }
}

// A start that opened a journal while its job still ran, and gets the lock only once the job has
// ended, finds that the journal is no longer there and leaves the job's file.
TEST(KilledRun, AJobThatEndsWhileAStartWaitsForItsLockKeepsItsFile) {
    testsupport::TempHome home;
    const QString file = home.File("made");
    core::WorkJournal journal;
    ASSERT_TRUE(MadeAndNamed(journal, file));
    StalledHelper start(home);
    start.process.start(PW_WORK_HELPER, {"start", home.File("unused")});
    ASSERT_TRUE(start.WaitUntilStalled());
    journal.End();
    start.LetGo();
    ASSERT_TRUE(start.process.waitForFinished(60000));
    EXPECT_EQ(start.process.readAllStandardOutput().trimmed(), "0");
    EXPECT_EQ(testsupport::ReadFile(file), "whole");
    EXPECT_EQ(Journals(), QStringList{});
}

// A job that ends, whichever way, takes its journal with it and leaves its files as they are.
TEST(KilledRun, AJobThatEndsLeavesNoJournal) {
    testsupport::TempHome home;
    const QString file = home.File("made");
    {
        core::WorkJournal journal;
        ASSERT_TRUE(MadeAndNamed(journal, file));
        EXPECT_EQ(Journals().size(), 1);
    }
    EXPECT_EQ(Journals(), QStringList{});
    EXPECT_EQ(core::RemoveUnfinishedWork(), 0);
    EXPECT_TRUE(QFileInfo::exists(file));
}

// A job that cannot lock the journal it has just made (a start locked it first, to remove it)
// never goes on with it: a journal no lock holds would be taken for a killed run's by the next
// start, which would remove the files of the job while it still runs.
TEST(KilledRun, AJournalTheJobCouldNotLockIsNeverItsJournal) {
    testsupport::TempHome home;
    const QString folder = home.File("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    StalledHelper job(home);
    job.process.start(PW_WORK_HELPER, {"hold", folder});
    ASSERT_TRUE(job.WaitUntilStalled());
    // The journal being made, locked here as a start that found it would lock it.
    const QStringList making = Journals();
    ASSERT_EQ(making.size(), 1);
    ASSERT_TRUE(making.first().startsWith("new-")) << making.first().toStdString();
    const int held = ::open(QFile::encodeName(core::WorkJournalFolder() + making.first()).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    job.LetGo();
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(folder + "/ready") || job.process.state() == QProcess::NotRunning; },
                        60000));
    ASSERT_TRUE(QFileInfo::exists(folder + "/ready")) << "exit code " << job.process.exitCode();
    ::close(held);

    EXPECT_EQ(core::RemoveUnfinishedWork(), 0) << "the job still runs";
    EXPECT_EQ(testsupport::ReadFile(folder + "/held"), "whole");
    testsupport::WriteFile(folder + "/end", "");
    ASSERT_TRUE(job.process.waitForFinished(60000));
    EXPECT_EQ(job.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(job.process.exitCode(), 0);
    EXPECT_EQ(testsupport::ReadFile(folder + "/held"), "whole");
    EXPECT_EQ(Journals(), QStringList{});
}

// A run killed while it makes a journal (made, not yet locked and named) leaves it under the name
// no start reads for names; the next start removes it. A run killed while it writes the record
// of a file it makes leaves a journal without that record. Either way the file the job was
// making never stood at its name, where nothing would have told the next start that it was the
// job's.
TEST(KilledRun, AKillBeforeTheJournalKnowsAFileLeavesNoFileAtItsName) {
    for (const char* call : {"flock", "write"}) {
        SCOPED_TRACE(call);
        MainWindowFixture f;
        const QString folder = f.home.File("out");
        ASSERT_TRUE(QDir().mkpath(folder));
        StalledHelper job(f.home, call);
        job.process.start(PW_WORK_HELPER, {"hold", folder});
        ASSERT_TRUE(job.WaitUntilStalled());
        EXPECT_EQ(Entries(folder), QStringList{});
        ::kill(pid_t(job.process.processId()), SIGKILL);
        ASSERT_TRUE(job.process.waitForFinished(60000));
        ASSERT_EQ(Journals().size(), 1);
        EXPECT_EQ(Journals().first().startsWith("new-"), QString(call) == "flock");

        ASSERT_TRUE(f.Start());
        EXPECT_EQ(Journals(), QStringList{});
        EXPECT_EQ(Entries(folder), QStringList{});
    }
}

// The split ends but its journal cannot be removed (its folder gone read-only): the next start
// would take the tracks for a killed split's. The recording is kept and the user is told, so
// the take is never lost.
TEST(KilledRun, ASplitWhoseJournalStaysKeepsTheRecordingAndSaysSo) {
    MainWindowFixture f;
    const QString folder = f.home.File("rec");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::WriteToneWav(folder + "/recording.wav", 10, 8000));
    const QByteArray take = testsupport::ReadFile(folder + "/recording.wav");

    const QString shown = SplitEndsWithRemovalsRefused(folder, "PW_FAIL_JOURNAL_REMOVAL", "1");
    EXPECT_TRUE(shown.contains("The tracks were split, but the recording was kept")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Read-only file system")) << shown.toStdString();
    // What each way on does with the recording, and no promise of a step the program does not
    // offer: exiting and a new recording remove it as always (they do not look at the journal);
    // after any other end the next start keeps it where it is.
    EXPECT_TRUE(shown.contains("Exiting Media Platterwise or starting a new recording removes the recording and the "
                               "track files, as always."))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("If Media Platterwise ends any other way, its next start may remove the track files, "
                               "and the recording stays as " + folder + "/recording.wav."))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains("split it again")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("until the next recording replaces it")) << shown.toStdString();
    EXPECT_EQ(Entries(folder), (QStringList{"Track 1.wav", "Track 2.wav", "recording.wav", "recording.xml"}));
    ASSERT_EQ(Journals().size(), 1);

    ASSERT_TRUE(f.Start());
    EXPECT_EQ(testsupport::ReadFile(folder + "/recording.wav"), take);
    EXPECT_EQ(Journals(), QStringList{});
}

// A track's name that the split cannot clear after the user's Yes (the removal refused, as for a
// file marked immutable): the box names that file and the removal's own reason, the split writes
// nothing and removes nothing after it, and the waveform page comes back with the take whole.
TEST(KilledRun, ANameTheSplitCannotClearAfterYesIsSaidAndTheTakeStays) {
    MainWindowFixture f;
    const QString folder = f.home.File("rec");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::WriteToneWav(folder + "/recording.wav", 10, 8000));
    const QByteArray take = testsupport::ReadFile(folder + "/recording.wav");
    testsupport::WriteFile(folder + "/Track 1.wav", "the user's own");
    testsupport::WriteFile(folder + "/Track 2.wav", "the user's own too");

    const QStringList shown =
        SplitEndsWithRemovalsRefused(folder, "PW_FAIL_UNLINK_NAME", "Track 1.wav").split('\n', Qt::SkipEmptyParts);
    const QString said = shown.filter("The tracks cannot be split").join("");
    EXPECT_TRUE(said.contains(folder + "/Track 1.wav could not be removed (" + std::strerror(EPERM) + ")"))
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("waveform page")) << shown.join(" | ").toStdString();
    EXPECT_EQ(testsupport::ReadFile(folder + "/recording.wav"), take);
    EXPECT_EQ(testsupport::ReadFile(folder + "/Track 1.wav"), "the user's own");
    EXPECT_EQ(testsupport::ReadFile(folder + "/Track 2.wav"), "the user's own too");
    EXPECT_EQ(Entries(folder), (QStringList{"Track 1.wav", "Track 2.wav", "recording.wav"}));
    EXPECT_EQ(Journals(), QStringList{});
}

// A name Record cannot clear after the user's Yes (the removal refused, as for a file marked
// immutable) is said with that very name and the removal's own reason, and nothing records.
TEST(KilledRun, ANameRecordCannotClearAfterYesIsSaidByItsOwnName) {
    MainWindowFixture f;
    const QString folder = f.home.File("My Music");
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::WriteFile(folder + "/recording.wav.previous", "the user's own");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", PW_FAIL_UNLINK);
    env.insert("PW_FAIL_UNLINK_NAME", "recording.wav.previous");
    run.setProcessEnvironment(env);
    run.start(PW_WORK_HELPER, {"record", folder});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QStringList shown = QString::fromLocal8Bit(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString said = shown.filter("The recording cannot start").join("");
    EXPECT_TRUE(said.contains(folder + "/recording.wav.previous could not be removed (" + std::strerror(EPERM) + ")"))
        << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains("recording")) << shown.join(" | ").toStdString();
    EXPECT_EQ(testsupport::ReadFile(folder + "/recording.wav.previous"), "the user's own");
}

// Another session of the same user copies into the folder that this start sweeps (its recording
// folder and its save-in folder): the start leaves the copy under way, which then ends whole.
TEST(KilledRun, AStartLeavesAnotherSessionsCopyUnderWay) {
    MainWindowFixture f;
    const QString source = f.home.File("theirs");
    const QString dest = f.home.File("shared");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(dest));
    const QString settingsFile = core::UserDataFolder() + "settings.xml";
    ASSERT_TRUE(settings::WriteSetting(dest + "/", "RecordDirectory", "", settingsFile));
    ASSERT_TRUE(settings::WriteSetting(dest, "SaveIn", "", settingsFile));
    const QString pipe = source + "/Track 1.wav";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int feed = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    QProcess run;
    run.start(PW_WORK_HELPER, {"copy", dest, pipe});
    ASSERT_TRUE(run.waitForStarted());
    const QByteArray first(16 * 1024, 'p');
    ASSERT_EQ(::write(feed, first.constData(), size_t(first.size())), first.size());
    ASSERT_TRUE(WaitFor([&] { return HalfCopySize(dest) >= first.size(); })) << "the copy did not get under way";

    ASSERT_TRUE(f.Start());
    EXPECT_EQ(HalfCopySize(dest), first.size()) << "the copy under way stays";

    const QByteArray rest(8 * 1024, 'q');
    ASSERT_EQ(::write(feed, rest.constData(), size_t(rest.size())), rest.size());
    ::close(feed);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << "the copy failed";
    EXPECT_EQ(testsupport::ReadFile(dest + "/Track 1.wav"), first + rest);
}
