// The settings file store: every call opens the file, scans it line by line from the top and
// closes it again. Writers stream the old file into file + ".tmp" and then put the copy in the
// file's place with one rename, so the file is at every moment either the old or the new one.
#include "settings/settings_store.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "core/numbers.h"
#include "settings/settings_detail.h"

namespace settings {
namespace {

using namespace detail;
using core::TrimBlanks;
using core::UCase;

Flavour g_flavour = Flavour::Main;
QString g_settingsFilePath;

// A failure in the middle of an operation (a file that cannot be opened, read or written, a line
// that cannot be cut). Each operation catches it at its top and gives its failure result.
struct RunFailure {};

QString Need(const std::optional<QString>& text) {
    if (!text) throw RunFailure{};
    return *text;
}

QString ResolveFile(const QString& fileName) {
    return fileName.isEmpty() ? g_settingsFilePath : fileName;
}

QString TempName(const QString& file) { return file + QStringLiteral(".tmp"); }

// The file being read. A line ends at CR LF or at a lone CR; a lone LF stays in the line.
class LineReader {
public:
    explicit LineReader(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly)) throw RunFailure{};
    }

    // True when no byte is left after the line read last.
    bool AtEnd() { return !Fill(); }

    // The next line without its end; reading past the end is a failure.
    QByteArray ReadLine() {
        if (AtEnd()) throw RunFailure{};
        QByteArray line;
        while (Fill()) {
            const qsizetype cr = buffer_.indexOf('\r', pos_);
            if (cr < 0) {
                line.append(buffer_.constData() + pos_, buffer_.size() - pos_);
                pos_ = buffer_.size();
                continue;
            }
            line.append(buffer_.constData() + pos_, cr - pos_);
            pos_ = cr + 1;
            if (Fill() && buffer_.at(pos_) == '\n') ++pos_;
            return line;
        }
        return line;
    }

    // Every line not yet read, for copying.
    template <typename Sink>
    void ForEachRemaining(Sink sink) {
        while (!AtEnd()) sink(ReadLine());
    }

private:
    // Makes sure an unread byte is in the buffer; false at the end of the file.
    bool Fill() {
        if (pos_ < buffer_.size()) return true;
        buffer_.resize(4096);
        const qint64 got = file_.read(buffer_.data(), buffer_.size());
        if (got < 0) throw RunFailure{};
        buffer_.resize(got);
        pos_ = 0;
        return got > 0;
    }

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
};

// The copy being written. Every line is ended by CR LF.
class LineWriter {
public:
    explicit LineWriter(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw RunFailure{};
    }

    void Write(const QByteArray& line) {
        if (file_.write(line) != line.size() || file_.write("\r\n", 2) != 2) throw RunFailure{};
    }
    void WriteText(const QString& line) { Write(line.toUtf8()); }

    // Flushes the copy to the disk and closes it; the copy is complete before it replaces the file.
    void Finish() {
        if (!file_.flush() || ::fsync(file_.handle()) != 0) throw RunFailure{};
        file_.close();
    }

private:
    QFile file_;
};

QString Decode(const QByteArray& raw) { return QString::fromUtf8(raw); }

void CopyRemainingLines(LineReader& in, LineWriter& out) {
    in.ForEachRemaining([&out](const QByteArray& line) { out.Write(line); });
}

// Puts the finished copy in the file's place in one step: rename(2) replaces the old file
// atomically, so a stop at any moment leaves either the old or the new content.
void ReplaceWithTempFile(LineWriter& out, const QString& file) {
    out.Finish();
    const QByteArray target = QFile::encodeName(file);
    if (::rename(QFile::encodeName(TempName(file)).constData(), target.constData()) != 0)
        throw RunFailure{};
    // Make the rename itself durable; a folder that cannot be synced does not undo the write.
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes a new file of two lines through the same temporary copy and rename as every write, so a
// stop while it is made leaves no file or the whole file, never an empty one.
bool CreateFile(const QString& file) {
    try {
        LineWriter out(TempName(file));
        out.WriteText(HeaderLine(g_flavour));
        out.WriteText(ClosingLine(g_flavour));
        ReplaceWithTempFile(out, file);
        return true;
    } catch (const RunFailure&) {
        QFile::remove(TempName(file));
        return false;
    }
}

// A settings file begins with the root element's open tag, of either program's flavour. A file
// that does not (empty, cut before its first line was written, binary) holds no setting.
bool LooksLikeSettingsFile(QFile& in) {
    const QByteArray start = in.read(64).trimmed();
    return start.startsWith("<XML") || start.startsWith("<Asx");
}

// A missing file is created; a file that is no settings file is put aside as "<name>.damaged"
// (its bytes are kept for whoever wants them) and made again, so reads give their defaults and
// writes work instead of failing for good. A file that exists but cannot be opened is left as it
// is, and the operation fails.
void EnsureFile(const QString& file) {
    {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly)) {
            if (LooksLikeSettingsFile(in)) return;
            in.close();
            const QString damaged = file + QStringLiteral(".damaged");
            QFile::remove(damaged);
            if (!QFile::rename(file, damaged)) throw RunFailure{};
        } else if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
            throw RunFailure{};
        }
    }
    if (!CreateFile(file)) throw RunFailure{};
}

