#pragma once
// Helpers for the sound tests: the private sound server check, generated tone files, a tone
// fed into one of the server's inputs, and level readings.
#include "platform/audio/audio.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace soundtest {

// The private server of scripts/pulse-server.sh feeds these two inputs.
inline const QString kQuietInput = QStringLiteral("Quiet-Input");
inline const QString kLineInput = QStringLiteral("Line-Input");
inline const QString kLineFeed = QStringLiteral("pw_feed_line");

// True when PULSE_SERVER names a server that offers both test inputs. Tests never run against
// a server without them, so a user's own sound settings are never changed.
bool PrivateServerRunning();
bool AudioRequired();

// Index of the named device, -1 when missing.
int FindMixer(audio::AudioRecord& rec, const QString& name);

// A 16-bit stereo 44100 Hz sine of the given peak amplitude, written with a 44-byte header.
void WriteToneWav(const QString& path, double seconds, int amplitude, double hz = 440.0);

// Plays a file into a sink of the private server for the object's life.
class ToneFeed {
public:
    ToneFeed(const QString& wavPath, const QString& sink = kLineFeed);
    ~ToneFeed();
    bool Started() const { return started_; }

private:
    QProcess proc_;
    bool started_ = false;
};

// Average of the two channel levels, as the callers read it.
double Level(audio::AudioRecord& rec);
// Waits until the level exceeds `above`; false after timeoutMs.
bool WaitForLevel(audio::AudioRecord& rec, double above, int timeoutMs);
// Waits until more than `seconds` were captured; false after timeoutMs.
bool WaitForData(audio::AudioRecord& rec, double seconds, int timeoutMs = 3000);
// Median of the level sampled every 25 ms for `ms`.
double MedianLevel(audio::AudioRecord& rec, int ms);

void SleepMs(int ms);

struct WavFields {
    QByteArray riff, wave, fmt, data;
    quint32 riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    quint16 tag = 0, channels = 0, blockAlign = 0, bits = 0;
    qint64 fileSize = 0;
    int maxSample = 0;  // largest absolute sample in the data
};
// Reads a file written with the canonical 44-byte header.
WavFields ReadWav(const QString& path);

}  // namespace soundtest

// Stops the test when the private sound server is not there: a failure when the run requires
// it (PW_REQUIRE_AUDIO=1), else a skip.
#define REQUIRE_SOUND_SERVER()                                                                 \
    do {                                                                                       \
        if (!soundtest::PrivateServerRunning()) {                                              \
            if (soundtest::AudioRequired())                                                    \
                FAIL() << "the private sound server (scripts/pulse-server.sh) is not running"; \
            GTEST_SKIP() << "no private sound server";                                         \
        }                                                                                      \
    } while (0)
