#include "output/playlists.h"

#include "core/files.h"
#include "core/work_journal.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Writes all of `bytes` to `fd`; 0 or the errno of the failed write.
int WriteAll(int fd, const QByteArray& bytes) {
    errno = 0;
    return core::WriteWhole(fd, bytes) ? 0 : (errno ? errno : EIO);
}

// Letters and digits for a name no one else uses.
QString RandomPart() {
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

}  // namespace

int WriteNewTextFile(const QString& fileName, const QByteArray& bytes, bool* made) {
    *made = false;
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    *made = true;
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

int ReplaceTextFile(const QString& fileName, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(fileName);
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? fileName.left(slash + 1) : QString();
    // The replaced file's permissions are those its owner gave it; anything else that stands
    // there (a link, a FIFO) gives none, and the copy keeps what a new file gets.
    struct stat standing {};
    const bool keepMode = ::lstat(target.constData(), &standing) == 0 && S_ISREG(standing.st_mode);

    // The copy is named in the job's journal before it stands at its name, so a run killed
    // before it is renamed leaves nothing of it after the next start. A short name of its own:
    // the playlist's name plus a suffix might not fit the file system's limit.
    core::WorkJournal journal;
    QString copy;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        copy = folder + QStringLiteral(".platterwise-copy-") + RandomPart();
        fd = journal.Create(copy, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    const QByteArray copyName = QFile::encodeName(copy);
    int error = WriteAll(fd, bytes);
    if (!error && keepMode && ::fchmod(fd, standing.st_mode & 0777) != 0) error = errno;
    // Whole on the disk before it takes the name of what it replaces.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(copyName.constData(), target.constData()) != 0) error = errno;
    if (error) ::unlink(copyName.constData());
    return error;
}

}  // namespace output
