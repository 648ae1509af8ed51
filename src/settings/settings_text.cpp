// Text rules of the settings line scanner. Positions are 1-based, as the cutting rules are
// stated: a part of a line is cut with a start and a length, and a negative length means the line does
// not have the shape the rule expects.
#include "settings/settings_detail.h"

namespace settings::detail {
namespace {

const QString kVersion = QStringLiteral("Cobaltmere");

// 1-based position of `what` in `text` at or after `start`; 0 when not found or when `start`
// lies past the end.
qsizetype InStr(qsizetype start, const QString& text, const QString& what) {
    if (start < 1 || start > text.size()) return 0;
    const qsizetype at = text.indexOf(what, start - 1);
    return at < 0 ? 0 : at + 1;
}

qsizetype InStr(const QString& text, const QString& what) { return InStr(1, text, what); }

// `length` characters from 1-based `start`; nullopt for a negative length.
std::optional<QString> Mid(const QString& text, qsizetype start, qsizetype length) {
    if (start < 1 || length < 0) return std::nullopt;
    if (start > text.size()) return QString();
    return text.mid(start - 1, length);
}

QString MidToEnd(const QString& text, qsizetype start) {
    if (start > text.size()) return QString();
    return text.mid(start - 1);
}

}  // namespace

QString HeaderLine(Flavour flavour) {
    const QString root = flavour == Flavour::CdProgram ? QStringLiteral("Asx") : QStringLiteral("XML");
    return QStringLiteral("<%1 Version=\"%2\">").arg(root, kVersion);
}

QString ClosingLine(Flavour flavour) {
    return flavour == Flavour::CdProgram ? QStringLiteral("</Asx>") : QStringLiteral("</XML>");
}

QString TrimText(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

QString UpperText(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, out.at(i + 1)));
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

QString StripQuotes(const QString& text) {
    QString out = TrimText(text);
    if (out.startsWith(QLatin1Char('"'))) out.remove(0, 1);
    if (out.endsWith(QLatin1Char('"'))) out.chop(1);
    return out;
}

bool IsOpenTag(const QString& line) {
    return line.contains(QLatin1Char('<')) && line.contains(QLatin1Char('>')) &&
           !line.contains(QLatin1Char('/'));
}

namespace {
// A line written as a key line ("<Param Name=... Value=... />"). What its value holds never
// makes it a close tag or an element: a hand-edited value with "</" would otherwise end its
// section early and hide every section after it, and lose its own name and value.
bool IsKeyLine(const QString& line) {
    return UpperText(TrimText(line)).startsWith(QLatin1String("<PARAM "));
}
}  // namespace

bool IsCloseTag(const QString& line) {
    if (IsKeyLine(line)) return false;
    return line.contains(QLatin1Char('<')) && line.contains(QLatin1Char('>')) &&
           line.contains(QLatin1String("</"));
}

std::optional<QString> OpenTagName(const QString& trimmed) {
    return Mid(trimmed, 2, InStr(trimmed, QStringLiteral(">")) - 2);
}

std::optional<QString> CloseTagName(const QString& trimmed) {
    return Mid(trimmed, 3, InStr(trimmed, QStringLiteral(">")) - 3);
}

std::optional<QString> GetParamName(const QString& line, Flavour flavour) {
    if (line.isEmpty() || !line.contains(QLatin1String("/>"))) return QString();
    std::optional<QString> name;
    if (!line.contains(QLatin1String("</")) || IsKeyLine(line)) {
        // <Param Name="KEY" ...: the key starts two characters after the "=" (past the quote)
        // and ends before the next quote.
        const qsizetype start = InStr(line, QStringLiteral("=")) + 2;
        const qsizetype quote = InStr(start + 1, line, QStringLiteral("\""));
        name = Mid(line, start, quote - start);
    } else {
        const qsizetype open = InStr(line, QStringLiteral("<"));
        const qsizetype close = InStr(open + 1, line, QStringLiteral(">"));
        name = Mid(line, open + 1, close - open - 1);
    }
    if (!name) return flavour == Flavour::CdProgram ? std::optional<QString>(QString()) : std::nullopt;
    return StripQuotes(*name);
}

std::optional<QString> GetParamValue(const QString& line) {
    if (line.contains(QLatin1String("</")) && !IsKeyLine(line)) {
        const qsizetype close = InStr(line, QStringLiteral(">"));
        const qsizetype open = InStr(close + 1, line, QStringLiteral("<"));
        const std::optional<QString> value = Mid(line, close + 1, open - close - 1);
        if (!value) return std::nullopt;
        return StripQuotes(*value);
    }
    const QString trimmed = TrimText(line);
    // Skip the word VALUE and the "=" behind it.
    const qsizetype word = InStr(UpperText(trimmed), QStringLiteral("VALUE"));
    QString value = StripQuotes(MidToEnd(trimmed, word + 6));
    if (value.startsWith(QLatin1Char('='))) value = StripQuotes(value.mid(1));
    const qsizetype lastQuote = value.lastIndexOf(QLatin1Char('"'));
    return StripQuotes(value.left(lastQuote + 1));
}

QStringList SplitSectionPath(const QString& path) {
    QString inner = path;
    if (inner.startsWith(QLatin1Char('\\'))) inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char('\\'))) inner.chop(1);
    if (!inner.contains(QLatin1Char('\\'))) return {inner};
    const QStringList parts = inner.split(QLatin1Char('\\'));
    QStringList components{parts.first()};
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (!parts.at(i).isEmpty()) components.append(parts.at(i));
    return components;
}

std::int16_t NonNegative(std::int16_t value) { return value < 0 ? std::int16_t(0) : value; }

QString SafeValue(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1String("</"), QLatin1String("< /"));
    return out;
}

QString KeyLine(const QString& key, const QString& value, int blanks) {
    return QString(blanks, QLatin1Char(' ')) + QStringLiteral("<Param Name=\"") + key +
           QStringLiteral("\" Value=\"") + SafeValue(value) + QStringLiteral("\" />");
}

}  // namespace settings::detail
