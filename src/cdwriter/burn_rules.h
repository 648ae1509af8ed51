#pragma once
// discwright's rules that need no window: the command line, time texts, the engine's error and
// status texts, the list neighbour rule.
#include "platform/disc/disc.h"

#include <QString>
#include <optional>

namespace cdwriter {

// The burn list path from the whole argument text: blanks trimmed, one double quote dropped at
// each end, blanks trimmed again.
QString BurnListPathFromCommandLine(const QString& argumentText);
// "H:MM:SS" (any three colon-separated fields) as minutes: h * 60 + m + s / 60.
double ConvertTimeDec(const QString& timeText);
// The error panel's text for an engine error.
QString BuildBurnErrorText(const disc::EngineError& error);
// lblStatus for a progress status and track number; nullopt leaves the label as it is.
std::optional<QString> StatusText(int status, int trackNumber);
// After the item at `removed` left a list that now has `count` items: the index to select, or -1.
int NeighbourIndex(int removed, int count);

}  // namespace cdwriter
