// Encodes a generated recording with ConverttoMP3 (the real lame, offscreen, the compress page
// and its move) and runs the same argument vectors bare one after another; prints the medians of
// 5 alternated runs of each and their ratio (target: at most 1.03), the longest gap between two
// event-loop turns during the page's runs (a 20 ms timer; target: at most 0.5 s) and the time from
// a close request to the "currently compressing" message (target: at most 0.5 s).
//   mp3_bench [tracks] [seconds]      (default 10 tracks of 180 s, 16-bit stereo 44,100 Hz)
#include <QApplication>
#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "common/message_box.h"
#include "core/files.h"
#include "core/process_launcher.h"
#include "output/compress_page.h"
#include "output/encoder.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "platform/audio/audio.h"
#include "settings/settings_store.h"

namespace {

constexpr int kRate = 44100;

// A gliding tone on each channel with some noise, written in blocks: the encoder gets music-like
// work, not silence.
bool WriteTrack(const QString& path, int seconds, unsigned seed) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const quint32 frames = quint32(seconds) * kRate;
    const quint32 dataBytes = frames * 4;
    QByteArray header;
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) header.append(char((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](quint16 v) { header.append(char(v & 0xFF)).append(char(v >> 8)); };
    header.append("RIFF");
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    header.append("data");
    u32(dataBytes);
    if (f.write(header) != header.size()) return false;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-800, 800);
    QByteArray block;
    double phaseL = 0, phaseR = 0;
    for (quint32 done = 0; done < frames;) {
        const quint32 n = std::min<quint32>(65536, frames - done);
        block.resize(qsizetype(n) * 4);
        for (quint32 i = 0; i < n; ++i) {
            const double t = double(done + i) / kRate;
            phaseL += 2 * M_PI * (220 + 180 * std::sin(t * 0.7)) / kRate;
            phaseR += 2 * M_PI * (330 + 150 * std::sin(t * 1.3)) / kRate;
            const qint16 l = qint16(9000 * std::sin(phaseL) + noise(random));
            const qint16 r = qint16(9000 * std::sin(phaseR) + noise(random));
            char* p = block.data() + qsizetype(i) * 4;
            p[0] = char(l & 0xFF); p[1] = char((l >> 8) & 0xFF);
            p[2] = char(r & 0xFF); p[3] = char((r >> 8) & 0xFF);
        }
        if (f.write(block) != block.size()) return false;
        done += n;
    }
    return true;
}

// The least of a main window the compress page needs: panels and the bottom buttons' states.
class BenchHost : public pagehost::WizardHost {
public:
    BenchHost() {
        window.resize(640, 480);
        for (int i = 0; i < pagehost::kPageCount; ++i) {
            auto* panel = new QWidget(&window);
            panel->setGeometry(0, 0, 640, 440);
            panel->hide();
            panels[pagehost::Page(i)] = panel;
        }
    }
    QWidget* OwnerWindow() override { return &window; }
    QWidget* Panel(pagehost::Page page) override { return panels.at(page); }
    bool IsPageVisible(pagehost::Page page) override { return !panels.at(page)->isHidden(); }
    void ShowPage(pagehost::Page page) override { panels.at(page)->show(); }
    void HidePage(pagehost::Page page) override { panels.at(page)->hide(); }
    bool EnterPage(pagehost::Page page) override { ShowPage(page); return true; }
    void EnableNext(bool) override {}
    void EnableBack(bool) override {}
    void EnableExit(bool) override {}
    bool IsNextEnabled() override { return true; }
    void SetNextCaption(const QString&) override {}
    void FocusNext() override {}
    void RunNext() override {}
    pagehost::Session& State() override { return session; }
    audio::AudioRecord& Recorder() override { std::abort(); }
    audio::AudioPlay& Player() override { std::abort(); }
    void ShowTutorialPage() override {}
    void StartHelp(const QString&) override {}
    bool UnloadMainWindow() override { return false; }
    void ResetPlatterwise() override {}

    QWidget window;
    std::map<pagehost::Page, QWidget*> panels;
    pagehost::Session session;
};

// Notes when the first box shows.
class FirstBox : public common::MessageService {
public:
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    settings::WriteSetting(QString::number(trackCount), "Tracks", "", xml);
    QStringList inputs;
    for (int n = 1; n <= trackCount; ++n) {
        const QString wav = rec + "Track " + QString::number(n) + ".wav";
        if (!WriteTrack(wav, seconds, unsigned(n))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
            return 1;
        }
        inputs << wav;
        settings::WriteSetting(wav, "Filename", "Track" + QString::number(n), xml);
        settings::WriteSetting("Track " + QString::number(n), "Name", "Track" + QString::number(n), xml);
    }

    BenchHost host;
    host.session.Recording.RecordDirectory = rec;
    host.session.Tracks.TrackCount = trackCount;
    host.session.Tracks.RecordingXmlPath = xml;
    output::CompressPage page(host, pagehost::Page::MP3Compress);
    FirstBox boxes;
    common::SetMessageService(&boxes);

    // The same argument vectors the page builds for these tracks (their tags at the defaults).
    const output::MP3Encoder encoder(lame, output::MP3Options::Read());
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
            p.readAll();
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1.0;
        }
        return clock.elapsed() / 1000.0;
    };

    std::vector<double> pageTimes, bareTimes;
    qint64 longestGap = 0;
    double closeToMessage = -1;
    for (int run = 0; run < 5; ++run) {
        const QString dest = root + QString("dest%1/").arg(run);
        const QString bare = root + QString("bare%1/").arg(run);
        QDir().mkpath(dest);
        QDir().mkpath(bare);

        host.session.Output.DestFolder = dest;
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        qint64 gap = 0;
        QTimer turns;
        turns.setInterval(20);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            gap = std::max(gap, sinceTurn.restart());
        });
        QElapsedTimer closeAsked;
        if (run == 0) {
            QTimer::singleShot(500, [&] {
                closeAsked.start();
                host.window.close();
            });
        }
        QElapsedTimer clock;
        clock.start();
        turns.start();
        page.ConverttoMP3();
        turns.stop();
        const double pageSeconds = clock.elapsed() / 1000.0;
        if (!page.picCompressError->isHidden()) {
            std::fprintf(stderr, "the page's run failed\n");
            return 1;
        }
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
        QDir(dest).removeRecursively();
        QDir(bare).removeRecursively();
    }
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
