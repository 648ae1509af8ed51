/*
 * Parses and prints numbers without the locale, and cuts and upper-cases texts by 1-based
 * positions; each function works only on its arguments, and no state is shared between calls.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace core {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsLeadingBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

}  // namespace

double Val(const QString& text) {
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && IsLeadingBlank(text[i])) ++i;

    // Collect the longest prefix of the form [sign] digits [. digits] [e [sign] digits] as plain
    // ASCII, so the parse never depends on the locale.
    std::string number;
    bool negative = false;
    // The sign is kept apart and applied at the end, so from_chars, which rejects a leading '+',
    // only ever sees digits.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool anyDigit = false;
    while (i < n && IsDigit(text[i])) { number += char(text[i].unicode()); ++i; anyDigit = true; }
    if (i < n && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (i < n && IsDigit(text[i])) { number += char(text[i].unicode()); ++i; anyDigit = true; }
    }
    // A sign or point with no digit, such as "-" or ".", gives 0, and so does a text starting with
    // "e", since the exponent is looked at only after digits.
    if (!anyDigit) return 0.0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        std::string exponent = "e";
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            exponent += char(text[j].unicode());
            ++j;
        }
        bool expDigit = false;
        while (j < n && IsDigit(text[j])) { exponent += char(text[j].unicode()); ++j; expDigit = true; }
        if (expDigit) number += exponent;  // "12e" is just 12
    }

    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large keeps its sign as infinity; too small is zero.
        const bool huge = number.find("e-") == std::string::npos;
        // A negative exponent tells underflow from overflow: "1e400" gives infinity, "1e-400"
        // gives 0, and the sign is put back below.
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

int64_t CInt(double value) {
    if (std::isnan(value)) return 0;
    // The literal rounds to 2^63 as a double, so these clamps catch every value the cast could not
    // hold; 1e19 gives the int64 maximum.
    constexpr double kMax = 9223372036854775807.0;
    if (value >= kMax) return std::numeric_limits<int64_t>::max();
    if (value <= -kMax) return std::numeric_limits<int64_t>::min();
    // The default rounding mode rounds an exact half to the even neighbour.
    return static_cast<int64_t>(std::nearbyint(value));
}

double Int(double value) { return std::floor(value); }

qsizetype InStr(const QString& text, const QString& find, qsizetype start) {
    // With "abcabc", "c" and start 4, the search begins at index 3, finds index 5 and returns 6. A
    // start one past the end is refused, so an empty find there gives 0.
    if (start < 1 || start > text.size()) return 0;
    const qsizetype at = text.indexOf(find, start - 1);
    return at < 0 ? 0 : at + 1;
}

std::optional<QString> Mid(const QString& text, qsizetype start, qsizetype length) {
    if (start < 1 || length < 0) return std::nullopt;
    // Any start past the end gives "" rather than nullopt. A length running past the end is cut by
    // mid, so Mid("abc", 2, 5) is "bc".
    if (start > text.size()) return QString();
    return text.mid(start - 1, length);
}

std::optional<QString> Mid(const QString& text, qsizetype start) {
    if (start < 1) return std::nullopt;
    if (start > text.size()) return QString();
    return text.mid(start - 1);
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

QString UCase(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A lone surrogate fails this test and goes to the single-unit path below, where toUpper
        // leaves it unchanged.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, out.at(i + 1)));
            // A pair whose capital lies in the basic plane keeps its two units, so the text's
            // length never changes.
            if (QChar::requiresSurrogates(upper)) {
                out[i] = QChar(QChar::highSurrogate(upper));
                out[i + 1] = QChar(QChar::lowSurrogate(upper));
            }
            ++i;
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(c.unicode()));
        if (!QChar::requiresSurrogates(upper)) out[i] = QChar(char16_t(upper));
    }
    return out;
}

QString NumberText(double value) {
    // -0.0 compares equal to 0.0, so negative zero prints as "0".
    if (value == 0.0 || std::isnan(value)) return QStringLiteral("0");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[400];
    const double magnitude = std::fabs(value);
    // Plain decimal for the numbers the programs show; exponent form only at the far ends.
    const auto format = (magnitude < 1e15 && magnitude >= 1e-9) ? std::chars_format::fixed
                                                                : std::chars_format::general;
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 gives "0.1", and 1e20 in general form gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    if (result.ec != std::errc()) return QString::number(value, 'g', 15);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace core