std::int16_t Deeper(std::int16_t depth) {
    if (depth == INT16_MAX) throw RunFailure{};
    return std::int16_t(depth + 1);
}

QString ReadSettingOrFail(const QString& key, const QString& sectionPath, const QString& file,
                          const QString& defaultValue) {
    const QStringList components = SplitSectionPath(sectionPath);
    EnsureFile(file);
    LineReader in(file);
    in.ReadLine();  // the header

    // Each component is searched forward from the previous one, at any depth.
    for (const QString& component : components) {
        if (component.isEmpty()) continue;
        const QString wanted = UCase(component);
        for (;;) {
            const QString line = TrimBlanks(Decode(in.ReadLine()));
            if (in.AtEnd()) return defaultValue;
            if (IsOpenTag(line) && UCase(Need(OpenTagName(line))) == wanted) break;
        }
    }

    const QString last = UCase(components.last());
    const QString wantedKey = UCase(key);
    std::int16_t depth = 0;
    while (!in.AtEnd()) {
        const QString stored = Decode(in.ReadLine());
        const QString line = TrimBlanks(stored);
        if (line.isEmpty()) continue;
        const QString closeName = Need(CloseTagName(line));
        if (IsCloseTag(line) && UCase(closeName) == last) return defaultValue;
        if (IsCloseTag(line)) depth = NonNegative(std::int16_t(depth - 1));
        if (IsOpenTag(line)) depth = Deeper(depth);
        const QString name = Need(GetParamName(line, g_flavour));
        if (UCase(name) == wantedKey && depth == 0) return Need(GetParamValue(stored));
    }
    return defaultValue;
}

bool WriteSettingOrFail(const QString& value, const QString& key, const QString& sectionPath,
                        const QString& file) {
    const QStringList components = SplitSectionPath(sectionPath);
    const int n = int(components.size());
    EnsureFile(file);
    LineReader in(file);
    LineWriter out(TempName(file));
    out.Write(in.ReadLine());

    // Writes the missing sections from component `first` on, with the key inside, then `held`.
    const auto createSections = [&](int first, int keyBlanks, const QByteArray& held) {
        for (int k = first; k < n; ++k)
            out.WriteText(QString(5 * k, QLatin1Char(' ')) + QLatin1Char('<') + components.at(k) +
                          QLatin1Char('>'));
        out.WriteText(KeyLine(key, value, keyBlanks));
        for (int k = n - 1; k >= first; --k)
            out.WriteText(QString(5 * k, QLatin1Char(' ')) + QStringLiteral("</") + components.at(k) +
                          QLatin1Char('>'));
        out.Write(held);
        CopyRemainingLines(in, out);
        ReplaceWithTempFile(out, file);
    };

    for (int i = 0; i < n; ++i) {
        if (components.at(i).isEmpty()) continue;
        const QString wanted = UCase(components.at(i));
        const QString parent = UCase(components.at(i > 0 ? i - 1 : 0));
        for (;;) {
            const QByteArray raw = in.ReadLine();
            if (in.AtEnd()) {
                createSections(i, 5 * (n - i), raw);
                return true;
            }
            const QString line = TrimBlanks(Decode(raw));
            const bool open = IsOpenTag(line);
            const QString openName = open ? Need(OpenTagName(line)) : QString();
            if (line.startsWith(QLatin1String("</")) && UCase(Need(CloseTagName(line))) == parent) {
                createSections(i, 5 * (n - 1), raw);
                return true;
            }
            out.Write(raw);
            if (open && UCase(openName) == wanted) break;
        }
    }

    const QString wantedKey = UCase(key);
    for (;;) {
        if (in.AtEnd()) {
            ReplaceWithTempFile(out, file);
            return false;
        }
        const QByteArray raw = in.ReadLine();
        const QString line = TrimBlanks(Decode(raw));
        if (line.startsWith(QLatin1String("</")) || IsOpenTag(line)) {
            out.WriteText(KeyLine(key, value, 5 * (n - 1)));
            out.Write(raw);
            CopyRemainingLines(in, out);
            ReplaceWithTempFile(out, file);
            return true;
        }
        if (UCase(Need(GetParamName(line, g_flavour))) == wantedKey) {
            out.WriteText(KeyLine(key, value, 5 * n));
            CopyRemainingLines(in, out);
            ReplaceWithTempFile(out, file);
            return true;
        }
        out.Write(raw);
    }
}

