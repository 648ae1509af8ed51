// The recorder against the private sound server: devices, input volume, levels and the WAV
// files it writes.
#include "platform/audio/pulse_recorder.h"
#include "sound_fixtures.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>
#include <numbers>
#include <sys/resource.h>
#include <unistd.h>

using namespace soundtest;
using namespace testsupport;

namespace {

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SOUND_SERVER();
        rec = audio::CreateRecorder();
        line = FindMixer(*rec, kLineInput);
        quiet = FindMixer(*rec, kQuietInput);
        for (int i : {line, quiet}) {
            rec->SelectMixer(i);
            rec->SetInputVolume(100);
        }
        rec->SelectMixer(line);
        rec->SelectLine(0);
    }
    void TearDown() override {
        if (!rec)
            return;
        rec->StopCapture();
        for (int i : {line, quiet}) {
            if (i < 0)
                continue;
            rec->SelectMixer(i);
            rec->SetInputVolume(100);
        }
    }
    // A tone file in the test's folder.
    QString Tone(const QString& name, double seconds, int amplitude) {
        const QString path = home.File(name);
        EXPECT_TRUE(WriteToneWav(path, seconds, amplitude));
        return path;
    }
    // A capture into a name of the test's folder, cleared first as the pages do: a capture
    // never writes over what stands at its name.
    bool Capture(const QString& name) {
        QFile::remove(home.File(name));
        rec->CaptureFile(home.File(name));
        rec->CaptureOptionB(false);
        rec->CaptureOptionA(31);
        return rec->StartCapture(2, 44100);
    }

    testsupport::TempHome home;
    std::unique_ptr<audio::AudioRecord> rec;
    int line = -1, quiet = -1;
};

void ExpectCompleteWav(const QString& path, double minSeconds, double maxSeconds) {
    const WavFields w = ReadWav(path);
    EXPECT_EQ(w.riff, "RIFF");
    EXPECT_EQ(w.wave, "WAVE");
    EXPECT_EQ(w.fmt, "fmt ");
    EXPECT_EQ(w.fmtSize, 16u);
    EXPECT_EQ(w.tag, 1);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.byteRate, 176400u);
    EXPECT_EQ(w.blockAlign, 4);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.data, "data");
    EXPECT_EQ(qint64(w.dataSize), w.fileSize - 44) << path.toStdString();
    EXPECT_EQ(w.riffSize, w.dataSize + 36);
    EXPECT_EQ(w.dataSize % 4, 0u);
    const double seconds = w.dataSize / 176400.0;
    EXPECT_GE(seconds, minSeconds);
    EXPECT_LE(seconds, maxSeconds);
}

// The seconds in the file once the writer has written everything the recorder took: used while
// paused, when no more sound is taken, so the count settles as soon as the writer catches up.
double SettledSeconds(audio::AudioRecord& rec) {
    double seconds = rec.CapturedSeconds();
    QElapsedTimer still, waited;
    still.start();
    waited.start();
    while (still.elapsed() < 300 && waited.elapsed() < 5000) {
        SleepMs(20);
        const double now = rec.CapturedSeconds();
        if (now != seconds) {
            seconds = now;
            still.restart();
        }
    }
    return seconds;
}

TEST_F(RecorderTest, ListsEachInputOnceWithoutMonitorsInStableOrder) {
    QStringList names;
    for (int i = 0; i < rec->MixerCount(); ++i) names << rec->MixerName(i);
    EXPECT_EQ(names.count(kQuietInput), 1);
    EXPECT_EQ(names.count(kLineInput), 1);
    EXPECT_LT(quiet, line) << "sorted by source name: pw_input_1_quiet before pw_input_2_line";
    for (const QString& n : names)
        EXPECT_FALSE(n.contains("Monitor") || n.endsWith("-Feed")) << n.toStdString();
    EXPECT_EQ(rec->MixerName(rec->MixerCount()), QString());

    // A second recorder sees the same list in the same order.
    auto other = audio::CreateRecorder();
    QStringList again;
    for (int i = 0; i < other->MixerCount(); ++i) again << other->MixerName(i);
    EXPECT_EQ(again, names);

    rec->SelectMixer(line);
    EXPECT_EQ(rec->LineCount(), 1);
    EXPECT_EQ(rec->LineName(0), kLineInput);
}

