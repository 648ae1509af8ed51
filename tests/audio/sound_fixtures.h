#pragma once
// Helpers for the recorder and player tests: level readings and waits on a running capture.
// The server check, the inputs' names, tone files and the tone feed live in tests/support.
#include "platform/audio/audio.h"
#include "support/sound_server.h"
#include "support/wav_fixtures.h"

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

}  // namespace soundtest
