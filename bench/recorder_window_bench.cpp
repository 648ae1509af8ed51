// What a slow disk costs the window's calls on the recorder. A capture from the line input runs
// twice in each round, alternately on a normal disk and on one whose every write takes 300 ms;
// each run times, at the level meter's pace of 200 ms, a dozen ticks of the window (the two
// channel levels and the input volume) and then the Stop that the record page begins
// (BeginStopCapture). Printed: for each disk the median over the rounds of the slowest tick and
// of the begun stop, and the slow disk's figure over the normal disk's.
//   recorder_window_bench [rounds]   (default 5; needs PULSE_SERVER, e.g. scripts/pulse-server.sh)
// Target: with the slow disk, the slowest tick and the begun stop each stay under 100 ms.
#include "bench_stats.h"
#include "platform/audio/pulse_recorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Run {
    double slowestTickMs = 0;
    double beginStopMs = 0;
    bool ok = false;
};

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

Run Capture(const QString& file, bool slowDisk) {
    Run run;
    auto rec = audio::CreateRecorder([slowDisk](int fd, const void* data, size_t n) {
        if (slowDisk) ::usleep(300'000);
        return ::write(fd, data, n);
    });
    int line = -1;
    for (int i = 0; i < rec->MixerCount(); ++i)
        if (rec->MixerName(i) == "Line-Input") line = i;
    if (line < 0) {
        std::fprintf(stderr, "no \"Line-Input\" device (start scripts/pulse-server.sh)\n");
        return run;
    }
    rec->SelectMixer(line);
    rec->CaptureFile(file);
    if (!rec->StartCapture(2, 44100)) {
        std::fprintf(stderr, "capture failed: %s\n", qPrintable(rec->LastError()));
        return run;
    }
    // Half a second in, so that the writer has its first slow writes under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int tick = 0; tick < 12; ++tick) {
        QElapsedTimer t;
        t.start();
        volatile int sink = rec->ChannelLevel1() + rec->ChannelLevel2() + rec->InputVolume();
        (void)sink;
        run.slowestTickMs = std::max(run.slowestTickMs, Ms(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    QElapsedTimer t;
    t.start();
    rec->BeginStopCapture();
    run.beginStopMs = Ms(t);
    rec->StopCapture();
    run.ok = rec->LastError().isEmpty();
    QFile::remove(file);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!std::getenv("PULSE_SERVER"))
        std::fprintf(stderr, "note: PULSE_SERVER is not set; the default sound server is used\n");
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("recording.wav");

    std::vector<double> tickNormal, tickSlow, stopNormal, stopSlow;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        // Alternated, and the order swapped every round, so that neither disk always goes first.
        for (const bool slow : round % 2 ? std::vector<bool>{true, false} : std::vector<bool>{false, true}) {
            const Run run = Capture(file, slow);
            ok = ok && run.ok;
            (slow ? tickSlow : tickNormal).push_back(run.slowestTickMs);
            (slow ? stopSlow : stopNormal).push_back(run.beginStopMs);
        }
    }
    if (!ok) {
        std::fprintf(stderr, "a capture failed\n");
        return 1;
    }
    const double tn = Median(tickNormal), ts = Median(tickSlow);
    const double sn = Median(stopNormal), ss = Median(stopSlow);
    std::printf("%d rounds, medians of the slowest of 12 window ticks and of the begun stop:\n", rounds);
    std::printf("  slowest tick  normal disk %7.2f ms  slow disk %7.2f ms  ratio %5.2f\n", tn, ts,
                ts / std::max(tn, 0.001));
    std::printf("  begun stop    normal disk %7.2f ms  slow disk %7.2f ms  ratio %5.2f\n", sn, ss,
                ss / std::max(sn, 0.001));
    return ts < 100 && ss < 100 ? 0 : 1;
}