bool DeleteSectionOrFail(const QString& sectionPath, const QString& file) {
    const QStringList components = SplitSectionPath(sectionPath);
    const int n = int(components.size());
    EnsureFile(file);
    LineReader in(file);
    LineWriter out(TempName(file));
    out.Write(in.ReadLine());

    for (int i = 0; i < n; ++i) {
        if (components.at(i).isEmpty()) continue;
        const QString wanted = UCase(components.at(i));
        for (;;) {
            const QByteArray raw = in.ReadLine();
            if (in.AtEnd()) {
                out.Write(raw);
                ReplaceWithTempFile(out, file);
                return false;
            }
            const QString line = TrimBlanks(Decode(raw));
            const bool found = IsOpenTag(line) && UCase(Need(OpenTagName(line))) == wanted;
            if (!(found && i == n - 1)) out.Write(raw);
            if (found) break;
        }
    }

    // Drop everything up to and including the first close tag of the section's name. A file that
    // ends before it fails here, and the file keeps its content.
    const QString last = UCase(components.last());
    for (;;) {
        const QString line = TrimBlanks(Decode(in.ReadLine()));
        if (IsCloseTag(line) && UCase(Need(CloseTagName(line))) == last) break;
    }
    CopyRemainingLines(in, out);
    ReplaceWithTempFile(out, file);
    return true;
}

void ListSectionsOrFail(QStringList& list, const QString& file) {
    LineReader in(file);
    in.ReadLine();  // the header
    constexpr int kLevels = 10;
    std::array<QString, kLevels + 1> names;  // levels 1 to 10
    std::int16_t level = 1;
    while (!in.AtEnd()) {
        const QString line = TrimBlanks(Decode(in.ReadLine()));
        if (IsOpenTag(line)) {
            if (level < 1 || level > kLevels) return;
            names[level] = line.mid(1, line.size() - 2);
            QStringList path;
            for (int k = 1; k <= level; ++k) path.append(names[k]);
            list.append(path.join(QLatin1Char('\\')));
            level = Deeper(level);
        } else if (IsCloseTag(line)) {
            level = NonNegative(std::int16_t(level - 1));
        }
    }
}

}  // namespace

void SetFlavour(Flavour flavour) { g_flavour = flavour; }
Flavour CurrentFlavour() { return g_flavour; }
void SetSettingsFilePath(const QString& path) { g_settingsFilePath = path; }
QString SettingsFilePath() { return g_settingsFilePath; }

QString ReadSetting(const QString& key, const QString& sectionPath, const QString& fileName,
                    const QString& defaultValue) {
    try {
        return ReadSettingOrFail(key, sectionPath, ResolveFile(fileName), defaultValue);
    } catch (const RunFailure&) {
        return QString();
    }
}

bool WriteSetting(const QString& value, const QString& key, const QString& sectionPath,
                  const QString& fileName) {
    try {
        return WriteSettingOrFail(value, key, sectionPath, ResolveFile(fileName));
    } catch (const RunFailure&) {
        return false;
    }
}

bool DeleteSection(const QString& sectionPath, const QString& fileName) {
    try {
        return DeleteSectionOrFail(sectionPath, ResolveFile(fileName));
    } catch (const RunFailure&) {
        return false;
    }
}

void ListSections(QStringList& list, const QString& fileName) {
    try {
        ListSectionsOrFail(list, ResolveFile(fileName));
    } catch (const RunFailure&) {
        // The listing ends; the items added so far stay.
    }
}

bool CreateSettingsFile(const QString& fileName) { return CreateFile(ResolveFile(fileName)); }

bool IsSettingsFile(const QString& fileName) {
    QFile in(ResolveFile(fileName));
    return in.open(QIODevice::ReadOnly) && LooksLikeSettingsFile(in);
}

}  // namespace settings