TEST_F(RecorderTest, InputVolumeReadsBackOnTheSliderScale) {
    const struct {
        int written, read;
    } cases[] = {{0, 0},     {1, 1},       {33, 33},   {50, 50}, {77, 77}, {99, 99},
                 {100, 100}, {32768, 100}, {101, 100}, {-5, 0},  {50, 50}};
    for (const auto& c : cases) {
        rec->SetInputVolume(c.written);
        EXPECT_EQ(rec->InputVolume(), c.read) << "written " << c.written;
        // Every write reads back the same on a new recorder too: it is the server's volume.
        auto other = audio::CreateRecorder();
        other->SelectMixer(line);
        EXPECT_EQ(other->InputVolume(), c.read) << "written " << c.written;
    }
    // Only the selected input changes.
    rec->SetInputVolume(40);
    rec->SelectMixer(quiet);
    EXPECT_EQ(rec->InputVolume(), 100);
}

TEST_F(RecorderTest, LevelsFollowTheToneOnTheLineInputOnly) {
    auto quietRec = audio::CreateRecorder();
    quietRec->SelectMixer(quiet);
    quietRec->CaptureFile(home.File("quiet.wav"));
    ASSERT_TRUE(quietRec->StartCapture(2, 44100)) << quietRec->LastError().toStdString();

    EXPECT_EQ(Level(*rec), 0) << "no level while idle";
    double previous = 0;
    for (int amplitude : {2000, 8000, 24000}) {
        ASSERT_TRUE(Capture("volset.wav")) << rec->LastError().toStdString();
        ToneFeed feed(Tone(QString("tone%1.wav").arg(amplitude), 3, amplitude));
        ASSERT_TRUE(feed.Started());
        ASSERT_TRUE(WaitForLevel(*rec, amplitude * 0.5, 3000)) << "amplitude " << amplitude;
        const double level = MedianLevel(*rec, 500);
        EXPECT_NEAR(level, amplitude, amplitude * 0.15);
        EXPECT_NEAR(rec->ChannelLevel1(), rec->ChannelLevel2(), amplitude * 0.15);
        EXPECT_GT(level, previous * 2);
        previous = level;
        EXPECT_LT(Level(*quietRec), 50) << "the quiet input hears nothing of the line feed";
        rec->StopCapture();
        EXPECT_EQ(Level(*rec), 0) << "no level once stopped";
    }
    quietRec->StopCapture();
}

TEST_F(RecorderTest, LoweringTheInputVolumeLowersTheLevels) {
    ToneFeed feed(Tone("tone.wav", 4, 20000));
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(Capture("volset.wav")) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForLevel(*rec, 10000, 3000));
    const double full = MedianLevel(*rec, 300);
    rec->SetInputVolume(70);
    SleepMs(250);
    const double lower = MedianLevel(*rec, 300);
    rec->SetInputVolume(0);
    SleepMs(250);
    const double none = MedianLevel(*rec, 300);
    EXPECT_GT(full, 15000);
    EXPECT_LT(lower, full * 0.8);
    EXPECT_GT(lower, 1000);
    EXPECT_LT(none, 50);
}

TEST_F(RecorderTest, StopCaptureLeavesACompleteFileAtOnce) {
    ToneFeed feed(Tone("tone.wav", 3, 10000));
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(Capture("recording.wav")) << rec->LastError().toStdString();
    EXPECT_TRUE(rec->IsCapturing());
    ASSERT_TRUE(WaitForData(*rec, 1.3, 5000));
    const double seconds = rec->CapturedSeconds();
    rec->StopCapture();
    EXPECT_FALSE(rec->IsCapturing());
    // Read straight after the call: the header already tells the true sizes.
    ExpectCompleteWav(home.File("recording.wav"), 1.2, 2.0);
    const WavFields w = ReadWav(home.File("recording.wav"));
    EXPECT_GE(w.dataSize / 176400.0, seconds);
    EXPECT_NEAR(w.maxSample, 10000, 1500) << "the tone is in the file";
    EXPECT_DOUBLE_EQ(rec->CapturedSeconds(), w.dataSize / 176400.0);

    rec->StopCapture();  // idempotent: the file stays as it was
    EXPECT_EQ(ReadWav(home.File("recording.wav")).fileSize, w.fileSize);
}

