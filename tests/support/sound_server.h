#pragma once
// The private sound server of scripts/pulse-server.sh: whether it is there, its two inputs by
// name, and a tone played into one of its feeds.
#include "platform/audio/audio.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// The private server offers these two inputs; each is fed from its own sink.
inline const QString kQuietInput = QStringLiteral("Quiet-Input");
inline const QString kLineInput = QStringLiteral("Line-Input");
inline const QString kLineFeed = QStringLiteral("pw_feed_line");

// True when PULSE_SERVER names a server that offers both test inputs. Tests never run against
// a server without them, so a user's own sound settings are never changed.
bool PrivateServerRunning();
// True when the run requires the sound server (PW_REQUIRE_AUDIO=1).
bool AudioRequired();

// Puts both test inputs back to full volume, as the server starts: a test must not record at the
// volume that the test before it (a scan, an adjust) left behind.
void ResetInputVolumes();

// Index of the named device, -1 when missing.
int FindMixer(audio::AudioRecord& rec, const QString& name);

// Plays a file into a sink of the private server for the object's life.
class ToneFeed {
public:
    explicit ToneFeed(const QString& wavPath, const QString& sink = kLineFeed);
    ~ToneFeed();
    ToneFeed(const ToneFeed&) = delete;
    ToneFeed& operator=(const ToneFeed&) = delete;
    bool Started() const { return started_; }

private:
    QProcess proc_;
    bool started_ = false;
};

}  // namespace testsupport

// Stops the test when the private sound server is not there: a failure when the run requires
// it (PW_REQUIRE_AUDIO=1), else a skip. When it is there, its inputs start at full volume.
#define REQUIRE_SOUND_SERVER()                                                                 \
    do {                                                                                       \
        if (!testsupport::PrivateServerRunning()) {                                            \
            if (testsupport::AudioRequired())                                                  \
                FAIL() << "the private sound server (scripts/pulse-server.sh) is not running"; \
            GTEST_SKIP() << "no private sound server";                                         \
        }                                                                                      \
        testsupport::ResetInputVolumes();                                                      \
    } while (0)
