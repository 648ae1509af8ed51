#pragma once
// Helpers for the recorder and player tests: level readings and waits on a running capture.
// The server check, the inputs' names, tone files and the tone feed live in tests/support.
#include "platform/audio/audio.h"
#include "support/sound_server.h"
#include "support/wav_fixtures.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace soundtest {

// Average of the two channel levels, as the callers read it.
double Level(audio::AudioRecord& rec);
// Waits until the level exceeds `above`; false after timeoutMs.
bool WaitForLevel(audio::AudioRecord& rec, double above, int timeoutMs);
// Waits until more than `seconds` were captured; false after timeoutMs.
bool WaitForData(audio::AudioRecord& rec, double seconds, int timeoutMs = 3000);
// Median of the level sampled every 25 ms for `ms`.
double MedianLevel(audio::AudioRecord& rec, int ms);

void SleepMs(int ms);

// A sound server of the test's own, on its own socket, with one input ("Own-Input") fed from
// the sink "own_feed". The test may kill it, which the shared server must never be.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    bool Started() const { return started_; }
    // The recorder and player made on this server.
    std::unique_ptr<audio::AudioRecord> Recorder();
    std::unique_ptr<audio::AudioPlay> Player();
    // Plays a file into the feed for as long as the server lives.
    bool Feed(const QString& wavPath);
    // Ends the server at once, as a crash would.
    void Kill();
    // Starts the server again on the same socket (after Kill), as a restarted server comes
    // back; true once it offers its input.
    bool Restart();

private:
    bool Run();
    QByteArray Address() const;
    QTemporaryDir dir_;
    QProcess server_;
    QProcess feed_;
    bool started_ = false;
};

}  // namespace soundtest
