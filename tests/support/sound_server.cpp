/*
 * Helpers for the private PulseAudio server named by PULSE_SERVER: finding its two test inputs by
 * mixer name, setting them to full volume, and playing a WAV file into a sink with paplay for a
 * ToneFeed's lifetime.
 */
#include "support/sound_server.h"

namespace testsupport {

bool PrivateServerRunning() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return false;
    auto rec = audio::CreateRecorder();
    return FindMixer(*rec, kQuietInput) >= 0 && FindMixer(*rec, kLineInput) >= 0;
}

bool AudioRequired() {
    return qgetenv("PW_REQUIRE_AUDIO") == "1";
}

void ResetInputVolumes() {
    auto rec = audio::CreateRecorder();
    for (const QString& name : {kQuietInput, kLineInput}) {
        const int mixer = FindMixer(*rec, name);
        // A missing input is skipped rather than reported.
        if (mixer < 0) continue;
        rec->SelectMixer(mixer);
        rec->SelectLine(0);
        rec->SetInputVolume(100);
    }
}

int FindMixer(audio::AudioRecord& rec, const QString& name) {
    for (int i = 0; i < rec.MixerCount(); ++i)
        if (rec.MixerName(i) == name)
            return i;
    return -1;
}

ToneFeed::ToneFeed(const QString& wavPath, const QString& sink) {
    proc_.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, wavPath});
    // Started() stays false when paplay has not started within five seconds.
    started_ = proc_.waitForStarted(5000);
}

ToneFeed::~ToneFeed() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
}

}  // namespace testsupport
