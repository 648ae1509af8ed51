// Records from the line input while a tone plays into it and reports what the recording costs:
// the process's CPU time as a share of one core, and its memory (peak and current resident
// size) at 10 s and at the end. The memory must not grow with the recording's length.
//   record_bench [seconds]      (default 60; needs PULSE_SERVER, e.g. scripts/pulse-server.sh)
#include "platform/audio/audio.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The process environment is handed to paplay, so it reaches the same sound server, PULSE_SERVER
// included.
extern char** environ;

namespace {

// User plus system CPU time of the whole process, in seconds, summed from getrusage.
double CpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
}

// On Linux ru_maxrss is the peak resident size in kilobytes.
long PeakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

long CurrentRssKb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Stores the value low byte first, as the WAV header requires; Put16 does the same for two bytes.
void Put32(std::FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void Put16(std::FILE* f, uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// A 440 Hz stereo tone, written one second at a time.
bool WriteTone(const std::string& path, int seconds) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The tone is whole seconds, so the frame count is always a multiple of 44,100 and the loop
    // below writes complete seconds only.
    const uint32_t frames = uint32_t(seconds) * 44100u;
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size is the 36 header bytes after this field plus the data bytes.
    Put32(f, 36 + frames * 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, 2);
    Put32(f, 44100);
    // Byte rate 44,100 × 2 channels × 2 bytes = 176,400, and block align 4 (one stereo frame).
    // These match the data that follows.
    Put32(f, 176400);
    Put16(f, 4);
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, frames * 4);
    std::vector<int16_t> second(44100 * 2);
    for (uint32_t start = 0; start < frames; start += 44100) {
        for (uint32_t i = 0; i < 44100; ++i) {
            const auto s =
                int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * (start + i) / 44100.0)));
            second[2 * i] = s;
            second[2 * i + 1] = s;
        }
        std::fwrite(second.data(), 2, second.size(), f);
    }
    return std::fclose(f) == 0;
}

// The CPU share is CPU over wall time: 1.2 s of CPU in 60 s is 2 % of one core. The resident sizes
// are read at the moment of the report.
void Report(const char* when, double wall, double cpu, double captured, int level) {
    std::printf(
        "%-6s wall %6.1f s  captured %6.1f s  CPU %5.2f %% of one core  "
        "peak RSS %6ld KiB  current RSS %6ld KiB  level %5d\n",
        when, wall, captured, 100.0 * cpu / wall, PeakRssKb(), CurrentRssKb(), level);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Values below 1, including a non-numeric argument, become 1 second.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (!std::getenv("PULSE_SERVER"))
        std::fprintf(stderr, "note: PULSE_SERVER is not set; the default sound server is used\n");

    char dirTemplate[] = "/tmp/pw-bench.XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string tone = std::string(dir) + "/tone.wav";
    const std::string recording = std::string(dir) + "/recording.wav";
    // The tone lasts 5 s longer than the recording, so it is still playing when the capture stops.
    if (!WriteTone(tone, seconds + 5)) {
        std::fprintf(stderr, "cannot write %s\n", tone.c_str());
        return 1;
    }

    auto rec = audio::CreateRecorder();
    int line = -1;
    // If several mixers are named "Line-Input", the last one is selected.
    for (int i = 0; i < rec->MixerCount(); ++i)
        if (rec->MixerName(i) == "Line-Input")
            line = i;
    if (line < 0) {
        std::fprintf(stderr, "no \"Line-Input\" device (start scripts/pulse-server.sh)\n");
        return 1;
    }
    rec->SelectMixer(line);

    // The tone plays into the line input's feed for the whole recording.
    pid_t player = -1;
    // paplay plays into the named feed device, so the tone reaches the line input that is being
    // recorded.
    std::string device = "--device=pw_feed_line";
    char* args[] = {const_cast<char*>("paplay"), device.data(), const_cast<char*>(tone.c_str()),
                    nullptr};
    if (posix_spawnp(&player, "paplay", nullptr, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "cannot start paplay\n");
        return 1;
    }

    // The target file is set before StartCapture. If the start fails, the player is stopped and
    // reaped before returning.
    rec->CaptureFile(QString::fromStdString(recording));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    if (!rec->StartCapture(2, 44100)) {
        std::fprintf(stderr, "capture failed: %s\n", rec->LastError().toLocal8Bit().constData());
        kill(player, SIGTERM);
        waitpid(player, nullptr, 0);
        return 1;
    }
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool reported10 = false;
    int maxLevel = 0;
    while (elapsed() < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the level meter's pace
        // The level kept is the highest average of the two channel levels seen at any tick. It
        // shows whether the tone was heard at all.
        maxLevel = std::max(maxLevel, (rec->ChannelLevel1() + rec->ChannelLevel2()) / 2);
        // The 10 s report is made once, and only for recordings longer than 10 s.
        if (!reported10 && elapsed() >= 10 && seconds > 10) {
            Report("10 s", elapsed(), CpuSeconds() - cpuStart, rec->CapturedSeconds(), maxLevel);
            reported10 = true;
        }
    }
    const double captured = rec->CapturedSeconds();
    const double wall = elapsed();
    const double cpu = CpuSeconds() - cpuStart;
    // IsCapturing is read before StopCapture. A capture that had already stopped on its own counts
    // as ending early.
    const bool stillCapturing = rec->IsCapturing();
    rec->StopCapture();
    Report("end", wall, cpu, captured, maxLevel);
    const QString error = rec->LastError();
    if (!stillCapturing || !error.isEmpty())
        std::fprintf(stderr, "the recording ended early: %s\n", error.toLocal8Bit().constData());

    struct stat st {};
    stat(recording.c_str(), &st);
    // The sound length is the file size minus the 44-byte header, over 176,400 bytes per second:
    // 10,584,044 bytes give 60.0 s.
    std::printf("file %lld bytes (%.1f s of sound)\n", static_cast<long long>(st.st_size),
                (st.st_size - 44) / 176400.0);

    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    std::remove(tone.c_str());
    std::remove(recording.c_str());
    rmdir(dir);
    // The exit code is 0 only if the capture was still running at the end and no error was
    // reported.
    return stillCapturing && error.isEmpty() ? 0 : 1;
}
