// Builds against pw_core alone: Qt Core and the core headers are all it needs.
#include <QString>

#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/process.h"

QString ProbeCoreOnly() { return core::AddBackslash(core::NumberText(1.5)); }
