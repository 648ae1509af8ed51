#include "output/playlists.h"

#include "core/files.h"

#include <QFile>

namespace output {

namespace {
const QString kEol = QStringLiteral("\r\n");

bool XmlAllows(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}
}  // namespace

QString XmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Code points, so a lone surrogate (which UTF-8 cannot hold) is dropped as well.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        } else if (text.at(i).isSurrogate()) {
            continue;
        }
        if (XmlAllows(c)) {
            switch (c) {
            case '&': out += QLatin1String("&amp;"); break;
            case '<': out += QLatin1String("&lt;"); break;
            case '>': out += QLatin1String("&gt;"); break;
            case '"': out += QLatin1String("&quot;"); break;
            default: out += text.mid(i, width);
            }
        }
        i += width - 1;
    }
    return out;
}

QByteArray M3UText(const QString& destFolder, const QStringList& files) {
    QString text;
    for (const QString& file : files)
        text += destFolder + core::GetFileNameFromPath(file) + kEol;
    return text.toUtf8();
}

QString ParamName(const QString& param, const QString& data) {
    return QStringLiteral("<Param Name = \"") + XmlEscape(param) + QStringLiteral("\" Value = \"") +
           XmlEscape(data) + QStringLiteral("\" />");
}

QByteArray ASXText(const QString& playlistTitle, const QList<AsxEntry>& entries) {
    QStringList lines{
        QStringLiteral("<Asx Version = \"3.0\" >"),
        QStringLiteral("<Title > ") + XmlEscape(playlistTitle) + QStringLiteral("</Title>"),
        QStringLiteral("<Param name = \"AllowShuffle\" value = \"yes\" />"),
        QStringLiteral("<Param name = \"encoding\" value = \"UTF-8\" />"),
    };
    for (const AsxEntry& e : entries) {
        lines << QStringLiteral("<Entry>")
              << QStringLiteral("<Title > ") + XmlEscape(e.title) + QStringLiteral("</Title>");
        if (!e.address.isEmpty()) {
            lines << ParamName("SourceURL", e.address)
                  << QStringLiteral("<Ref href = \"") + XmlEscape(e.address) + QStringLiteral("\" />");
        }
        if (!e.copyright.isEmpty()) lines << ParamName("Copyright", e.copyright);
        if (!e.author.isEmpty()) lines << ParamName("Author", e.author);
        if (!e.description.isEmpty()) lines << ParamName("Description", e.description);
        lines << QStringLiteral("</Entry>");
    }
    lines << QStringLiteral("</Asx>");
    return (lines.join(kEol) + kEol).toUtf8();
}

bool WriteTextFile(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = file.write(bytes) == bytes.size();
    return file.flush() && written;
}

}  // namespace output
