// The libburn back end: real CD writers. The engine initialises libburn once; devices are the
// drives the scan finds. A write first caches what is not CD PCM (on the worker), then hands the
// tracks to libburn, whose own thread writes while a timer here polls the drive's state.
#include "platform/disc/disc.h"
#include "platform/disc/project.h"

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include <libburn/libburn.h>

using namespace burn;  // the header wraps its C names in this namespace for C++

namespace disc {

namespace {

// A libburn drive from the scan. Queries grab it on first need and keep it held until EjectDisc or
// destruction; RefreshDevice caches the disc state, capacity and speeds that the other queries
// only return.
class LibburnDevice : public Device {
public:
    // info points into the burner's scanned drive list, which must outlive this device.
    LibburnDevice(burn_drive_info* info) : info_(info) {}
    ~LibburnDevice() override { Release(0); }

    burn_drive* Drive() const { return info_->drive; }
    // Grabs only while not held; a failed grab leaves held_ false, so the next call tries again.
    bool Grab() {
        if (!held_) held_ = burn_drive_grab(info_->drive, 0) > 0;
        return held_;
    }
    void Release(int eject) {
        if (!held_) return;
        burn_drive_release(info_->drive, eject);
        held_ = false;
    }

    bool IsWriter() override { return info_->write_cdr || info_->write_cdrw; }
    QString DeviceName() override {
        return QString::fromLatin1(info_->vendor).trimmed() + " " + QString::fromLatin1(info_->product).trimmed();
    }
    // Only feature 57 is answered, by asking whether throwaway write options for this drive accept
    // underrun protection; a drive that cannot be grabbed answers false.
    bool Supports(int feature) override {
        if (feature != 57 || !Grab()) return false;
        burn_write_opts* opts = burn_write_opts_new(info_->drive);
        const bool yes = opts && burn_write_opts_set_underrun_proof(opts, 1) == 1;
        if (opts) burn_write_opts_free(opts);
        return yes;
    }
    // The cache is cleared first, so a failed grab leaves no disc, capacity 0 and no speeds. Any
    // disc neither empty nor unready counts as present, but only a CD-R or CD-RW gets MediaStateA
    // 1: blank gives {true,1,0}, appendable or full {true,1,1}, anything else {true,0,0}.
    void RefreshDevice(int) override {
        disc_ = DiscMedia{};
        capacity_ = 0;
        speeds_.clear();
        if (!Grab()) return;
        const burn_disc_status status = burn_disc_get_status(info_->drive);
        int profile = 0;
        char profileName[80] = {};
        burn_disc_get_profile(info_->drive, &profile, profileName);
        const bool cd = profile == 0x09 || profile == 0x0a;  // CD-R, CD-RW
        if (status != BURN_DISC_EMPTY && status != BURN_DISC_UNREADY) disc_.DiscPresent = true;
        if (cd && status == BURN_DISC_BLANK) disc_ = {true, 1, 0};
        else if (cd && (status == BURN_DISC_APPENDABLE || status == BURN_DISC_FULL)) disc_ = {true, 1, 1};
        // Capacity is the end LBA the drive reports after the ATIP read; it stays 0 unless that
        // end is positive.
        if (disc_.DiscPresent) {
            burn_disc_read_atip(info_->drive);
            int start = 0, end = 0;
            if (burn_drive_get_start_end_lba(info_->drive, &start, &end, 0) > 0 && end > 0) capacity_ = end;
        }
        burn_speed_descriptor* list = nullptr;
        if (burn_drive_get_speedlist(info_->drive, &list) > 0 && list) {
            // The descending set drops duplicates and puts the fastest first: 7056, 4234, 7056
            // becomes 7056, 4234.
            std::set<int, std::greater<int>> distinct;
            for (burn_speed_descriptor* s = list; s; s = s->next)
                if (s->write_speed > 0) distinct.insert(s->write_speed);
            speeds_.assign(distinct.begin(), distinct.end());
            burn_drive_free_speedlist(&list);
        }
    }
    int SpeedCount() override { return int(speeds_.size()); }
    int SpeedAt(int index) override {
        return index >= 0 && index < int(speeds_.size()) ? speeds_[size_t(index)] : 0;
    }
    DiscMedia Disc() override { return disc_; }
    int64_t MediaCapacity(int) override { return capacity_; }
    // Ejecting goes through release, so the drive is no longer held and the next query grabs it
    // again.
    void EjectDisc() override { Release(1); }

private:
    burn_drive_info* info_;
    bool held_ = false;
    DiscMedia disc_;
    int64_t capacity_ = 0;
    std::vector<int> speeds_;
};

// Drains every queued libburn message at SORRY or above; each overwrites the last, so the newest
// wins. Text2 is its severity, Text3 the system text of a non-zero errno. With no such message the
// fallback becomes the text and the code stays 0.
EngineError LastLibburnError(const QString& fallback) {
    EngineError e;
    e.ErrorKind = 1;
    int code = 0, osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    char minimum[] = "SORRY";
    QString found;
    // The last message of the queue at or above SORRY says best what went wrong.
    while (burn_msgs_obtain(minimum, &code, text, &osErrno, severity) == 1) {
        e.DeviceErrorInfo = {code, QString::fromLocal8Bit(text), QString::fromLatin1(severity),
                             osErrno ? QString::fromLocal8Bit(std::strerror(osErrno)) : QString()};
        found = e.DeviceErrorInfo.DeviceText1;
    }
    if (found.isEmpty()) e.DeviceErrorInfo.DeviceText1 = fallback;
    e.ErrorText = e.DeviceErrorInfo.DeviceText1;
    return e;
}

// StartWrite caches on the worker, then Burn runs on the engine's thread, builds one session of
// audio tracks and starts libburn's write; Poll, every 100 ms, turns the drive's state into
// progress and the single end report.
class LibburnEngine : public ProjectEngine {
public:
    LibburnEngine() {
        // With this engine as context, the timer's Poll runs on the engine's thread, never on the
        // worker.
        poll_.setInterval(100);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    }
    ~LibburnEngine() override { FreeWrite(); }

