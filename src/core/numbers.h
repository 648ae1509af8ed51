#pragma once
// Number and text helpers with the program's own rules: locale-free leading-number parsing,
// rounding half to even, 1-based positions in texts, blanks-only trimming.
#include <QString>
#include <cstdint>

namespace core {

// The number at the start of the text (after leading blanks): digits with an optional sign,
// fraction and exponent; 0 when there is none. "12a" -> 12, " 3" -> 3, "abc" -> 0, "" -> 0.
double Val(const QString& text);
// Nearest whole number, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4).
int64_t CInt(double value);
// Largest whole number not above the value (Int(-1.5) == -2).
double Int(double value);
// 1-based position of `find` in `text` from `start` (1-based); 0 when not found.
int InStr(const QString& text, const QString& find, int start = 1);
// 1-based substring; length < 0 means to the end.
QString Mid(const QString& text, int start, int length = -1);
// Removes blanks (spaces only, not tabs or line ends) at both ends.
QString TrimBlanks(const QString& text);
// Upper case that keeps the text's length (character by character).
QString UCase(const QString& text);
// Shortest decimal text of a number, as the old programs printed it: "92", "1.5", "-3".
QString NumberText(double value);

}  // namespace core
