// The virtual writer: a CD writer in a folder. Its tray file says whether a disc is in and
// blank; a write turns the project into a CD-DA image (disc-NNN.bin, little-endian, each track
// padded to whole sectors) and its cue sheet. Every call is logged to calls.jsonl, so tests see
// what the program asked in which order. Faults can be forced from the configuration.
//
// The folder may be one the user chose, so a file there that this writer did not make is the
// user's, at every name it writes: a disc takes a number none of whose names stands yet, its
// files are made exclusively under their .part names (never through a link) and put in place
// without replacing anything, and only what the writer's journal shows is its own is removed.
#include "core/files.h"
#include "core/work_journal.h"
#include "platform/disc/disc.h"
#include "platform/disc/project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace disc {

namespace {

struct VirtualConfig {
    QString path;
    QString folder;
    QStringList writers{QStringLiteral("Quorvane Virtual CD-R")};
    QList<int> speeds;
    bool underrun = true;
    int64_t capacity = kCd80Capacity;
    double pace = 0;
    QString fail;     // init | nowriter | start | track:N | warning:N | crash:N
    int failTrack = 0;
    EngineError failError;
};

// A list key: "a, b" as QSettings reads it unquoted, or one quoted text with commas.
QStringList ListValue(const QSettings& ini, const QString& key) {
    QStringList items;
    for (const QString& part : ini.value(key).toStringList())
        for (const QString& item : part.split(','))
            if (!item.trimmed().isEmpty()) items << item.trimmed();
    return items;
}

VirtualConfig ReadConfig(const QString& path) {
    VirtualConfig c;
    c.folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/virtual-writer";
    c.path = path;
    if (path.isEmpty() || !QFileInfo::exists(path)) return c;
    QSettings ini(path, QSettings::IniFormat);
    c.folder = ini.value("folder", c.folder).toString();
    if (ini.contains("writers")) c.writers = ListValue(ini, "writers");
    for (const QString& s : ListValue(ini, "speeds")) c.speeds << s.toInt();
    c.underrun = ini.value("underrun", true).toBool();
    c.capacity = ini.value("capacity", qlonglong(kCd80Capacity)).toLongLong();
    c.pace = ini.value("pace", 0).toDouble();
    c.fail = ini.value("fail").toString();
    const int colon = c.fail.indexOf(':');
    if (colon > 0) {
        c.failTrack = c.fail.mid(colon + 1).toInt();
        c.fail = c.fail.left(colon);
    }
    EngineError& e = c.failError;
    e.ErrorKind = ini.value("error_kind", 1).toInt();
    e.ErrorText = ini.value("error_text", "Forced failure").toString();
    e.DeviceErrorInfo.DeviceErrorCode = ini.value("error_code", 0x2000103).toInt();
    e.DeviceErrorInfo.DeviceText1 = ini.value("error_text1", "Forced failure").toString();
    e.DeviceErrorInfo.DeviceText2 = ini.value("error_text2", "FAILURE").toString();
    e.DeviceErrorInfo.DeviceText3 = ini.value("error_text3", "").toString();
    e.FileErrorInfo.FileErrorCode = e.DeviceErrorInfo.DeviceErrorCode;
    e.FileErrorInfo.FileErrorText = e.ErrorText;
    e.SystemErrorCode = e.DeviceErrorInfo.DeviceErrorCode;
    return c;
}

QString Msf(int64_t blocks) {
    return QStringLiteral("%1:%2:%3")
        .arg(blocks / (60 * kBlocksPerSecond), 2, 10, QChar('0'))
        .arg((blocks / kBlocksPerSecond) % 60, 2, 10, QChar('0'))
        .arg(blocks % kBlocksPerSecond, 2, 10, QChar('0'));
}

// Opens one of the writer's state files (the tray, the call log) for writing, made when missing.
// Only a plain file is written: a link at the name is not followed, so its target is never
// touched, and a FIFO or device there is not waited on. -1 when there is no such file to write.
int OpenStateFile(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether anything (a file, a folder, a link even when it leads nowhere) stands at `path`.
bool Stands(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A file one write made itself, held open until the write ends: while it is open its inode is
// given to no other file, so a name that still leads to that inode still holds this very file.
class OwnFile {
public:
    OwnFile() = default;
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    ~OwnFile() { Close(); }

    // Makes the new file `path`, named in the journal before it appears at its name. Whatever
    // stands there already (a file, a folder, a link) is someone else's: false with EEXIST then,
    // and with errno on any other failure.
    bool Make(core::WorkJournal& journal, const QString& path) {
        Close();
        const int fd = journal.Create(path, 0666);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        fd_ = fd;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        at_ = path;
        return true;
    }
    int Fd() const { return fd_; }
    // The file at its name is still this one (someone may have put another there meanwhile).
    bool StillAt() const {
        struct stat st {};
        return fd_ >= 0 && ::lstat(QFile::encodeName(at_).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
               st.st_dev == dev_ && st.st_ino == ino_;
    }
    // Moves it to `path` without replacing anything there. False with errno: EEXIST when
    // something stands at `path`, or when its own name no longer holds it.
    bool MoveTo(const QString& path) {
        if (!StillAt()) {
            errno = EEXIST;
            return false;
        }
        if (core::RenameNoReplace(QFile::encodeName(at_).constData(), QFile::encodeName(path).constData()) != 0)
            return false;
        at_ = path;
        return true;
    }
    // Removes it from its name, unless someone else's file stands there by now, and closes it.
    void Remove() {
        if (StillAt()) ::unlink(QFile::encodeName(at_).constData());
        Close();
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    QString at_;
};

class VirtualBurner;

class CallLog {
public:
    explicit CallLog(QString path) : path_(std::move(path)) {}
    void Append(const QString& name, const QString& args, const QString& result) {
        const int fd = OpenStateFile(path_, O_APPEND);
        if (fd < 0) return;
        core::WriteWhole(fd, QStringLiteral("{\"call\":%1,\"args\":%2,\"result\":%3}\n")
                           .arg(JsonText(name), args, result)
                           .toUtf8());
        ::close(fd);
    }

private:
    QString path_;
};

class VirtualDevice : public Device {
public:
    VirtualDevice(const VirtualConfig& config, CallLog& log, QString name, int index)
        : config_(config), log_(log), name_(std::move(name)), index_(index) {}

    QString TrayPath() const { return config_.folder + "/tray"; }
    QString Tray() const {
        QFile f(TrayPath());
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("blank");
        const QString state = QString::fromUtf8(f.readAll()).trimmed();
        return state.isEmpty() ? QStringLiteral("blank") : state;
    }
    void SetTray(const QString& state) {
        const int fd = OpenStateFile(TrayPath(), 0);
        if (fd < 0) return;
        if (::ftruncate(fd, 0) == 0) core::WriteWhole(fd, state.toUtf8() + "\n");
        ::close(fd);
    }

    bool IsWriter() override { return true; }
    QString DeviceName() override { return name_; }
    bool Supports(int feature) override {
        const bool yes = feature == 57 && config_.underrun;
        log_.Append("Supports", QStringLiteral("[%1,%2]").arg(index_).arg(feature), yes ? "true" : "false");
        return yes;
    }
    void RefreshDevice(int flags) override {
        tray_ = Tray();
        // Another disc may have been put in: its capacity is read anew.
        capacity_ = config_.capacity;
        if (!config_.path.isEmpty() && QFileInfo::exists(config_.path))
            capacity_ = QSettings(config_.path, QSettings::IniFormat).value("capacity", qlonglong(capacity_)).toLongLong();
        log_.Append("RefreshDevice", QStringLiteral("[%1,%2]").arg(index_).arg(flags), JsonText(tray_));
    }
    int SpeedCount() override { return int(config_.speeds.size()); }
    int SpeedAt(int index) override {
        return index >= 0 && index < config_.speeds.size() ? config_.speeds[index] : 0;
    }
    DiscMedia Disc() override {
        DiscMedia m;
        m.DiscPresent = tray_ != "none";
        m.MediaStateA = m.DiscPresent ? 1 : 0;
        m.MediaStateB = tray_ == "written" ? 1 : 0;
        return m;
    }
    int64_t MediaCapacity(int) override { return tray_ == "none" ? 0 : capacity_; }
    void EjectDisc() override {
        log_.Append("EjectDisc", QStringLiteral("[%1]").arg(index_), "null");
        SetTray("none");
        tray_ = "none";
    }

private:
    const VirtualConfig& config_;
    CallLog& log_;
    QString name_;
    int index_;
    QString tray_ = QStringLiteral("blank");
    int64_t capacity_ = config_.capacity;
};

class VirtualEngine : public ProjectEngine {
public:
    VirtualEngine(const VirtualConfig& config, CallLog& log) : config_(config), log_(log) {}

    void StartWrite(Device* device, bool& ok) override {
        auto* dev = dynamic_cast<VirtualDevice*>(device);
        ok = dev && config_.fail != "start" && !tracks_.empty() && BeginWrite();
        LogCall("StartWrite", QStringLiteral("[%1]").arg(JsonText(dev ? dev->DeviceName() : QString())),
                ok ? "true" : "false");
        if (!ok) return;
        std::vector<ProjectTrack> tracks = tracks_;
        const int64_t capacity = dev->MediaCapacity(0);
        const bool test = testMode_;
        RunWorker([this, tracks, capacity, test, dev]() mutable { Work(tracks, capacity, test, dev); });
    }

protected:
    void LogCall(const QString& name, const QString& args, const QString& result) override {
        log_.Append(name, args, result);
    }

private:
    QString Stem(int number) const { return QStringLiteral("disc-%1").arg(number, 3, 10, QChar('0')); }
    // The first number from `from` on at which neither the image nor the cue sheet stands. Their
    // .part names are claimed by making them, which fails where anything stands.
    int NextDiscNumber(int from) const {
        int n = from;
        while (Stands(config_.folder + "/" + Stem(n) + ".bin") || Stands(config_.folder + "/" + Stem(n) + ".cue"))
            ++n;
        return n;
    }

    void Fail(const EngineError& e) { PostEnd(Failed, e); }

    void Work(std::vector<ProjectTrack> tracks, int64_t capacity, bool test, VirtualDevice* device) {
        if (!PrepareTracks(tracks, capacity, 0x20001a0)) return;
        int64_t total = 0;
        for (const ProjectTrack& t : tracks) total += t.Blocks() * kSectorBytes;

        int number = NextDiscNumber(1);
        QString stem = Stem(number);
        QString binPath = config_.folder + "/" + stem + ".bin";
        QString cuePath = config_.folder + "/" + stem + ".cue";
        // Names the .part files for the next start, should this run be killed; it ends (and is
        // removed) when the write has ended, however it ends.
        core::WorkJournal journal;
        OwnFile binPart, cuePart;
        std::FILE* bin = nullptr;
        auto cleanup = [&] {
            if (bin) std::fclose(bin);
            bin = nullptr;
            binPart.Remove();
            cuePart.Remove();
        };
        auto ioError = [&](int e, const QString& path) {
            cleanup();
            Fail(FileFailure(2, QString::fromLocal8Bit(std::strerror(e)), e, path));
        };
        if (!test) {
            QDir().mkpath(config_.folder);
            for (;;) {
                if (!binPart.Make(journal, binPath + ".part")) {
                    if (errno != EEXIST) return ioError(errno, binPath + ".part");
                } else if (!cuePart.Make(journal, cuePath + ".part")) {
                    const int e = errno;
                    binPart.Remove();
                    if (e != EEXIST) return ioError(e, cuePath + ".part");
                } else {
                    break;
                }
                // Something stands at one of this number's names: the next free number.
                number = NextDiscNumber(number + 1);
                stem = Stem(number);
                binPath = config_.folder + "/" + stem + ".bin";
                cuePath = config_.folder + "/" + stem + ".cue";
            }
            const int fd = ::dup(binPart.Fd());
            bin = fd < 0 ? nullptr : ::fdopen(fd, "wb");
            if (!bin) {
                const int e = errno;
                if (fd >= 0) ::close(fd);
                return ioError(e, binPath + ".part");
            }
        }

        const auto started = std::chrono::steady_clock::now();
        int64_t written = 0;
        auto pace = [&] {
            if (config_.pace <= 0) return;
            const double due = double(written) / (kSectorBytes * kBlocksPerSecond * config_.pace);
            const auto until = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(due));
            while (std::chrono::steady_clock::now() < until && !cancel_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };

        PostProgress(0, 1, 0, WritingLeadIn, true);
        QString cue = QStringLiteral("FILE \"%1.bin\" BINARY\n").arg(stem);
        // 30 sectors are 0.4 s of sound: at the pace of a real writer the bars move more than
        // twice a second.
        std::vector<uint8_t> buffer(kSectorBytes * 30);
        int64_t offset = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const ProjectTrack& t = tracks[i];
            const int n = int(i) + 1;
            if (config_.fail == "crash" && config_.failTrack == n) std::abort();
            if (config_.fail == "warning" && config_.failTrack == n) {
                if (!AskFileWarning({QStringLiteral("Forced warning"), 0, t.path})) {
                    cleanup();
                    if (cancel_) PostEnd(Cancelled);
                    else Fail(config_.failError);
                    return;
                }
            }
            cue += QStringLiteral("  TRACK %1 AUDIO\n    INDEX 01 %2\n").arg(n, 2, 10, QChar('0')).arg(Msf(offset));
            TrackPcm pcm;
            QString openError;
            if (!pcm.Open(t, &openError)) {
                cleanup();
                Fail(FileFailure(3, openError, 0, t.path));
                return;
            }
            const int64_t trackBytes = t.Blocks() * kSectorBytes;
            int64_t done = 0;
            PostProgress(total ? int(written * 100 / total) : 0, n, 0, WritingImage, true);
            if (config_.fail == "track" && config_.failTrack == n) {
                cleanup();
                Fail(config_.failError);
                return;
            }
            while (done < trackBytes) {
                if (cancel_) {
                    cleanup();
                    PostEnd(Cancelled);
                    return;
                }
                size_t want = size_t(std::min<int64_t>(trackBytes - done, int64_t(buffer.size())));
                size_t got = pcm.Read(buffer.data(), want);
                // Silence pads the track to whole sectors and to its shortest length.
                if (got < want) std::memset(buffer.data() + got, 0, want - got);
                if (bin && std::fwrite(buffer.data(), 1, want, bin) != want) return ioError(errno, binPath + ".part");
                done += int64_t(want);
                written += int64_t(want);
                PostProgress(int(written * 100 / total), n, int(done * 100 / trackBytes), WritingImage,
                             done == trackBytes);
                pace();
            }
            offset += t.Blocks();
            PostProgress(int(written * 100 / total), n, 100, ClosingTrack, true);
        }
        PostProgress(100, int(tracks.size()), 100, WritingLeadOut, true);
        PostProgress(100, int(tracks.size()), 100, ClosingSession, true);
        if (cancel_) {
            cleanup();
            PostEnd(Cancelled);
            return;
        }
        if (!test) {
            if (std::fclose(bin) != 0) {
                bin = nullptr;
                return ioError(errno, binPath + ".part");
            }
            bin = nullptr;
            errno = 0;
            if (!core::WriteWhole(cuePart.Fd(), cue.toUtf8())) return ioError(errno ? errno : EIO, cuePath + ".part");
            // Put in place only while their .part names still hold the files written here, and
            // never over a file that appeared at the final names meanwhile.
            for (auto [part, path] : {std::pair{&binPart, binPath}, std::pair{&cuePart, cuePath}}) {
                if (part->MoveTo(path)) continue;
                const int e = errno;
                // The name that refused: the final one, or the .part name that no longer holds ours.
                return ioError(e, part->StillAt() ? path : path + ".part");
            }
            binPart.Close();
            cuePart.Close();
            device->SetTray("written");
        }
        PostEnd(Finished);
    }

    const VirtualConfig& config_;
    CallLog& log_;
};

class VirtualBurner : public Burner {
public:
    explicit VirtualBurner(VirtualConfig config)
        : config_(std::move(config)), log_(config_.folder + "/calls.jsonl"), engine_(config_, log_) {
        QDir().mkpath(config_.folder);
        // Half-written images of a run that was killed: its journal names them, and only the very
        // files it made go. A .part file no journal knows is someone else's and stays. The
        // journals of the main program's jobs are its own start's: it may be waiting for this
        // program with a split whose journal could not be removed, and its tracks still in use.
        core::RemoveUnfinishedWork(QDir(config_.folder).absolutePath());
    }

    bool InitializeEngine(bool flag) override {
        const bool ok = config_.fail != "init";
        if (ok && devices_.empty() && config_.fail != "nowriter")
            for (int i = 0; i < config_.writers.size(); ++i)
                devices_.push_back(std::make_unique<VirtualDevice>(config_, log_, config_.writers[i], i));
        log_.Append("InitializeEngine", flag ? "[true]" : "[false]", ok ? "true" : "false");
        initialised_ = ok;
        return ok;
    }
    Engine* EngineObject() override { return initialised_ ? &engine_ : nullptr; }
    int DeviceCount() override { return int(devices_.size()); }
    Device* DeviceItem(int index) override {
        return index >= 0 && index < int(devices_.size()) ? devices_[size_t(index)].get() : nullptr;
    }

private:
    VirtualConfig config_;
    CallLog log_;
    VirtualEngine engine_;
    std::vector<std::unique_ptr<VirtualDevice>> devices_;
    bool initialised_ = false;
};

}  // namespace

QString EngineConfigPath() {
    const QString set = qEnvironmentVariable("DISCWRIGHT_ENGINE_CONFIG");
    if (!set.isEmpty()) return set;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Quorvane/discwright-engine.ini";
}

std::unique_ptr<Burner> CreateVirtualBurner(const QString& configPath) {
    return std::make_unique<VirtualBurner>(ReadConfig(configPath));
}

std::unique_ptr<Burner> CreateBurner() {
    const QString config = EngineConfigPath();
    QString engine = qEnvironmentVariable("DISCWRIGHT_ENGINE");
    if (engine.isEmpty() && QFileInfo::exists(config))
        engine = QSettings(config, QSettings::IniFormat).value("engine").toString();
    if (engine == "virtual") return CreateVirtualBurner(config);
    return CreateLibburnBurner();
}

}  // namespace disc
