// discwright's costs on the virtual writer, each against its target:
//   start: process start to the track page with a 20-track burn list, window built in process (≤ 0.5 s);
//   decode: MP3 and WMA decoded to CD PCM, as the write caches them (> 50× real time);
//   write: a 10-minute project written to the virtual writer (≥ 10× real time);
//   memory: resident size growth during a 10-minute and a 60-minute write (flat with the length).
//   cd_bench            (needs lame and ffmpeg; works in a temporary folder)
#include "cdwriter/frm_main.h"
#include "platform/audio/decoder.h"
#include "platform/audio/wav_header.h"
#include "platform/disc/disc.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

QElapsedTimer g_process;

// Reads the second field of /proc/self/statm (resident pages) and turns it into kB with the page
// size. With 4,096-byte pages, 3,000 pages give 12,000 kB. If the file cannot be read, the result
// is 0.
long CurrentRssKb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A tone (written) or silence (sparse: its length costs no disk).
bool WriteWav(const QString& path, double seconds, bool tone) {
    // The length is rounded to whole frames; 180 s gives 7,938,000 frames and 31,752,000 data
    // bytes.
    const qint64 frames = qint64(std::llround(seconds * 44100));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const auto header = audio::MakeWavHeader(2, 44100, 16, uint64_t(frames * 4));
    f.write(reinterpret_cast<const char*>(header.data()), qint64(header.size()));
    // For silence the file is only extended to its full length. The bytes never written read back
    // as zero, which is silent 16-bit audio. The result of resize is the function's result.
    if (!tone) return f.resize(audio::kWavHeaderSize + frames * 4);
    // The buffer holds one second (176,400 bytes). The last pass writes only n × 4 of them, so a
    // length that is not whole seconds still ends exactly on the frame count.
    QByteArray block(44100 * 4, '\0');
    for (qint64 done = 0; done < frames;) {
        const qint64 n = std::min<qint64>(44100, frames - done);
        for (qint64 i = 0; i < n; ++i) {
            // A 440 Hz sine at amplitude 8000. The same sample goes to both channels, low byte
            // first.
            const auto s = qint16(8000 * std::sin(2 * M_PI * 440 * double(done + i) / 44100));
            for (int c = 0; c < 2; ++c) {
                block[int(i * 4 + c * 2)] = char(s);
                block[int(i * 4 + c * 2 + 1)] = char(s >> 8);
            }
        }
        f.write(block.constData(), n * 4);
        done += n;
    }
    return true;
}

// Waits up to 120 s. The result is false on a timeout, on a program that could not start, or on a
// nonzero exit code.
bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// Builds the burn list the window loads: a Tracks count, then one numbered block per file (from 1)
// with its path and a "Track n" name. Lines are joined with CRLF and the list is written as
// recording.xml in the given folder.
QString BurnList(const QString& folder, const QStringList& files) {
    QStringList lines{"<XML Version=\"Cobaltmere\">", QString("     <Param Name=\"Tracks\" Value=\"%1\" />").arg(files.size())};
    for (int i = 0; i < files.size(); ++i)
        lines << QString("     <Track%1>").arg(i + 1) << "          <Param Name=\"Filename\" Value=\"" + files[i] + "\" />"
              << QString("          <Param Name=\"Name\" Value=\"Track %1\" />").arg(i + 1)
              << QString("     </Track%1>").arg(i + 1);
    lines << "</XML>";
    const QString path = folder + "/recording.xml";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write((lines.join("\r\n") + "\r\n").toUtf8());
    return path;
}

// Decodes the whole file to the CD format in 1 MiB reads until Read returns nothing more. The
// speed is audio seconds over wall seconds: 60 s decoded in 0.5 s gives 120×. If the file cannot
// be opened the result is 0, which fails the > 50× check.
double DecodeSpeed(const QString& path, double seconds) {
    QElapsedTimer t;
    t.start();
    std::string error;
    auto source = audio::OpenPcmSource(QFile::encodeName(path).toStdString(), &error, &audio::kCdFormat);
    if (!source) return 0;
    std::vector<uint8_t> buffer(1 << 20);
    while (source->Read(buffer.data(), buffer.size()) > 0) {}
    return seconds / (t.nsecsElapsed() / 1e9);
}

// Writes the files to the virtual writer, whose images go to writerFolder (removed afterwards);
// the wall time, and the largest growth of the resident size seen while it ran.
bool WriteProject(const QStringList& files, const QString& writerFolder, double& wallSeconds,
                  long& rssGrowthKb) {
    // The engine's configuration is the ini file that main writes and names in
    // DISCWRIGHT_ENGINE_CONFIG.
    auto burner = disc::CreateVirtualBurner(qEnvironmentVariable("DISCWRIGHT_ENGINE_CONFIG"));
    if (!burner->InitializeEngine(false) || burner->DeviceCount() == 0) return false;
    disc::Engine* engine = burner->EngineObject();
    disc::Device* device = burner->DeviceItem(0);
    device->RefreshDevice(0);
    engine->ClearProject();
    for (const QString& f : files) {
        bool ok = false;
        engine->AddFile(f, 555, ok);
        // If any one file is not accepted, the whole write is abandoned before it starts.
        if (!ok) return false;
    }
    bool ended = false, finished = false;
    // Any status at or above disc::Finished ends the wait loop, but only exactly disc::Finished
    // counts as success.
    QObject::connect(engine, &disc::Engine::Progress, [&](int, int, int, int status) {
        if (status >= disc::Finished) {
            ended = true;
            finished = status == disc::Finished;
        }
    });
    // The growth is measured from the resident size just before the write. The peak is sampled on
    // every turn of the loop below.
    const long before = CurrentRssKb();
    long peak = before;
    QElapsedTimer t;
    t.start();
    bool ok = false;
    engine->StartWrite(device, ok);
    if (!ok) return false;
    // Each turn handles events for at most 20 ms and then samples the resident size. There is no
    // time limit: the loop ends only when a status at or above Finished arrives.
    while (!ended) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peak = std::max(peak, CurrentRssKb());
    }
    wallSeconds = t.nsecsElapsed() / 1e9;
    rssGrowthKb = peak - before;
    QDir dir(writerFolder);
    // The disc images are removed, so that the 60-minute write does not find the 10-minute write's
    // image in the same folder.
    for (const QString& image : dir.entryList({"disc-*"})) dir.remove(image);
    return finished;
}

}  // namespace