TEST_F(RecorderTest, PausedTimeIsNeitherCountedNorWritten) {
    ToneFeed feed(Tone("tone.wav", 4, 10000));
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(Capture("recording.wav")) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForData(*rec, 1.0, 5000));
    rec->PauseCapture();
    const double atPause = SettledSeconds(*rec);
    EXPECT_EQ(Level(*rec), 0) << "no level while paused";
    SleepMs(1000);
    EXPECT_DOUBLE_EQ(rec->CapturedSeconds(), atPause);
    EXPECT_TRUE(rec->IsCapturing());
    rec->ResumeCapture();
    ASSERT_TRUE(WaitForData(*rec, atPause)) << "the count goes on after resuming";
    EXPECT_TRUE(WaitForLevel(*rec, 5000, 1000)) << "levels come back after resuming";
    ASSERT_TRUE(WaitForData(*rec, atPause + 0.8, 5000));
    rec->StopCapture();
    // About 1.0 s before and 0.8 s after the pause; none of the paused second, which would make
    // the part after the pause 1.8 s at least. A busy machine stops late, so the part after the
    // pause is bounded well below that, not near its 0.8 s.
    const double total = rec->CapturedSeconds();
    EXPECT_GT(total - atPause, 0.6);
    EXPECT_LT(total - atPause, 1.6);
    EXPECT_LT(total, 2.9);
    ExpectCompleteWav(home.File("recording.wav"), total, total);
}

// The feed is a ramp, so every sample tells when it was played. Whatever the sound server
// still held when the capture was paused belongs before the pause: after each resume point the
// file must go on with sound from after the pause, never with an old fragment.
TEST_F(RecorderTest, ResumingNeverWritesSoundFromBeforeThePause) {
    constexpr double kSeconds = 12;
    constexpr double kPerSecond = 30000 / kSeconds;  // ramp steepness, in sample values
    const auto frames = qint64(kSeconds * 44100);
    QByteArray ramp(int(frames * 4), '\0');
    auto* p = reinterpret_cast<qint16*>(ramp.data());
    for (qint64 i = 0; i < frames; ++i)
        p[2 * i] = p[2 * i + 1] = qToLittleEndian(qint16(1000 + i * kPerSecond / 44100));
    const QString rampPath = home.File("ramp.wav");
    ASSERT_TRUE(WavBytes().Fmt(2, 44100, 16).DataHeader(quint32(ramp.size())).Samples(ramp)
                    .Write(rampPath));
    ToneFeed feed(rampPath);
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(Capture("recording.wav")) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForLevel(*rec, 1000, 3000)) << "the ramp is heard";

    std::vector<qint64> resumeFrames;
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(WaitForData(*rec, rec->CapturedSeconds() + 0.4, 5000));
        QElapsedTimer paused;
        paused.start();
        rec->PauseCapture();
        resumeFrames.push_back(qint64(SettledSeconds(*rec) * 44100 + 0.5));
        SleepMs(int(std::max<qint64>(0, 500 - paused.elapsed())));  // paused for half a second at least
        rec->ResumeCapture();
    }
    ASSERT_TRUE(WaitForData(*rec, rec->CapturedSeconds() + 0.4, 5000));
    rec->StopCapture();

    QFile f(home.File("recording.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll().mid(44);
    const auto* s = reinterpret_cast<const qint16*>(data.constData());
    const qint64 count = data.size() / 4;
    for (const qint64 at : resumeFrames) {
        SCOPED_TRACE(testing::Message() << "resumed at frame " << at);
        ASSERT_GT(at, 0);
        ASSERT_LT(at, count);
        const int before = qFromLittleEndian(s[2 * (at - 1)]);
        ASSERT_GT(before, 1000) << "the ramp was heard before the pause";
        // Half a second paused (or more) moved the ramp on by kPerSecond / 2; allow for half of that.
        qint64 older = 0;
        for (qint64 i = at; i < std::min(count, at + 44100 / 4); ++i)
            if (qFromLittleEndian(s[2 * i]) < before + kPerSecond / 4)
                ++older;
        EXPECT_EQ(older, 0) << "frames after the resume point from before the pause";
    }
}

TEST_F(RecorderTest, HeaderFollowsTheSoundWhileTheCaptureRuns) {
    // A program that dies mid-take leaves a file whose header already tells (almost) all of it.
    ToneFeed feed(Tone("tone.wav", 4, 10000));
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(Capture("recording.wav")) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForData(*rec, 2.2, 5000));
    const QString path = home.File("recording.wav");
    const auto running = testsupport::ReadWav(path);
    rec->StopCapture();
    ASSERT_EQ(running.riff, "RIFF");
    EXPECT_GE(running.dataSize, 176400u) << "at least a second is in the header while recording";
    EXPECT_LE(qint64(running.dataSize) + 44, running.fileSize)
        << "the header never promises more than the file holds";
    EXPECT_EQ(running.riffSize, running.dataSize + 36);
}

