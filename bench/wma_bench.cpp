// Encodes generated tracks with wm8eutil and with bare ffmpeg (wmav2 at the same bit rate) and
// prints the medians of 5 alternated runs and their ratio (target: at most 1.1).
//   wma_bench [tracks] [seconds]      (default 10 tracks of 180 s, 16-bit stereo 44,100 Hz)
#include "bench_stats.h"
#include "bench_tracks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using bench::WriteTrack;

// Seconds to run the program once per track; negative when a run fails.
double TimeAll(const QString& program, const QStringList& tracks,
               const std::function<QStringList(const QString&, const QString&)>& args) {
    // The one clock spans every track, so the total includes starting each process and removing
    // each output, not only the encoding.
    QElapsedTimer clock;
    clock.start();
    for (const QString& in : tracks) {
        // chopped(4) drops the ".wav" suffix, so "Track 3.wav" gets "Track 3.wma" in the same
        // folder.
        const QString out = in.chopped(4) + ".wma";
        QProcess p;
        // ForwardedChannels sends the encoder's own output and errors straight to the bench's
        // terminal.
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, args(in, out));
        // A crash, a nonzero exit code or a program that cannot start ends the whole timing at
        // once with -1.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed on %s\n", qPrintable(program), qPrintable(in));
            return -1;
        }
        // Each output is removed right away, so every run starts with only the input tracks in the
        // folder.
        QFile::remove(out);
    }
    return clock.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for a non-numeric argument, which the check below turns into the usage message.
    const int trackCount = argc > 1 ? std::atoi(argv[1]) : 10;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 180;
    if (trackCount <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: wma_bench [tracks] [seconds]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    QStringList tracks;
    for (int i = 1; i <= trackCount; ++i) {
        tracks << dir.filePath(QStringLiteral("Track %1.wav").arg(i));
        if (!WriteTrack(tracks.last(), seconds, unsigned(i))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(tracks.last()));
            return 1;
        }
    }
    std::printf("%d tracks x %d s, 128 kbit/s wmav2, 5 alternated runs\n", trackCount, seconds);
    const auto ours = [](const QString& in, const QString& out) {
        return QStringList{"-input", in, "-output", out, "-a_setting", "128_44_2"};
    };
    const auto bare = [](const QString& in, const QString& out) {
        return QStringList{"-v", "error", "-nostdin", "-y", "-i", in, "-c:a", "wmav2", "-b:a", "128k", out};
    };
    std::vector<double> util, ffmpeg;
    // Running the two programs in turn within each run spreads any drift in machine load over
    // both.
    for (int run = 0; run < 5; ++run) {
        const double a = TimeAll(QStringLiteral(PW_WM8EUTIL), tracks, ours);
        const double b = TimeAll(QStringLiteral("ffmpeg"), tracks, bare);
        if (a < 0 || b < 0) return 1;
        util.push_back(a);
        ffmpeg.push_back(b);
        std::printf("run %d: wm8eutil %.2f s, ffmpeg %.2f s\n", run + 1, a, b);
    }
    const double mu = Median(util), mf = Median(ffmpeg);
    // The medians are of whole-run totals: a median of 20 s over 10 tracks prints 2.000 s per
    // track.
    std::printf("median per track: wm8eutil %.3f s, ffmpeg %.3f s\n", mu / trackCount, mf / trackCount);
    std::printf("ratio wm8eutil/ffmpeg: %.3f (target <= 1.1)\n", mu / mf);
    return 0;
}
