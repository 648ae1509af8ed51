// Must not build against pw_audio: the disc layer lies above it.
#include "platform/disc/disc.h"

int ProbeAudioReachesDisc() { return 0; }
