// How fast the waveform page is ready after a recording, against reading the file with cat.
// Generated recordings (16-bit stereo 44100 Hz: 15 loud stretches with 9-s gaps of hiss) of 60
// and 120 minutes are kept in the cache folder between runs. For each it prints the median of 5
// runs of `cat file > /dev/null`, the median of 5 runs of "page ready" (LoadWaveform,
// SetWaveform, the whole recording selected, DetectTracks, on the real page offscreen), their
// ratio and the tracks found; then the process's peak resident size (VmHWM).
//   waveform_bench [cache folder]
// Targets: 60 min ready in ≤ 0.3 s and ≤ 5× cat; VmHWM ≤ 150 MB after 120 min; 15 tracks.
#include "common/message_box.h"
#include "pagehost/session.h"
#include "bench_host.h"
#include "bench_stats.h"
#include "platform/audio/wav_header.h"
#include "pagehost/wizard_host.h"
#include "platform/audio/audio.h"
#include "settings/settings_store.h"
#include "tracks/waveform_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSongs = 15;
constexpr int kGapSeconds = 9;

// 9 s of hiss, then each song followed by 9 s of hiss.
bool Generate(const QString& path, int minutes) {
    const int64_t total = int64_t(minutes) * 60 * kRate;
    const int64_t gap = int64_t(kGapSeconds) * kRate;
    const int64_t song = (total - gap * (kSongs + 1)) / kSongs;
    std::FILE* f = std::fopen(QFile::encodeName(path + ".part").constData(), "wb");
    if (!f) return false;
    const auto header = audio::MakeWavHeader(2, kRate, 16, uint64_t(total) * 4);
    std::fwrite(header.data(), 1, header.size(), f);

    // A 100 Hz tone (a whole number of periods per unit at 20, 35 and 50 units per second
    // would read as silence to a one-frame-per-unit drawing) and a small hiss.
    std::vector<int16_t> period(441);
    for (size_t i = 0; i < period.size(); ++i)
        period[i] = int16_t(std::lround(12000 * std::sin(2 * std::numbers::pi * double(i) / 441)));
    std::vector<int16_t> block;
    block.reserve(1 << 20);
    uint32_t noise = 12345;
    for (int64_t frame = 0; frame < total; ++frame) {
        const int64_t inCycle = frame < gap ? -1 : (frame - gap) % (song + gap);
        const bool loud = inCycle >= 0 && inCycle < song && (frame - gap) / (song + gap) < kSongs;
        int16_t v;
        if (loud) {
            v = period[size_t(frame % 441)];
        } else {
            noise = noise * 1664525u + 1013904223u;
            v = int16_t(int(noise >> 23) % 301 - 150);
        }
        block.push_back(v);
        block.push_back(v);
        if (block.size() >= (1 << 20)) {
            std::fwrite(block.data(), 2, block.size(), f);
            block.clear();
        }
    }
    std::fwrite(block.data(), 2, block.size(), f);
    const bool ok = std::fclose(f) == 0;
    return ok && QFile::rename(path + ".part", path);
}

double CatSeconds(const QString& path) {
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    cat.start(QStringLiteral("cat"), {path});
    cat.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString cache = BenchCacheFolder(argc, argv);
    QDir().mkpath(cache);
    QTemporaryDir settingsDir;
    settings::SetSettingsFilePath(settingsDir.filePath("settings.xml"));
    QuietMessages messages;
    common::SetMessageService(&messages);

    bool ok = true;
    for (const int minutes : {60, 120}) {
        const QString path = cache + QString("/waveform-%1min.wav").arg(minutes);
        const qint64 size = 44 + qint64(minutes) * 60 * kRate * 4;
        if (QFileInfo(path).size() != size) {
            std::printf("generating %s\n", qPrintable(path));
            std::fflush(stdout);
            if (!Generate(path, minutes)) {
                std::printf("cannot write %s\n", qPrintable(path));
                return 2;
            }
        }
        std::vector<double> cat, ready;
        CatSeconds(path);  // the file in the page cache for both
        for (int i = 0; i < 5; ++i) cat.push_back(CatSeconds(path));

        BenchHost host;
        host.session.Recording.RecordingFile = path;
        tracks::WaveformPage page(host);
        page.SetAutoSplit(true);
        int found = 0;
        int boxes = 0;
        for (int i = 0; i < 5; ++i) {
            messages.shown = 0;
            QElapsedTimer t;
            t.start();
            const bool loaded = page.LoadWaveform();
            if (loaded) {
                page.ShowLoadedWaveform();
            }
            ready.push_back(t.nsecsElapsed() / 1e9);
            found = loaded && page.FirstTrackMarkVisible() ? page.Marks().Count() : 0;
            boxes = messages.shown;
        }
        const double catMedian = Median(cat), readyMedian = Median(ready);
        std::printf("%3d min: cat %.3f s, page ready %.3f s, ratio %.2f, tracks found %d%s\n",
                    minutes, catMedian, readyMedian, readyMedian / catMedian, found,
                    boxes ? " (No Recording box)" : "");
        if (found != kSongs) ok = false;
        if (minutes == 60 && (readyMedian > 0.3 || readyMedian > 5 * catMedian)) ok = false;
    }
    const long hwm = VmHwmKb();
    std::printf("VmHWM after 120 min: %.1f MB\n", hwm / 1024.0);
    if (hwm < 0 || hwm > 150 * 1024) ok = false;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED (60 min: ≤ 0.3 s and ≤ 5× cat; "
                                             "VmHWM ≤ 150 MB; 15 tracks)");
    common::SetMessageService(nullptr);
    return ok ? 0 : 1;
}
