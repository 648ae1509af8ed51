#include "sound_fixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace soundtest {

using testsupport::FindMixer;
using testsupport::kLineInput;
using testsupport::kQuietInput;
using testsupport::PrivateServerRunning;

namespace {

// A null sink with nothing playing into it sleeps for up to two seconds at a time, so a new
// stream on it (or on the input fed from its monitor) would only start moving after that
// sleep. A silent stream with a short latency keeps each feed awake while the tests run.
class KeepFeedsAwake : public ::testing::Environment {
public:
    void SetUp() override {
        if (!PrivateServerRunning())
            return;
        for (const char* sink : {"pw_feed_line", "pw_feed_quiet"}) {
            auto* p = new QProcess;
            p->start(QStringLiteral("pacat"),
                     {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                      QStringLiteral("--latency-msec=20"), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                      QStringLiteral("--channels=2"), QStringLiteral("/dev/zero")});
            p->waitForStarted(3000);
            procs_.push_back(p);
        }
        // Wait until both inputs deliver sound: the feeds are awake then.
        QTemporaryDir dir;
        auto rec = audio::CreateRecorder();
        rec->CaptureFile(dir.filePath(QStringLiteral("warmup.wav")));
        for (const QString& input : {kLineInput, kQuietInput}) {
            rec->SelectMixer(FindMixer(*rec, input));
            if (rec->StartCapture(2, 44100))
                WaitForData(*rec, 0.05, 3000);
            rec->StopCapture();
        }
    }
    void TearDown() override {
        for (QProcess* p : procs_) {
            p->kill();
            p->waitForFinished(3000);
            delete p;
        }
        procs_.clear();
    }

private:
    std::vector<QProcess*> procs_;
};

[[maybe_unused]] ::testing::Environment* const keepAwake =
    ::testing::AddGlobalTestEnvironment(new KeepFeedsAwake);

}  // namespace

double Level(audio::AudioRecord& rec) {
    return (rec.ChannelLevel1() + rec.ChannelLevel2()) / 2.0;
}

void SleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

bool WaitForLevel(audio::AudioRecord& rec, double above, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (Level(rec) > above)
            return true;
        SleepMs(20);
    }
    return Level(rec) > above;
}

bool WaitForData(audio::AudioRecord& rec, double seconds, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (rec.CapturedSeconds() > seconds)
            return true;
        SleepMs(10);
    }
    return rec.CapturedSeconds() > seconds;
}

double MedianLevel(audio::AudioRecord& rec, int ms) {
    std::vector<double> v;
    for (int t = 0; t < ms; t += 25) {
        v.push_back(Level(rec));
        SleepMs(25);
    }
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace soundtest