    // Checks in order: a libburn device, a non-empty project, a grabbed drive, then BeginWrite,
    // which refuses a second write. The worker gets a copy of the tracks, so caching fills
    // cacheFile and pcmBytes there and leaves the project untouched; capacity is what the last
    // RefreshDevice cached.
    void StartWrite(Device* device, bool& ok) override {
        device_ = dynamic_cast<LibburnDevice*>(device);
        ok = device_ && !tracks_.empty() && device_->Grab() && BeginWrite();
        if (!ok) return;
        std::vector<ProjectTrack> tracks = tracks_;
        const int64_t capacity = device_->MediaCapacity(0);
        RunWorker([this, tracks, capacity]() mutable {
            if (!PrepareTracks(tracks, capacity, 0)) return;
            QMetaObject::invokeMethod(this, [this, tracks] { Burn(tracks); }, Qt::QueuedConnection);
        });
    }

    // The base's cancel_ stops caching and the start of Burn; once libburn is writing, the drive
    // is cancelled too, and Poll reports the end when it goes idle.
    void CancelWrite() override {
        ProjectEngine::CancelWrite();
        if (burning_ && device_) burn_drive_cancel(device_->Drive());
    }

private:
    // A cancel that came during caching ends here, before anything is built.
    void Burn(const std::vector<ProjectTrack>& tracks) {
        if (cancel_) {
            PostEnd(Cancelled);
            return;
        }
        burn_drive* drive = device_->Drive();
        burn_drive_set_speed(drive, 0, speed_);
        opts_ = burn_write_opts_new(drive);
        burn_write_opts_set_underrun_proof(opts_, underrun_ ? 1 : 0);
        burn_write_opts_set_simulate(opts_, testMode_ ? 1 : 0);
        burn_write_opts_set_perform_opc(opts_, 0);
        disc_ = burn_disc_create();
        session_ = burn_session_create();
        burn_disc_add_session(disc_, session_, BURN_POS_END);
        sizes_.clear();
        for (const ProjectTrack& t : tracks) {
            // Direct tracks read the WAV from its data offset; the others read their cache file
            // from the start.
            const QString path = t.direct ? t.path : t.cacheFile;
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            if (fd < 0 || (t.direct && ::lseek(fd, off_t(t.dataOffset), SEEK_SET) < 0)) {
                const int e = errno;
                if (fd >= 0) ::close(fd);
                FreeWrite();
                // A source that cannot be opened or positioned fails the whole write as a
                // source-file error.
                PostEnd(Failed, FileFailure(3, QString::fromLocal8Bit(std::strerror(e)), e, t.path));
                return;
            }
            fds_.push_back(fd);
            burn_track* track = burn_track_create();
            burn_track_define_data(track, 0, 0, 1, BURN_AUDIO);
            burn_track_set_byte_swap(track, 0);
            // The source stops after pcmBytes, so a WAV's trailing chunks are not written as
            // sound.
            burn_source* source = burn_fd_source_new(fd, -1, off_t(t.pcmBytes));
            burn_track_set_source(track, source);
            burn_source_free(source);
            // Tracks under 300 blocks (705,600 bytes) get that size, matching what BlocksForBytes
            // counted.
            if (t.pcmBytes < kMinTrackBlocks * kSectorBytes)
                burn_track_set_size(track, off_t(kMinTrackBlocks * kSectorBytes));
            burn_session_add_track(session_, track, BURN_POS_END);
            madeTracks_.push_back(track);
            sizes_.push_back(t.Blocks());
        }
        char reasons[BURN_REASONS_LEN] = {};
        // Session at once is the audio CD's way; track at once when the drive cannot.
        if (burn_write_opts_auto_write_type(opts_, disc_, reasons, 0) == BURN_WRITE_NONE) {
            EngineError err = LastLibburnError(QString::fromLocal8Bit(reasons));
            FreeWrite();
            PostEnd(Failed, err);
            return;
        }
        // Set before the write starts, so a cancel from here on reaches the drive.
        burning_ = true;
        burn_disc_write(opts_, disc_);
        poll_.start();
    }

