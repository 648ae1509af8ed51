// Must not build against pw_settings: the track list lies above the store, in a folder inside it.
#include "settings/tracklist/track_list.h"

int ProbeSettingsReachesTrackList() { return 0; }