TEST_F(RecorderTest, StartingAgainFinishesTheFirstFile) {
    ToneFeed feed(Tone("tone.wav", 3, 10000));
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(Capture("first.wav")) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForData(*rec, 0.7, 5000));
    ASSERT_TRUE(Capture("second.wav")) << rec->LastError().toStdString();
    ExpectCompleteWav(home.File("first.wav"), 0.6, 1.2);
    EXPECT_LT(rec->CapturedSeconds(), 0.3) << "the count starts again";
    ASSERT_TRUE(WaitForData(*rec, 0.5, 5000));
    rec->StopCapture();
    ExpectCompleteWav(home.File("second.wav"), 0.3, 1.0);
}

TEST_F(RecorderTest, DestroyingTheRecorderFinishesItsFile) {
    ToneFeed feed(Tone("tone.wav", 3, 10000));
    ASSERT_TRUE(feed.Started());
    auto other = audio::CreateRecorder();
    other->SelectMixer(FindMixer(*other, kLineInput));
    other->CaptureFile(home.File("recording.wav"));
    ASSERT_TRUE(other->StartCapture(2, 44100)) << other->LastError().toStdString();
    ASSERT_TRUE(WaitForData(*other, 0.5));
    other.reset();
    ExpectCompleteWav(home.File("recording.wav"), 0.5, 2.0);
}

// The disk refuses more data part-way through (here a file size limit, with the same answer
// from the system as a full disk): the capture ends, the file keeps every whole frame written,
// its header tells exactly that, and the reason is reported.
TEST_F(RecorderTest, FullDiskEndsTheCaptureWithACompleteFile) {
    ToneFeed feed(Tone("tone.wav", 8, 10000));
    ASSERT_TRUE(feed.Started());
    // The take starts once the tone is heard, so the half second it keeps holds the tone.
    rec->MonitorFile(home.File("volset.wav"));
    ASSERT_TRUE(rec->StartCapture(2, 44100)) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForLevel(*rec, 5000, 3000)) << "the tone is heard";
    rec->StopCapture();
    // Half a second of sound and two bytes of a frame fit.
    const rlim_t limit = 44 + 88200 + 2;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);

    const bool started = Capture("recording.wav");
    QElapsedTimer t;
    t.start();
    while (started && rec->IsCapturing() && t.elapsed() < 4000) SleepMs(20);
    const bool stillCapturing = rec->IsCapturing();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(started) << rec->LastError().toStdString();
    EXPECT_FALSE(stillCapturing) << "the capture ends when the disk refuses more";
    EXPECT_EQ(rec->CaptureEndReason(), audio::CaptureEnd::DiskFull);
    const QString file = home.File("recording.wav");
    EXPECT_TRUE(rec->LastError().contains(file)) << rec->LastError().toStdString();
    ExpectCompleteWav(file, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(rec->CapturedSeconds(), 0.5);
    EXPECT_NEAR(ReadWav(file).maxSample, 10000, 1500) << "what was written is kept";

    rec->StopCapture();
    EXPECT_EQ(ReadWav(file).fileSize, 44 + 88200);
    EXPECT_FALSE(rec->LastError().isEmpty()) << "the reason stays after the caller's stop";
}

