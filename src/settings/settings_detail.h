#pragma once
// The line scanner's building blocks. Each is a pure function of its text; the store combines
// them. They are exposed for tests and nothing else should call them.
//
// "A line that cannot be cut" is a line whose parts lie where the scanner does not expect them
// (a ">" missing, a closing quote missing). Those functions give std::nullopt, and the store
// treats that as a failure of the whole operation.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "settings/settings_store.h"

namespace settings::detail {

// The first line of a new file and its last line, per program flavour.
QString HeaderLine(Flavour flavour);
QString ClosingLine(Flavour flavour);

// core::TrimBlanks, then one leading and one trailing double quote removed when present.
QString StripQuotes(const QString& text);

// The trimmed line holds "<" and ">" and no "/".
bool IsOpenTag(const QString& line);
// The trimmed line holds "<", ">" and "</".
bool IsCloseTag(const QString& line);
// The text from the second character up to the first ">".
std::optional<QString> OpenTagName(const QString& trimmed);
// The text from the third character up to the first ">".
std::optional<QString> CloseTagName(const QString& trimmed);

// The key name of a key line; "" for a line that is not one. The CD program's copy gives ""
// for a key line it cannot cut, where the main program's copy fails.
std::optional<QString> GetParamName(const QString& line, Flavour flavour);
// The value of a key line as stored (leading blanks of the value are lost).
std::optional<QString> GetParamValue(const QString& line);

// "A\B" -> {"A", "B"}; "" -> {""} (the root).
QStringList SplitSectionPath(const QString& path);
// The nesting counters are 16-bit and never go below 0.
std::int16_t NonNegative(std::int16_t value);

// The value as it may stand in a key line: line breaks become blanks and "</" becomes "< /",
// so a value can never end its line early or be taken for a close tag.
QString SafeValue(const QString& value);
// The key line written for key and value, preceded by `blanks` blanks.
QString KeyLine(const QString& key, const QString& value, int blanks);

// The names beside `file` that a write may make its copy under, tried in turn: "<file>.tmp" (n 1),
// then "<file>.tmp.2" up to ".tmp.<kCopyNames>". A name passes to the next when a regular file
// that is no copy of the store's stands there (someone's own file, never removed or written).
constexpr int kCopyNames = 9;
QString CopyName(const QString& file, int n);
// Whether `head`, the first bytes of a regular file (`whole`: all of it), is what a copy of the
// store's holds at its start, however short a kill cut it: an empty file, or an optional
// byte-order mark, blank lines or <?...?> declarations, then either program's root element; or a
// beginning of those when the file ends that soon.
bool BeginsLikeACopy(const QByteArray& head, bool whole);

// For tests: false makes the store take every file system for one whose times move only once
// per clock tick, so that a change within the tick of the last look is found by reading again.
void ProbeFineTimes(bool probe);
// Whether a file whose status-change time is `time` (nanoseconds) may still change without a new
// time, seen from a look that began at `coarseBefore` on the coarse clock that stamps file times:
// a time not before the look's tick may be given again within that tick.
bool MayChangeUnseen(qint64 time, qint64 coarseBefore);

}  // namespace settings::detail