    // p.track is used as a 0-based index and p.sector as the place within it: with sizes 1000 and
    // 2000, track 1 at sector 500 gives 1500 × 100 / 3000 = 50 percent, shown as track 2.
    void Poll() {
        burn_progress p{};
        const burn_drive_status status = burn_drive_get_status(device_->Drive(), &p);
        int64_t total = 0, before = 0;
        for (size_t i = 0; i < sizes_.size(); ++i) {
            total += sizes_[i];
            if (int(i) < p.track) before += sizes_[i];
        }
        const int trackPercent = p.sectors > 0 ? std::clamp(p.sector * 100 / p.sectors, 0, 100) : 0;
        const int overall = total > 0 ? int(std::clamp<int64_t>((before + p.sector) * 100 / total, 0, 100)) : 0;
        switch (status) {
        case BURN_DRIVE_WRITING_LEADIN:
        case BURN_DRIVE_WRITING_PREGAP: PostProgress(overall, p.track + 1, trackPercent, WritingLeadIn); break;
        case BURN_DRIVE_WRITING: PostProgress(overall, p.track + 1, trackPercent, WritingImage); break;
        case BURN_DRIVE_CLOSING_TRACK: PostProgress(overall, p.track + 1, 100, ClosingTrack); break;
        case BURN_DRIVE_WRITING_LEADOUT: PostProgress(100, p.track + 1, trackPercent, WritingLeadOut); break;
        case BURN_DRIVE_CLOSING_SESSION: PostProgress(100, p.track + 1, 100, ClosingSession); break;
        // Going idle ends the write: a cancel outranks the drive's verdict, and libburn's message
        // is read only for a failure that was not cancelled.
        case BURN_DRIVE_IDLE: {
            poll_.stop();
            burning_ = false;
            const bool well = burn_drive_wrote_well(device_->Drive());
            EngineError err;
            if (!well && !cancel_) err = LastLibburnError(QStringLiteral("The write failed"));
            FreeWrite();
            if (cancel_) PostEnd(Cancelled);
            else if (well) PostEnd(Finished);
            else PostEnd(Failed, err);
            break;
        }
        default: break;
        }
    }

    // Nulled pointers and cleared lists make a second call, as from the destructor, free nothing
    // twice.
    void FreeWrite() {
        for (burn_track* t : madeTracks_) burn_track_free(t);
        madeTracks_.clear();
        if (session_) burn_session_free(session_);
        if (disc_) burn_disc_free(disc_);
        if (opts_) burn_write_opts_free(opts_);
        session_ = nullptr;
        disc_ = nullptr;
        opts_ = nullptr;
        for (int fd : fds_) ::close(fd);
        fds_.clear();
    }

    LibburnDevice* device_ = nullptr;
    QTimer poll_;
    bool burning_ = false;
    burn_write_opts* opts_ = nullptr;
    burn_disc* disc_ = nullptr;
    burn_session* session_ = nullptr;
    std::vector<burn_track*> madeTracks_;
    std::vector<int> fds_;
    std::vector<int64_t> sizes_;
};

class LibburnBurner : public Burner {
public:
    // The order matters: the engine goes while libburn is still up, the devices release their
    // drives before the list they point into is freed, and burn_finish comes last.
    ~LibburnBurner() override {
        engine_.reset();
        devices_.clear();
        if (infos_) burn_drive_info_free(infos_);
        if (initialised_) burn_finish();
    }

    // Runs once; later calls return true. Messages at SORRY and above are queued for
    // LastLibburnError and none are printed. The scan is retried every 100 ms while it returns 0;
    // a negative result leaves no devices, yet the engine is still made and true returned.
    bool InitializeEngine(bool) override {
        if (initialised_) return true;
        if (!burn_initialize()) return false;
        initialised_ = true;
        char queue[] = "SORRY", print[] = "NEVER", id[] = "discwright: ";
        burn_msgs_set_severities(queue, print, id);
        unsigned int count = 0;
        int rc;
        while ((rc = burn_drive_scan(&infos_, &count)) == 0) usleep(100000);
        if (rc < 0) count = 0;
        for (unsigned int i = 0; i < count; ++i) devices_.push_back(std::make_unique<LibburnDevice>(&infos_[i]));
        engine_ = std::make_unique<LibburnEngine>();
        return true;
    }
    Engine* EngineObject() override { return engine_.get(); }
    int DeviceCount() override { return int(devices_.size()); }
    Device* DeviceItem(int index) override {
        return index >= 0 && index < int(devices_.size()) ? devices_[size_t(index)].get() : nullptr;
    }

private:
    bool initialised_ = false;
    burn_drive_info* infos_ = nullptr;
    std::vector<std::unique_ptr<LibburnDevice>> devices_;
    std::unique_ptr<LibburnEngine> engine_;
};

}  // namespace

std::unique_ptr<Burner> CreateLibburnBurner() {
    return std::make_unique<LibburnBurner>();
}

}  // namespace disc
