#pragma once
// Number and text helpers with the program's own rules: locale-free leading-number parsing,
// rounding half to even, 1-based positions in texts, blanks-only trimming.
#include <QString>
#include <cstdint>
#include <optional>

namespace core {

// The number at the start of the text (after leading blanks): digits with an optional sign,
// fraction and exponent; 0 when there is none. "12a" -> 12, " 3" -> 3, "abc" -> 0, "" -> 0.
double Val(const QString& text);
// Nearest whole number, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4).
int64_t CInt(double value);
// Largest whole number not above the value (Int(-1.5) == -2).
double Int(double value);
// 1-based position of `find` in `text`, searching from `start` (1-based); 0 when not found and
// when `start` lies outside the text (below 1 or past its end). An empty `find` is found at
// `start`. A start below 1 never searches from the first character instead: the old runtime
// refused such a call, and a scanner built on it never finds anything there.
qsizetype InStr(const QString& text, const QString& find, qsizetype start = 1);
// `length` characters from 1-based `start`, fewer at the end of the text, "" when `start` lies
// past the end. nullopt for a cut that cannot be made (start below 1, a negative length): the
// settings scanner fails on such a line.
std::optional<QString> Mid(const QString& text, qsizetype start, qsizetype length);
// Everything from 1-based `start` to the end; "" past the end; nullopt for a start below 1.
std::optional<QString> Mid(const QString& text, qsizetype start);
// Removes blanks (spaces only, not tabs or line ends) at both ends.
QString TrimBlanks(const QString& text);
// Upper case that keeps the text's length, so positions found in it hold in the original text.
// Characters outside the basic plane (a surrogate pair) are upper-cased as one character; a
// character whose capital would change the length (a pair for a single unit, "ß" -> "SS") stays.
QString UCase(const QString& text);
// Shortest decimal text of a number, as the old programs printed it: "92", "1.5", "-3".
QString NumberText(double value);

}  // namespace core