// The level monitor measures whether or not its file can be written: a full or read-only
// recording folder leaves the level bar alive. A real take there still fails.
TEST_F(RecorderTest, AMonitorRunsWithoutItsFile) {
    ToneFeed feed(Tone("tone.wav", 8, 10000));
    ASSERT_TRUE(feed.Started());
    QDir(home.Path()).mkdir("read-only");
    const QString readOnly = home.File("read-only");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    QString lockedFile = readOnly + "/volset.wav";
    // Root writes into any folder whatever its mode; sysfs takes no new files even from root.
    if (geteuid() == 0)
        lockedFile = "/sys/volset.wav";
    const struct {
        const char* name;
        QString file;
        rlim_t sizeLimit;  // RLIM_INFINITY: none
    } cases[] = {
        {"read-only folder", lockedFile, RLIM_INFINITY},
        {"no room for the header", home.File("volset.wav"), 20},
        {"room for 50 ms", home.File("volset.wav"), 44 + 8820},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old;
        lowered.rlim_cur = c.sizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);

        QFile::remove(c.file);
        rec->CaptureFile(c.file);
        rec->MonitorFile(c.file);
        const bool started = rec->StartCapture(2, 44100);
        const bool heard = started && WaitForLevel(*rec, 5000, 3000);
        SleepMs(600);  // well past the point where the disk refused more
        const bool stillCapturing = rec->IsCapturing();
        const double later = MedianLevel(*rec, 300);
        rec->StopCapture();

        // A real take under the same conditions cannot start, and says why.
        QFile::remove(c.file);
        rec->CaptureFile(c.file);
        const bool takeStarted = rec->StartCapture(2, 44100);
        QElapsedTimer t;
        t.start();
        while (rec->IsCapturing() && t.elapsed() < 2000) SleepMs(20);
        const bool takeCapturing = rec->IsCapturing();
        rec->StopCapture();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_TRUE(started) << rec->LastError().toStdString();
        EXPECT_TRUE(heard) << "levels move";
        EXPECT_TRUE(stillCapturing);
        EXPECT_GT(later, 5000) << "and keep moving";
        EXPECT_FALSE(takeStarted && takeCapturing) << "a take needs its file";
        EXPECT_TRUE(rec->LastError().contains(c.file)) << rec->LastError().toStdString();
    }
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The recording folder is removed while a take runs: the recorder notices within about a
// second, ends the capture by itself and tells the page why in a way it can tell apart.
TEST_F(RecorderTest, RemovingTheFolderEndsTheTake) {
    ToneFeed feed(Tone("tone.wav", 6, 10000));
    ASSERT_TRUE(feed.Started());
    ASSERT_TRUE(QDir(home.Path()).mkdir("takes"));
    const QString folder = home.File("takes");
    rec->CaptureFile(folder + "/recording.wav");
    ASSERT_TRUE(rec->StartCapture(2, 44100)) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForData(*rec, 0.5, 5000));
    EXPECT_EQ(rec->CaptureEndReason(), audio::CaptureEnd::None) << "while it runs";

    ASSERT_TRUE(QDir(folder).removeRecursively());
    QElapsedTimer t;
    t.start();
    while (rec->IsCapturing() && t.elapsed() < 4000) SleepMs(20);
    EXPECT_FALSE(rec->IsCapturing());
    EXPECT_LT(t.elapsed(), 2000) << "noticed within about a second";
    EXPECT_EQ(rec->CaptureEndReason(), audio::CaptureEnd::FileRemoved);
    EXPECT_EQ(rec->LastError(), "The recording folder was removed during the recording.");
    EXPECT_EQ(Level(*rec), 0);

    rec->StopCapture();  // the caller's own stop later keeps the reason
    EXPECT_EQ(rec->CaptureEndReason(), audio::CaptureEnd::FileRemoved);
    EXPECT_EQ(rec->LastError(), "The recording folder was removed during the recording.");
    ASSERT_TRUE(Capture("next.wav"));
    EXPECT_EQ(rec->CaptureEndReason(), audio::CaptureEnd::None) << "a new capture starts afresh";
    EXPECT_TRUE(rec->LastError().isEmpty());
}

