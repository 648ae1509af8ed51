// Must not build against pw_core: the track model lies above it.
#include "tracks/track_marks.h"

int ProbeCoreReachesTracks() { return 0; }
