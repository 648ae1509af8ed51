// How fast the split cuts a recording into track files, against cp of the same file.
// Uses the waveform bench's 60-minute recording (run waveform_bench first to generate it), marks
// its 15 stretches with the real waveform page offscreen, then times, each as the median of 5
// runs with a warm page cache and the outputs removed between runs:
//   - the copy of the split: the split page's own loop over the tracks (its label, bar and event
//     turns included) writing every track file, header and frames,
//   - `cp` of the recording into the same folder,
//   - their ratio,
//   - and separately the sync of the tracks and folder, and the writing of recording.xml.
// Then the process's peak resident size (VmHWM).
//   split_bench [cache folder]
// Targets: the copy ≤ 1.5× cp; VmHWM bounded by one piece of the copy (≤ 150 MB).
#include "common/message_box.h"
#include "pagehost/session.h"
#include "bench_host.h"
#include "bench_stats.h"
#include "pagehost/wizard_host.h"
#include "platform/audio/audio.h"
#include "settings/settings_store.h"
#include "tracks/split_page.h"
#include "tracks/split_plan.h"
#include "tracks/waveform_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

double Seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString cache = BenchCacheFolder(argc, argv);
    const QString recording = cache + "/waveform-60min.wav";
    if (QFileInfo(recording).size() != 44 + qint64(60) * 60 * 44100 * 4) {
        std::printf("%s is missing: run waveform_bench first to generate it\n", qPrintable(recording));
        return 2;
    }
    QTemporaryDir settingsDir;
    settings::SetSettingsFilePath(settingsDir.filePath("settings.xml"));
    QuietMessages messages;
    common::SetMessageService(&messages);

    // The marks of the 15 stretches, as the page proposes them.
    BenchHost host;
    host.session.Recording.RecordingFile = recording;
    tracks::WaveformPage page(host);
    page.SetAutoSplit(true);
    if (!page.LoadWaveform()) return 2;
    page.ShowLoadedWaveform();
    std::vector<tracks::MarkSpan> spans;
    for (int i = 0; i < page.Marks().Count(); ++i) spans.push_back({page.Marks().Mark(i).left, page.Marks().Mark(i).width});
    const std::vector<tracks::TrackSpan> plan = tracks::PlanTracks(spans, host.session.Waveform.DrawScale);

    // The outputs go beside the recording (the same file system, as the split's do).
    QTemporaryDir out(cache + "/split-XXXXXX");
    const QString folder = out.path() + "/";
    host.session.Recording.RecordDirectory = folder;
    tracks::SplitPage split(host);
    split.Tracks = plan;
    split.ReadWaveHeader(recording);
    if (split.WaveHeaderError) return 2;
    const QString xml = folder + "recording.xml";
    auto clear = [&] {
        tracks::DeleteTrackFiles(folder, int(plan.size()));
        QFile::remove(xml);
        QFile::remove(folder + "copy.wav");
    };

    std::vector<double> copy, cp, sync, list;
    int64_t bytes = 0;
    bool failed = false;
    {
        // Warms the page cache for both.
        QProcess cat;
        cat.setStandardOutputFile(QProcess::nullDevice());
        cat.start("cat", {recording});
        cat.waitForFinished(-1);
    }
    for (int run = 0; run < 5 && !failed; ++run) {
        clear();
        QElapsedTimer t;
        t.start();
        const tracks::SplitError e = split.SplitRecording();
        copy.push_back(Seconds(t));
        if (e) {
            std::printf("split failed: (%d) %s\n", e.number, qPrintable(e.description));
            failed = true;
            break;
        }
        bytes = 0;
        for (size_t i = 0; i < plan.size(); ++i) bytes += QFileInfo(tracks::TrackFileName(folder, int(i + 1))).size();
        t.restart();
        if (!tracks::WriteRecordingXml(xml, folder, int(plan.size()))) failed = true;
        list.push_back(Seconds(t));
        QStringList files;
        for (size_t i = 0; i < plan.size(); ++i) files << tracks::TrackFileName(folder, int(i + 1));
        files << xml;
        t.restart();
        if (tracks::SyncFiles(files, folder)) failed = true;
        sync.push_back(Seconds(t));

        clear();
        t.restart();
        QProcess::execute("cp", {recording, folder + "copy.wav"});
        cp.push_back(Seconds(t));
    }
    clear();
    if (failed) return 1;
    const double copyMedian = Median(copy), cpMedian = Median(cp);
    std::printf("60 min, %zu tracks, %.0f MB: split copy %.3f s, cp %.3f s, ratio %.2f\n", plan.size(),
                bytes / 1e6, copyMedian, cpMedian, copyMedian / cpMedian);
    std::printf("sync of tracks and folder %.3f s, recording.xml %.3f s\n", Median(sync), Median(list));
    const long hwm = VmHwmKb();
    std::printf("VmHWM: %.1f MB\n", hwm / 1024.0);
    const bool ok = plan.size() == 15 && copyMedian <= 1.5 * cpMedian && hwm > 0 && hwm <= 150 * 1024;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED (15 tracks; copy ≤ 1.5× cp; VmHWM ≤ 150 MB)");
    common::SetMessageService(nullptr);
    return ok ? 0 : 1;
}