TEST_F(RecorderTest, CaptureThatCannotStartSaysWhy) {
    const QString bad = home.File("missing-folder/recording.wav");
    rec->CaptureFile(bad);
    EXPECT_FALSE(rec->StartCapture(2, 44100));
    EXPECT_FALSE(rec->IsCapturing());
    EXPECT_TRUE(rec->LastError().contains(bad)) << rec->LastError().toStdString();
    EXPECT_EQ(rec->CapturedSeconds(), 0);
    rec->StopCapture();

    // Naming a good file afterwards works again and clears the reason.
    ASSERT_TRUE(Capture("good.wav"));
    EXPECT_TRUE(rec->LastError().isEmpty());
    rec->StopCapture();
    ExpectCompleteWav(home.File("good.wav"), 0, 1);
}

// What stands at the name a capture is given is not the capture's: a take does not start over a
// file or through a link (and says why), and the level monitor runs without its file. Neither
// the file nor a link's target changes.
TEST_F(RecorderTest, ACaptureNeverWritesOverWhatStandsAtItsName) {
    const QByteArray theirs = "another program's take";
    testsupport::WriteFile(home.File("theirs.wav"), theirs);
    ASSERT_TRUE(QFile::link(home.File("theirs.wav"), home.File("link.wav")));
    for (const char* name : {"theirs.wav", "link.wav"}) {
        SCOPED_TRACE(name);
        rec->CaptureFile(home.File(name));
        EXPECT_FALSE(rec->StartCapture(2, 44100));
        EXPECT_TRUE(rec->LastError().contains(home.File(name))) << rec->LastError().toStdString();
        rec->StopCapture();
        rec->MonitorFile(home.File(name));
        EXPECT_TRUE(rec->StartCapture(2, 44100)) << rec->LastError().toStdString();
        SleepMs(300);
        rec->StopCapture();
        EXPECT_EQ(testsupport::ReadFile(home.File("theirs.wav")), theirs);
        EXPECT_TRUE(QFileInfo(home.File("link.wav")).isSymLink());
    }
}

// A tone whose loudness steps every 25 ms through a cycle of half a second, so the level read
// every 200 ms is a different one each time.
QByteArray SteppedTone(double seconds) {
    const auto frames = qint64(seconds * 44100);
    QByteArray out(int(frames * 4), '\0');
    auto* p = reinterpret_cast<qint16*>(out.data());
    for (qint64 i = 0; i < frames; ++i) {
        const int peak = 3000 + 1000 * int((i / 1102) % 20);
        const auto v = qint16(std::lround(peak * std::sin(2 * std::numbers::pi * 440 * i / 44100.0)));
        p[2 * i] = p[2 * i + 1] = qToLittleEndian(v);
    }
    return out;
}

