/*
 * Test helpers that poll a running capture and manage sound servers. Level readings, waits and the
 * median are polling loops over an AudioRecord with fixed sleep steps. A global test environment
 * starts one silent playback per shared feed sink before any test and kills them after all tests.
 * OwnServer runs a private pulseaudio in a temporary directory: its constructor writes a startup
 * script and calls Run, which waits until the server offers Own-Input. Kill and Restart keep that
 * directory, so the socket and Address stay the same across a restart.
 */
#include "sound_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    // Returns at once when the shared private server is not running, so no pacat processes are
    // started. Each feed gets a pacat playing endless zeros from /dev/zero as 16-bit stereo at
    // 44100 Hz: silent but never idle.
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
        // One recorder captures briefly from each input in turn; getting more than 0.05 s of data
        // within 3 s shows that feed is awake. A failed StartCapture skips the wait but still
        // stops.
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

// Registered during static initialisation, so gtest runs SetUp before the first test; gtest takes
// ownership of the environment object.
[[maybe_unused]] ::testing::Environment* const keepAwake =
    ::testing::AddGlobalTestEnvironment(new KeepFeedsAwake);

}  // namespace

double Level(audio::AudioRecord& rec) {
    return (rec.ChannelLevel1() + rec.ChannelLevel2()) / 2.0;
}

void SleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Polls every 20 ms. The check after the loop lets a level reached during the last sleep still
// count, and a timeout of 0 or less makes it a single check. Only the sleeps are counted, so the
// real wait can exceed timeoutMs.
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

// One sample per 25 ms step: ms = 100 samples at 0, 25, 50 and 75 and returns index 4 / 2 = 2 of
// the sorted four, the upper middle. An ms of 0 or less takes no sample and gives 0.
double MedianLevel(audio::AudioRecord& rec, int ms) {
    std::vector<double> v;
    for (int t = 0; t < ms; t += 25) {
        v.push_back(Level(rec));
        SleepMs(25);
    }
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

namespace {

// Makes one object with PULSE_SERVER naming the given server, then puts the variable back.
template <typename Make>
auto WithServer(const QByteArray& address, Make make) {
    // had is kept apart from old so that a variable which was set but empty is put back as set
    // rather than removed.
    const bool had = qEnvironmentVariableIsSet("PULSE_SERVER");
    const QByteArray old = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", address);
    auto made = make();
    if (had)
        qputenv("PULSE_SERVER", old);
    else
        qunsetenv("PULSE_SERVER");
    return made;
}

}  // namespace

OwnServer::OwnServer() {
    if (!dir_.isValid())
        return;
    const QString root = dir_.path();
    QDir(root).mkpath(QStringLiteral("runtime"));
    QDir(root).mkpath(QStringLiteral("home"));
    // Owner-only access, as the XDG rules require of a runtime directory.
    QFile::setPermissions(root + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile script(root + "/server.pa");
    if (!script.open(QIODevice::WriteOnly))
        return;
    // The socket path matches Address(), and the remap source exposes own_feed's monitor under the
    // description that Run looks for.
    script.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                 QFile::encodeName(root) + "/native\n"
                 "load-module module-null-sink sink_name=own_feed "
                 "sink_properties=device.description=Own-Feed\n"
                 "load-module module-remap-source source_name=own_input master=own_feed.monitor "
                 "source_properties=device.description=Own-Input\n"
                 "set-default-sink own_feed\n");
    script.close();
    started_ = Run();
}

bool OwnServer::Run() {
    const QString root = dir_.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root + "/home");
    // HOME and XDG_RUNTIME_DIR point into the temporary directory so the server's files stay apart
    // from any other server's; PULSE_SERVER is dropped so its environment names no other server.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + "/runtime");
    env.remove(QStringLiteral("PULSE_SERVER"));
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.start(QStringLiteral("pulseaudio"),
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes",
                   "--use-pid-file=no", "--disable-shm=yes", "--realtime=no",
                   "--high-priority=no", "--log-target=file:" + root + "/log", "-F",
                   root + "/server.pa"});
    if (!server_.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    // A fresh recorder every 100 ms lists the mixers again. The result is false if the server
    // exits or 5 s pass without Own-Input.
    while (t.elapsed() < 5000 && server_.state() == QProcess::Running) {
        auto rec = Recorder();
        if (FindMixer(*rec, QStringLiteral("Own-Input")) >= 0)
            return true;
        SleepMs(100);
    }
    return false;
}

bool OwnServer::Restart() {
    // Run reuses dir_ and the script the constructor wrote, so the socket path and Address() are
    // unchanged.
    Kill();
    return Run();
}

OwnServer::~OwnServer() {
    // Only processes still running are killed. dir_ is destroyed after this body, so the directory
    // goes only once both processes have ended.
    for (QProcess* p : {&feed_, &server_}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

QByteArray OwnServer::Address() const {
    return "unix:" + QFile::encodeName(dir_.path()) + "/native";
}

std::unique_ptr<audio::AudioRecord> OwnServer::Recorder() {
    return WithServer(Address(), [] { return audio::CreateRecorder(); });
}

std::unique_ptr<audio::AudioPlay> OwnServer::Player() {
    return WithServer(Address(), [] { return audio::CreatePlayer(); });
}

bool OwnServer::Feed(const QString& wavPath) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(Address()));
    feed_.setProcessEnvironment(env);
    feed_.start(QStringLiteral("paplay"), {QStringLiteral("--device=own_feed"), wavPath});
    return feed_.waitForStarted(5000);
}

void OwnServer::Kill() {
    server_.kill();
    server_.waitForFinished(3000);
}

}  // namespace soundtest
