// Must not build against pw_core: the pages' shared session lies above it.
#include "pagehost/session.h"

int ProbeCoreReachesSession() { return 0; }