// Every write to the file takes three seconds (a slow network disk): the levels still change on
// the 200 ms ticks, the window's own timer keeps firing and the volume is read without waiting
// for a write, and after StopCapture the file holds everything captured. A window that waited
// for the disk would stall for seconds; the bounds below are well under that.
TEST_F(RecorderTest, ASlowDiskHoldsUpNeitherTheLevelsNorTheWindow) {
    const QString tonePath = home.File("stepped.wav");
    const QByteArray samples = SteppedTone(8);
    ASSERT_TRUE(WavBytes().Fmt(2, 44100, 16).DataHeader(quint32(samples.size())).Samples(samples)
                    .Write(tonePath));
    ToneFeed feed(tonePath);
    ASSERT_TRUE(feed.Started());
    std::atomic<int> writes{0};
    std::atomic<bool> slowDisk{true};
    auto slow = audio::CreateRecorder([&](int fd, const void* data, size_t n) {
        ++writes;
        for (int waited = 0; waited < 3000 && slowDisk.load(); waited += 10) ::usleep(10'000);
        return ::write(fd, data, n);
    });
    slow->SelectMixer(FindMixer(*slow, kLineInput));
    const QString file = home.File("recording.wav");
    slow->CaptureFile(file);
    ASSERT_TRUE(slow->StartCapture(2, 44100)) << slow->LastError().toStdString();
    ASSERT_TRUE(WaitForLevel(*slow, 2000, 3000));
    QElapsedTimer clock;  // sound has been coming in since at least now
    clock.start();

    QEventLoop loop;
    qint64 lastFire = 0, longestGap = 0, slowestTick = 0;
    QTimer fast;
    QObject::connect(&fast, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastFire);
        lastFire = now;
    });
    int ticks = 0, unchanged = 0, previous = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        const int level = slow->ChannelLevel1();
        EXPECT_EQ(slow->InputVolume(), 100);
        slowestTick = std::max(slowestTick, t.elapsed());
        if (level == previous)
            ++unchanged;
        previous = level;
        if (++ticks == 12)
            loop.quit();
    });
    fast.start(20);
    tick.start(200);
    loop.exec();
    const int writesWhileWatched = writes.load();
    slowDisk = false;  // the rest of the take goes to the disk at its own pace

    EXPECT_GE(writesWhileWatched, 1) << "the disk was written, slowly, while the window ran";
    EXPECT_LE(unchanged, 3) << "the level changes from tick to tick";
    EXPECT_LT(longestGap, 1000) << "the 20 ms timer keeps firing";
    EXPECT_LT(slowestTick, 1000) << "reading the level and the volume never waits for the disk";

    const double before = slow->CapturedSeconds();
    const double heard = clock.elapsed() / 1000.0;
    slow->StopCapture();
    const WavFields w = ReadWav(file);
    EXPECT_EQ(qint64(w.dataSize), w.fileSize - 44) << "the header tells the true size";
    EXPECT_DOUBLE_EQ(slow->CapturedSeconds(), w.dataSize / 176400.0);
    EXPECT_GT(w.dataSize / 176400.0, heard - 0.2) << "everything captured is in the file";
    EXPECT_GE(slow->CapturedSeconds(), before);
}

}  // namespace

