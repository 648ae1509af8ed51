// Must not build against pw_settings: the output model lies above it.
#include "output/encoder.h"

int ProbeSettingsReachesOutput() { return 0; }
