// Encodes a generated recording with ConverttoMP3 (the real lame, offscreen, the compress page
// and its move) and runs the same argument vectors bare one after another; prints the medians of
// 5 alternated runs of each and their ratio (target: at most 1.03), the longest gap between two
// event-loop turns during the page's runs (a 20 ms timer; target: at most 0.5 s) and the time from
// a close request to the "currently compressing" message (target: at most 0.5 s).
//   mp3_bench [tracks] [seconds]      (default 10 tracks of 180 s, 16-bit stereo 44,100 Hz)
#include "bench_host.h"
#include "bench_stats.h"
#include "bench_tracks.h"
#include "common/message_box.h"
#include "core/process_launcher.h"
#include "output/compress_page.h"
#include "output/encoder.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::WriteTrack;

// Notes when the first box shows.
class FirstBox : public common::MessageService {
public:
    // Only the first box is recorded: the timer starts and its prompt is kept. Later boxes change
    // nothing. Every box is answered OK, so the page never waits for an answer.
    int Show(const common::MessageRequest& request) override {
        if (!shown.isValid()) {
            shown.start();
            text = request.prompt;
        }
        return common::vbOK;
    }
    QElapsedTimer shown;
    QString text;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for an argument that is not a number.
    const int trackCount = argc > 1 ? std::atoi(argv[1]) : 10;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 180;
    const QString lame = output::FindLame();
    if (lame.isEmpty()) {
        std::fprintf(stderr, "lame not found\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    QDir(root).mkpath("rec");
    const QString rec = root + "rec/";
    settings::SetFlavour(settings::Flavour::Main);
    settings::SetSettingsFilePath(root + "settings.xml");
    const QString xml = rec + "recording.xml";
    // The recording list is written through the settings store: the track count first, then a
    // Filename and a Name in a "TrackN" section for each track.
    settings::WriteSetting(QString::number(trackCount), "Tracks", "", xml);
    QStringList inputs;
    for (int n = 1; n <= trackCount; ++n) {
        const QString wav = rec + "Track " + QString::number(n) + ".wav";
        // Each track's seed is its number, so every track has different noise but the same content
        // on each run.
        if (!WriteTrack(wav, seconds, unsigned(n))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
            return 1;
        }
        inputs << wav;
        settings::WriteSetting(wav, "Filename", "Track" + QString::number(n), xml);
        settings::WriteSetting("Track " + QString::number(n), "Name", "Track" + QString::number(n), xml);
    }

    BenchHost host;
    // The session points the page at the generated folder, list and track count, as a finished
    // recording would.
    host.session.Recording.RecordDirectory = rec;
    host.session.Tracks.TrackCount = trackCount;
    host.session.Tracks.RecordingXmlPath = xml;
    output::CompressPage page(host, pagehost::Page::MP3Compress);
    FirstBox boxes;
    // From here on, every box the page shows goes to FirstBox. The service is reset to nullptr
    // before main returns.
    common::SetMessageService(&boxes);

    // The same argument vectors the page builds for these tracks (their tags at the defaults).
    const output::MP3Encoder encoder(lame, output::MP3Options::Read());
    // Runs lame once per track, one after another, with the argument vectors built from tags like
    // the page's. Each run has merged output and the console environment. The result is the total
    // in seconds, or -1 as soon as a run fails or exits nonzero.
    const auto bareRun = [&](const QString& out) {
        QElapsedTimer clock;
        clock.start();
        for (int n = 1; n <= trackCount; ++n) {
            output::TrackTags t;
            t.number = n;
            t.input = inputs.at(n - 1);
            t.title = t.fileName = "Track " + QString::number(n);
            t.artist = "New Artist";
            t.album = "New Album";
            t.year = QString::number(QDate::currentDate().year());
            t.genre = "Other";
            QProcess p;
            p.setProcessEnvironment(core::ConsoleEnvironment());
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(lame, encoder.Arguments(t, out + t.fileName + ".mp3"));
            p.waitForFinished(-1);
            // The merged output is drained and discarded; only the exit status is checked.
            p.readAll();
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1.0;
        }
        return clock.elapsed() / 1000.0;
    };

    std::vector<double> pageTimes, bareTimes;
    qint64 longestGap = 0;
    double closeToMessage = -1;
    // Each of the 5 runs times the page first and then the bare vectors. Alternating them spreads
    // any drift in the machine over both medians.
    for (int run = 0; run < 5; ++run) {
        const QString dest = root + QString("dest%1/").arg(run);
        const QString bare = root + QString("bare%1/").arg(run);
        QDir().mkpath(dest);
        QDir().mkpath(bare);

        host.session.Output.DestFolder = dest;
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        qint64 gap = 0;
        // The 20 ms timer fires only when the event loop turns during ConverttoMP3. The largest
        // interval between its firings is the longest stall: a 600 ms block shows as a gap of
        // about 600.
        QTimer turns;
        turns.setInterval(20);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            gap = std::max(gap, sinceTurn.restart());
        });
        QElapsedTimer closeAsked;
        // Only the first run gets a close request, 500 ms after the timers are set, to time how
        // soon the page answers it with a box.
        if (run == 0) {
            QTimer::singleShot(500, [&] {
                closeAsked.start();
                host.window.close();
            });
        }
        QElapsedTimer clock;
        clock.start();
        turns.start();
        // The page's time is measured until ConverttoMP3 returns. The gap timer stops right after
        // it, so gaps cover only the page's run.
        page.ConverttoMP3();
        turns.stop();
        const double pageSeconds = clock.elapsed() / 1000.0;
        // A visible error panel means the page's run failed. Its time would not be comparable, so
        // the bench stops.
        if (!page.picCompressError->isHidden()) {
            std::fprintf(stderr, "the page's run failed\n");
            return 1;
        }
        // closeAsked started before the box's timer, so its elapsed time is the larger one. Their
        // difference is the delay from close to box: close at 0.5 s and box at 0.62 s give 0.12 s.
        if (run == 0 && boxes.shown.isValid() && closeAsked.isValid())
            closeToMessage = (closeAsked.nsecsElapsed() - boxes.shown.nsecsElapsed()) / 1e9;
        longestGap = std::max(longestGap, gap);
        const double bareSeconds = bareRun(bare);
        if (bareSeconds < 0) {
            std::fprintf(stderr, "a bare run failed\n");
            return 1;
        }
        pageTimes.push_back(pageSeconds);
        bareTimes.push_back(bareSeconds);
        std::printf("run %d: ConverttoMP3 %.2f s, bare lame %.2f s\n", run + 1, pageSeconds, bareSeconds);
        std::fflush(stdout);
        // Both output folders are removed, so the next run writes its files fresh.
        QDir(dest).removeRecursively();
        QDir(bare).removeRecursively();
    }
    // The ratio is page median over bare median: 10.3 s against 10.0 s gives 1.030, which just
    // meets the target.
    const double pageMedian = Median(pageTimes), bareMedian = Median(bareTimes);
    std::printf("%d tracks x %d s: ConverttoMP3 median %.2f s, bare lame median %.2f s, ratio %.3f "
                "(target <= 1.03)\n",
                trackCount, seconds, pageMedian, bareMedian, pageMedian / bareMedian);
    std::printf("longest gap between event-loop turns: %.3f s (target <= 0.5)\n", longestGap / 1000.0);
    if (closeToMessage >= 0)
        std::printf("close request to \"%s\": %.3f s (target <= 0.5)\n", qPrintable(boxes.text),
                    closeToMessage);
    else
        std::printf("close request: no message seen\n");
    common::SetMessageService(nullptr);
    return 0;
}