// A disk that stops taking data for longer than the buffer between the sound and the disk (here
// half a second of sound): the sound thread never waits for it, so the window's volume and level
// calls stay quick while the disk stalls; the take ends by itself as on a full disk, and once the
// disk wakes up the file holds the half second the buffer kept, with a true header.
TEST_F(RecorderTest, AStalledDiskEndsTheTakeWithoutHoldingUpTheWindow) {
    ToneFeed feed(Tone("tone.wav", 6, 10000));
    ASSERT_TRUE(feed.Started());
    std::atomic<bool> stalled{true};
    std::atomic<int> writes{0};
    auto stalling = audio::CreateRecorder(
        [&](int fd, const void* data, size_t n) {
            // The first write goes through; then the disk stalls until the test lets it go (or
            // for ten seconds at most, so that a window that waits for it cannot hang the test).
            if (writes++ > 0)
                for (int waited = 0; waited < 10000 && stalled.load(); waited += 5) ::usleep(5'000);
            return ::write(fd, data, n);
        },
        88200);
    stalling->SelectMixer(FindMixer(*stalling, kLineInput));
    const QString file = home.File("recording.wav");
    stalling->CaptureFile(file);
    ASSERT_TRUE(stalling->StartCapture(2, 44100)) << stalling->LastError().toStdString();

    // Well past the buffer's half second: every call of the window answers at once.
    QElapsedTimer clock;
    clock.start();
    qint64 slowestCall = 0;
    while (clock.elapsed() < 2500) {
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(stalling->InputVolume(), 100);
        stalling->ChannelLevel1();
        stalling->IsCapturing();
        slowestCall = std::max(slowestCall, t.elapsed());
        SleepMs(50);
    }
    EXPECT_LT(slowestCall, 1000) << "no call of the window waits for the stalled disk";

    stalled = false;
    QElapsedTimer t;
    t.start();
    while (stalling->IsCapturing() && t.elapsed() < 4000) SleepMs(20);
    EXPECT_FALSE(stalling->IsCapturing()) << "the take ends by itself";
    EXPECT_EQ(stalling->CaptureEndReason(), audio::CaptureEnd::DiskFull);
    EXPECT_TRUE(stalling->LastError().contains("could not keep up")) << stalling->LastError().toStdString();
    stalling->StopCapture();
    const WavFields w = ReadWav(file);
    EXPECT_EQ(qint64(w.dataSize), w.fileSize - 44) << "the header tells the true size";
    EXPECT_GE(w.dataSize, 88200u) << "what the buffer held went to the file";
    EXPECT_LE(w.dataSize, 2 * 88200u + 65536) << "nothing after the buffer ran full";
}

// A stop begun while the disk stalls returns at once and takes no more sound; the recorder says
// that it still finishes the file until the disk has taken the rest, and StopCapture waits for
// that. Both ways the file ends whole, with the sound taken before the stop.
TEST_F(RecorderTest, AStopBegunWhileTheDiskStallsReturnsAtOnceAndFinishesTheFileLater) {
    ToneFeed feed(Tone("tone.wav", 8, 10000));
    ASSERT_TRUE(feed.Started());
    for (const bool waitWithStopCapture : {false, true}) {
        SCOPED_TRACE(waitWithStopCapture ? "StopCapture waits" : "polled");
        std::atomic<bool> stalled{false};
        auto stalling = audio::CreateRecorder([&](int fd, const void* data, size_t n) {
            // The disk stalls until the test lets it go, or for ten seconds at most.
            for (int waited = 0; waited < 10000 && stalled.load(); waited += 5) ::usleep(5'000);
            return ::write(fd, data, n);
        });
        stalling->SelectMixer(FindMixer(*stalling, kLineInput));
        const QString file = home.File(waitWithStopCapture ? "waited.wav" : "polled.wav");
        stalling->CaptureFile(file);
        ASSERT_TRUE(stalling->StartCapture(2, 44100)) << stalling->LastError().toStdString();
        ASSERT_TRUE(WaitForLevel(*stalling, 2000, 3000));
        const double writtenBeforeStall = stalling->CapturedSeconds();
        stalled = true;
        SleepMs(600);  // sound piles up in the buffer meanwhile

        QElapsedTimer t;
        t.start();
        stalling->BeginStopCapture();
        EXPECT_LT(t.elapsed(), 1000) << "the stop does not wait for the disk";
        EXPECT_FALSE(stalling->IsCapturing());
        EXPECT_TRUE(stalling->StopPending());
        SleepMs(300);
        EXPECT_TRUE(stalling->StopPending()) << "the disk still stalls";

        if (waitWithStopCapture) {
            // The disk answers again while StopCapture waits for it.
            std::thread disk([&] {
                SleepMs(300);
                stalled = false;
            });
            stalling->StopCapture();
            EXPECT_FALSE(stalled.load()) << "StopCapture returned before the disk answered";
            EXPECT_FALSE(stalling->StopPending());
            disk.join();
        } else {
            stalled = false;
            t.restart();
            while (stalling->StopPending() && t.elapsed() < 5000) SleepMs(10);
            EXPECT_FALSE(stalling->StopPending());
        }
        const WavFields w = ReadWav(file);
        EXPECT_EQ(qint64(w.dataSize), w.fileSize - 44) << "the header tells the true size";
        EXPECT_DOUBLE_EQ(stalling->CapturedSeconds(), w.dataSize / 176400.0);
        EXPECT_GE(w.dataSize / 176400.0, writtenBeforeStall + 0.2)
            << "the sound taken during the stall went to the file";
        EXPECT_TRUE(stalling->LastError().isEmpty()) << stalling->LastError().toStdString();
    }
}
