#include "sound_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace soundtest {

bool AudioRequired() {
    return qgetenv("PW_REQUIRE_AUDIO") == "1";
}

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

bool PrivateServerRunning() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return false;
    auto rec = audio::CreateRecorder();
    return FindMixer(*rec, kQuietInput) >= 0 && FindMixer(*rec, kLineInput) >= 0;
}

int FindMixer(audio::AudioRecord& rec, const QString& name) {
    for (int i = 0; i < rec.MixerCount(); ++i)
        if (rec.MixerName(i) == name)
            return i;
    return -1;
}

namespace {
void Put16(QByteArray& b, quint16 v) {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 2);
}
void Put32(QByteArray& b, quint32 v) {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 4);
}
}  // namespace

void WriteToneWav(const QString& path, double seconds, int amplitude, double hz) {
    const quint32 frames = static_cast<quint32>(seconds * 44100);
    const quint32 dataBytes = frames * 4;
    QByteArray h;
    h.append("RIFF");
    Put32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    Put32(h, 16);
    Put16(h, 1);
    Put16(h, 2);
    Put32(h, 44100);
    Put32(h, 176400);
    Put16(h, 4);
    Put16(h, 16);
    h.append("data");
    Put32(h, dataBytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(h);
    std::vector<qint16> chunk;
    for (quint32 start = 0; start < frames; start += 44100) {
        const quint32 n = std::min<quint32>(44100, frames - start);
        chunk.assign(size_t(n) * 2, 0);
        for (quint32 i = 0; i < n; ++i) {
            const double t = double(start + i) / 44100.0;
            const auto s = static_cast<qint16>(
                std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * t)));
            chunk[2 * i] = qToLittleEndian(s);
            chunk[2 * i + 1] = qToLittleEndian(s);
        }
        f.write(reinterpret_cast<const char*>(chunk.data()), qint64(chunk.size() * 2));
    }
}

ToneFeed::ToneFeed(const QString& wavPath, const QString& sink) {
    proc_.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, wavPath});
    started_ = proc_.waitForStarted(3000);
}

ToneFeed::~ToneFeed() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
}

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

WavFields ReadWav(const QString& path) {
    WavFields w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const QByteArray all = f.readAll();
    w.fileSize = all.size();
    if (all.size() < 44)
        return w;
    const auto* p = reinterpret_cast<const uchar*>(all.constData());
    w.riff = all.mid(0, 4);
    w.riffSize = qFromLittleEndian<quint32>(p + 4);
    w.wave = all.mid(8, 4);
    w.fmt = all.mid(12, 4);
    w.fmtSize = qFromLittleEndian<quint32>(p + 16);
    w.tag = qFromLittleEndian<quint16>(p + 20);
    w.channels = qFromLittleEndian<quint16>(p + 22);
    w.rate = qFromLittleEndian<quint32>(p + 24);
    w.byteRate = qFromLittleEndian<quint32>(p + 28);
    w.blockAlign = qFromLittleEndian<quint16>(p + 32);
    w.bits = qFromLittleEndian<quint16>(p + 34);
    w.data = all.mid(36, 4);
    w.dataSize = qFromLittleEndian<quint32>(p + 40);
    for (qsizetype i = 44; i + 1 < all.size(); i += 2)
        w.maxSample = std::max(w.maxSample, std::abs(int(qFromLittleEndian<qint16>(p + i))));
    return w;
}

}  // namespace soundtest
