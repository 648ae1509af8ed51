// Text rules of the settings line scanner. Positions are 1-based, as the cutting rules are
// stated: a part of a line is cut with a start and a length, and a negative length means the line does
// not have the shape the rule expects.
#include "settings/settings_detail.h"

#include "core/numbers.h"

namespace settings::detail {

using core::InStr;
using core::Mid;
using core::TrimBlanks;
using core::UCase;

namespace {

const QString kVersion = QStringLiteral("Cobaltmere");

}  // namespace

QString HeaderLine(Flavour flavour) {
    const QString root = flavour == Flavour::CdProgram ? QStringLiteral("Asx") : QStringLiteral("XML");
    return QStringLiteral("<%1 Version=\"%2\">").arg(root, kVersion);
}

QString ClosingLine(Flavour flavour) {
    return flavour == Flavour::CdProgram ? QStringLiteral("</Asx>") : QStringLiteral("</XML>");
}

QString StripQuotes(const QString& text) {
    // Bounds first and one copy: values may be long.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    if (first < last && text[first] == QLatin1Char('"')) ++first;
    if (first < last && text[last - 1] == QLatin1Char('"')) --last;
    return text.mid(first, last - first);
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
    // Upper-casing keeps each character in its place: the start of the line is enough.
    qsizetype first = 0;
    while (first < line.size() && line[first] == QLatin1Char(' ')) ++first;
    return UCase(line.mid(first, 16)).startsWith(QLatin1String("<PARAM "));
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
        const qsizetype quote = InStr(line, QStringLiteral("\""), start + 1);
        name = Mid(line, start, quote - start);
    } else {
        const qsizetype open = InStr(line, QStringLiteral("<"));
        const qsizetype close = InStr(line, QStringLiteral(">"), open + 1);
        name = Mid(line, open + 1, close - open - 1);
    }
    if (!name) return flavour == Flavour::CdProgram ? std::optional<QString>(QString()) : std::nullopt;
    return StripQuotes(*name);
}

std::optional<QString> GetParamValue(const QString& line) {
    if (line.contains(QLatin1String("</")) && !IsKeyLine(line)) {
        const qsizetype close = InStr(line, QStringLiteral(">"));
        const qsizetype open = InStr(line, QStringLiteral("<"), close + 1);
        const std::optional<QString> value = Mid(line, close + 1, open - close - 1);
        if (!value) return std::nullopt;
        return StripQuotes(*value);
    }
    const QString trimmed = TrimBlanks(line);
    // Skip the word VALUE and the "=" behind it.
    const qsizetype word = InStr(UCase(trimmed), QStringLiteral("VALUE"));
    // The start is at least 6 (InStr gives 0 when the word is missing): this cut always succeeds.
    QString value = StripQuotes(*Mid(trimmed, word + 6));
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

namespace settings {

QString StoredValue(const QString& value) {
    // Through UTF-8 as the file holds it; the key's name must not hold the word the reader seeks.
    const QString line = QString::fromUtf8(detail::KeyLine(QStringLiteral("Key"), value, 5).toUtf8());
    return detail::GetParamValue(line).value_or(QString());
}

}  // namespace settings