// Runs three sections in order: start, decode, then write and memory. Each missed target adds one
// failure, and the exit code is 1 if any target was missed.
int main(int argc, char** argv) {
    g_process.start();
    // The offscreen platform lets the window be built and shown with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    // This ini file selects the virtual engine and its image folder. Both the burner here and the
    // one in WriteProject read it through the environment variables set below.
    QSettings ini(home.filePath("engine.ini"), QSettings::IniFormat);
    ini.setValue("engine", "virtual");
    ini.setValue("folder", home.filePath("writer"));
    ini.sync();
    qputenv("DISCWRIGHT_ENGINE", "virtual");
    qputenv("DISCWRIGHT_ENGINE_CONFIG", QFile::encodeName(home.filePath("engine.ini")));
    QApplication app(argc, argv);
    settings::SetFlavour(settings::Flavour::CdProgram);
    int failures = 0;

    // Start: 20 three-minute tracks (sparse), the window built from nothing.
    {
        QStringList files;
        for (int i = 1; i <= 20; ++i) {
            files << home.filePath(QString("Track %1.wav").arg(i));
            // The 20 tracks are written silent, so 60 minutes of sound costs almost no disk.
            WriteWav(files.last(), 180, false);
        }
        const QString list = BurnList(home.path(), files);
        // g_process started as main's first step. This figure is everything before the timed
        // window build: the environment, the application object and the bench's own files.
        const double setup = g_process.nsecsElapsed() / 1e9;
        QElapsedTimer t;
        t.start();
        cdwriter::frmMain window;
        window.Form_Load(list);
        const double seconds = t.nsecsElapsed() / 1e9;
        // The page counts as reached only when the track panel is visible and its list holds
        // exactly the 20 files.
        const bool onPage = !window.picTracks->isHidden() && window.lstTracks->count() == 20;
        std::printf("start      %6.3f s to the track page with 20 tracks (target <= 0.5 s)%s\n", seconds,
                    onPage ? "" : "  [track page not reached]");
        std::printf("           (%.3f s before it: process start and the bench's own files)\n", setup);
        if (seconds > 0.5 || !onPage) ++failures;
    }

    // Decode: one minute of tone as MP3 and WMA.
    {
        const QString wav = home.filePath("tone.wav"), mp3 = home.filePath("tone.mp3"), wma = home.filePath("tone.wma");
        WriteWav(wav, 60, true);
        // If lame or ffmpeg fails, neither file is decoded. Both speeds stay 0, so the section
        // fails.
        const bool made = Run("lame", {"--quiet", "-b", "192", wav, mp3}) &&
                          Run("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a",
                                         "160k", wma});
        const double mp3Speed = made ? DecodeSpeed(mp3, 60) : 0, wmaSpeed = made ? DecodeSpeed(wma, 60) : 0;
        std::printf("decode     MP3 %6.0fx, WMA %6.0fx real time (target > 50x)\n", mp3Speed, wmaSpeed);
        if (mp3Speed <= 50 || wmaSpeed <= 50) ++failures;
    }

    // Write: ten one-minute tone tracks; then sixty one-minute silent tracks for the memory.
    {
        QStringList ten;
        for (int i = 1; i <= 10; ++i) {
            ten << home.filePath(QString("w%1.wav").arg(i));
            WriteWav(ten.last(), 60, true);
        }
        double seconds = 0;
        long growth10 = 0, growth60 = 0;
        const bool ok10 = WriteProject(ten, home.filePath("writer"), seconds, growth10);
        // 600 s of audio over the wall time: a 30 s write gives 20×. A failed write gives 0, which
        // misses the target.
        const double speed = ok10 ? 600 / seconds : 0;
        std::printf("write      10-minute project in %.2f s: %5.1fx real time (target >= 10x)\n", seconds, speed);
        QStringList sixty;
        for (int i = 1; i <= 60; ++i) {
            sixty << home.filePath(QString("s%1.wav").arg(i));
            // The 60 silent tracks are sparse, so the hour-long project costs disk only for its
            // headers.
            WriteWav(sixty.last(), 60, false);
        }
        double seconds60 = 0;
        const bool ok60 = WriteProject(sixty, home.filePath("writer"), seconds60, growth60);
        std::printf("memory     resident growth while writing: 10 min %ld kB, 60 min %ld kB (target: flat)\n",
                    growth10, growth60);
        // Flat means the 60-minute growth may exceed the 10-minute growth by at most 8 MiB (8 ×
        // 1,024 kB). For example, 12,000 kB against 20,000 kB passes, since the limit is 20,192
        // kB.
        if (!ok10 || !ok60 || speed < 10 || growth60 > growth10 + 8 * 1024) ++failures;
    }
    std::printf("%s\n", failures ? "SOME TARGETS MISSED" : "all targets met");
    return failures ? 1 : 0;
}
