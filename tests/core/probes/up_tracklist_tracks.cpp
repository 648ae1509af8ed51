// Must not build against pw_tracklist: the track model lies above the track list.
#include "tracks/track_writer.h"

int ProbeTrackListReachesTracks() { return 0; }
