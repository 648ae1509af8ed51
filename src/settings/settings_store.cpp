// The settings file store. Readers work on the file's parsed form, which the store keeps per file
// and parses again only when the file changed on disk (another inode, another size, another
// modification or status-change time). Writers stream the file as it is on disk into a copy beside
// it (file + ".tmp", or another copy name when someone's file stands there) and then put the copy
// in the file's place with one rename, so the file is at every moment either the old or the new
// one; the parsed form of what they wrote becomes the kept one.
//
// A read never changes a file that exists. Putting a damaged file aside and making it again is
// done by the writers (and by RepairSettingsFile), which only ever write the programs' own files.
#include "settings/settings_store.h"

#include <QFile>
#include <QFileInfo>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "core/numbers.h"
#include "settings/settings_detail.h"

namespace settings {
namespace {

using namespace detail;
using core::UCase;

Flavour g_flavour = Flavour::Main;
QString g_settingsFilePath;
int g_opens = 0;

// A failure in the middle of an operation (a file that cannot be opened, read or written, a line
// that cannot be cut). Each operation catches it at its top and gives its failure result.
struct RunFailure {};

// A line longer than any line of a settings file; `start` holds its first bytes.
struct LineTooLong : RunFailure {
    QByteArray start;
};

// What no file of the programs holds. The longest value they write is a text typed into a box
// that takes Qt's own limit of 32,767 UTF-16 units, at most 98,301 bytes of UTF-8, or a path of at
// most 4,096 bytes; a line is bounded well above that. The most bytes keep the parsed form and
// the values a reader takes from it well within the memory a program may use; a burn list of 198
// tracks named with 90,000 characters each is 18 MB. The most lines bound the time of a scan.
constexpr qsizetype kLongestLine = 256 * 1024;
constexpr qint64 kMostBytes = qint64(32) << 20;
constexpr qint64 kMostLines = qint64(1) << 18;

QString Need(const std::optional<QString>& text) {
    if (!text) throw RunFailure{};
    return *text;
}

QString ResolveFile(const QString& fileName) {
    return fileName.isEmpty() ? g_settingsFilePath : fileName;
}

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Indentation: blanks, and tabs that an editor put in their place, read alike.
bool IsIndent(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool IsIndent(char c) { return c == ' ' || c == '\t'; }

// The line without the indentation at both of its ends.
QString TrimLine(const QString& line) {
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && IsIndent(line.at(first))) ++first;
    while (last > first && IsIndent(line.at(last - 1))) --last;
    return line.mid(first, last - first);
}

// A character of a name as XML allows it: a letter with its marks, a digit, "_", "-", "." or one
// of the dots and ties that join words.
bool IsNameCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_' || c == U'-' || c == U'.' ||
           c == U'\u00B7' || c == U'\u203F' || c == U'\u2040';
}

// The character at `at` (a pair of surrogates as the one character it stands for); `at` moves
// past it.
char32_t TakeCharacter(QStringView text, qsizetype& at) {
    const QChar first = text[at++];
    if (first.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[at++]);
    return first.unicode();
}

// Whether the trimmed line begins with a tag that opens a section: "<", a section's name, any
// attributes (name="value" or name='value', blanks around the "=") and ">"; what follows the ">"
// is no part of the tag. A section's name is one XML allows, or one of the programs' own with
// blanks in it ("Track Detection"), holding a character other than "-" and "."; a ":" belongs to
// an attribute's name only. So a note typed in angle brackets ("<note: mixer changed by hand>",
// "<see the manual!>", "<>") opens none, nor does the first piece of a value broken right after a
// ">", whose quote its line never closes.
bool OpensSection(QStringView line) {
    if (!line.startsWith(u'<')) return false;
    const qsizetype size = line.size();
    qsizetype at = 1;
    const auto skipBlanks = [&] {
        while (at < size && IsIndent(line[at])) ++at;
    };
    // A word of name characters and ":"; whether it holds a ":", and a character other than "-"
    // and ".".
    struct Word {
        bool colon = false;
        bool named = false;
    };
    const auto readWord = [&](Word& word) {
        const qsizetype start = at;
        while (at < size) {
            const qsizetype here = at;
            const char32_t c = TakeCharacter(line, at);
            if (!IsNameCharacter(c) && c != U':') {
                at = here;
                break;
            }
            word.colon = word.colon || c == U':';
            word.named = word.named || (c != U'-' && c != U'.');
        }
        return at > start;
    };
    // "=" and a value in quotes, with blanks around the "=".
    const auto readValue = [&] {
        skipBlanks();
        if (at >= size || line[at] != u'=') return false;
        ++at;
        skipBlanks();
        if (at >= size || (line[at] != u'"' && line[at] != u'\'')) return false;
        const qsizetype close = line.indexOf(line[at], at + 1);
        if (close < 0) return false;
        at = close + 1;
        return true;
    };

    // The words of the name, and after them, when an "=" follows, the first attribute's name:
    // only the "=" tells the last word apart.
    Word name, last;
    int words = 0;
    for (;;) {
        skipBlanks();
        Word word;
        if (!readWord(word)) break;
        if (words++ > 0) {
            name.colon = name.colon || last.colon;
            name.named = name.named || last.named;
        }
        last = word;
    }
    if (at >= size) return false;
    if (line[at] == u'>') return words > 0 && !name.colon && !last.colon && (name.named || last.named);
    if (words < 2 || name.colon || !name.named || !readValue()) return false;
    for (;;) {
        skipBlanks();
        if (at >= size) return false;
        if (line[at] == u'>') return true;
        Word attribute;
        if (!readWord(attribute) || !readValue()) return false;
    }
}

// A line that a hand or another tool put in the file and that is no section, no close tag and no
// key: readers pass over it and writers copy it as it stands. So are a comment or a declaration
// ("<!", "<?"), and a line that is no tag at all, such as a note typed by hand or the pieces of a
// value broken by a line break: every line the programs write begins with "<" and ends with ">".
// Blank lines are passed over alike. A key line stays one whatever follows its "/>", and a
// section's open or close tag whatever follows its ">" (a note typed after it, a NUL byte), as
// they always read; only the last line of a file cut short (`terminated` false) must end in ">"
// to count. A line in the shape of an open tag opens a section only when it begins with a tag that
// opens one (OpensSection): a note in angle brackets, or the first piece of a value broken right
// after a ">", opens none.
bool IsPassedOver(const QString& line, bool terminated) {
    const QString bare = line.trimmed();
    if (bare.startsWith(QLatin1String("<!")) || bare.startsWith(QLatin1String("<?"))) return true;
    if (!bare.startsWith(QLatin1Char('<'))) return true;
    if (!terminated && !bare.endsWith(QLatin1Char('>'))) return true;
    const qsizetype end = bare.indexOf(QLatin1Char('>'));
    if (bare.contains(QLatin1Char('/'))) {
        // A key line or a close tag, whatever follows its end; any other line with a "/" that ends
        // as a tag is neither, as it always was.
        return !bare.contains(QLatin1String("/>")) && !(bare.startsWith(QLatin1String("</")) && end > 0) &&
               !bare.endsWith(QLatin1Char('>'));
    }
    return !OpensSection(bare);
}

// The first line of a settings file that holds anything opens either program's root element; a
// byte-order mark in front of it is no part of the line.
bool IsHeader(QByteArray first) {
    if (first.startsWith(kByteOrderMark)) first.remove(0, kByteOrderMark.size());
    first = first.trimmed();
    return first.startsWith("<XML") || first.startsWith("<Asx");
}

// A line before the header that every operation passes over (and the writers copy): a blank line
// or a declaration such as <?xml version="1.0"?>, which an editor may put in front of the root
// element. A byte-order mark at the very start of the file belongs to no line.
bool IsBeforeHeader(QByteArray line, bool firstOfFile) {
    if (firstOfFile && line.startsWith(kByteOrderMark)) line.remove(0, kByteOrderMark.size());
    line = line.trimmed();
    return line.isEmpty() || (line.startsWith("<?") && line.endsWith("?>"));
}

// Whether the first bytes of a file show that it opens no root element, before its first line is
// read: that line may run on for the whole file when it holds no line break (a silent recording).
// False when the bytes cannot tell.
bool StartsWithNoHeader(const QByteArray& head) {
    qsizetype i = head.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    for (;;) {
        while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
        if (!head.mid(i, 2).startsWith("<?") || head.size() - i < 2) break;
        const qsizetype end = head.indexOf("?>", i + 2);
        if (end < 0) return false;
        i = end + 2;
    }
    if (head.size() - i < 4) return false;
    const QByteArray start = head.mid(i, 4);
    return start != "<XML" && start != "<Asx";
}

// ---------------------------------------------------------------- reading lines

// Opens a regular file for reading. Anything else is a failure, found without waiting: a FIFO
// opened for reading would wait for a writer for good.
int OpenRegularFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw RunFailure{};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        throw RunFailure{};
    }
    return fd;
}

// The file being read, in large blocks. A line ends at CR LF, at a lone CR or at a lone LF.
class LineReader {
public:
    explicit LineReader(const QString& path) {
        ++g_opens;
        const int fd = OpenRegularFile(path);
        if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw RunFailure{};
        }
    }
    // The lines of bytes already read (a file's kept content).
    explicit LineReader(const QByteArray& bytes) : buffer_(bytes), inMemory_(true) {}

    int Handle() const { return file_.handle(); }
    // Up to `size` bytes from the start of the file, which are read again by ReadLine.
    QByteArray Peek(qint64 size) { return file_.peek(size); }

    // True when no byte is left after the line read last.
    bool AtEnd() { return !Fill(); }

    // The next line without its end; reading past the end is a failure, and so is a line longer
    // than any line of a settings file, found before more of it is read.
    QByteArray ReadLine() {
        if (AtEnd()) throw RunFailure{};
        QByteArray line;
        terminated_ = false;
        endSize_ = 0;
        while (Fill()) {
            const char* begin = buffer_.constData() + pos_;
            const char* end = buffer_.constData() + buffer_.size();
            const char* stop = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
            line.append(begin, stop - begin);
            pos_ += stop - begin;
            if (line.size() > kLongestLine) {
                LineTooLong tooLong;
                tooLong.start = line.left(64);
                throw tooLong;
            }
            if (stop == end) continue;
            terminated_ = true;
            endSize_ = 1;
            const char first = *stop;
            ++pos_;
            if (first == '\r' && Fill() && buffer_.at(pos_) == '\n') {
                ++pos_;
                endSize_ = 2;
            }
            return line;
        }
        return line;
    }

    // Whether the line read last was ended by a line break (a cut file's last line is not).
    bool Terminated() const { return terminated_; }
    // The bytes of the line break that ended it: 2 for CR LF, 1 for a lone CR or LF, 0 for none.
    int EndSize() const { return endSize_; }

private:
    // Makes sure an unread byte is in the buffer; false at the end of the file.
    bool Fill() {
        if (pos_ < buffer_.size()) return true;
        if (inMemory_) return false;
        buffer_.resize(1 << 16);
        const qint64 got = file_.read(buffer_.data(), buffer_.size());
        if (got < 0) throw RunFailure{};
        buffer_.resize(got);
        pos_ = 0;
        return got > 0;
    }

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool terminated_ = false;
    int endSize_ = 0;
    bool inMemory_ = false;
};

QString Decode(const QByteArray& raw) { return QString::fromUtf8(raw); }

// ---------------------------------------------------------------- the parsed form

// One line as the readers see it, kept small: a file may hold many lines. Lines passed over are
// not kept: no reader acts on them. Names are kept as hashes of their upper-cased text and told
// apart, where a hash matches, by the line's text.
struct Line {
    quint32 at = 0;          // the line's text, its indentation trimmed at both ends, in Parsed::text (UTF-8)
    quint32 size = 0;
    quint32 lead = 0;        // blanks in front of the text
    quint32 nameHash = 0;    // an open tag's name, or the name of a line that starts "</"
    quint32 paramHash = 0;   // the key name (GetParamName), "" for a line that is no key line
    bool open : 1 = false;       // IsOpenTag
    bool close : 1 = false;      // IsCloseTag
    bool slash : 1 = false;      // begins with "</"
    bool nameCut : 1 = true;     // the open tag's name (or the close tag's) could be cut
    bool closeCut : 1 = true;    // CloseTagName of the line could be cut
    bool paramCut : 1 = true;    // GetParamName could cut the line (main program's copy)
    bool exactKey : 1 = false;   // the line's bytes are the text's UTF-8 with `lead` blanks and nothing after
};

// The kept texts of a file that is not too large fit the offsets of Line.
static_assert(kMostBytes < (qint64(1) << 32));

quint32 HashOf(const QString& upper) { return quint32(qHash(upper, 0)); }

// A name or key looked for: upper-cased, with its hash.
struct Wanted {
    explicit Wanted(const QString& text) : upper(UCase(text)), hash(HashOf(upper)) {}
    QString upper;
    quint32 hash;
};

struct Parsed {
    // lines[0] is the header, whatever it holds. In blocks: growing it never holds two copies.
    std::deque<Line> lines;
    QByteArray text;          // the kept lines' texts, one after the other
    bool settingsFile = false;  // the first line that holds anything opens a root element
    bool closed = false;        // the last line that holds anything is a root element's close tag
    bool tooLarge = false;      // holds more than any settings file: taken as no settings file
    qint64 bytes = 0;
    // The file's bytes when it is small (settings and profile files are): a writer copies from
    // them instead of reading the file again.
    std::optional<QByteArray> raw;
    bool Whole() const { return settingsFile && closed; }

    QString Text(const Line& line) const {
        return QString::fromUtf8(text.constData() + line.at, qsizetype(line.size));
    }
    // The line's name (an open tag's, or that of a line that starts "</") is the one wanted.
    bool NameIs(const Line& line, const Wanted& wanted) const {
        if (line.nameHash != wanted.hash || !line.nameCut) return false;
        const QString own = Text(line);
        const std::optional<QString> name = line.open ? OpenTagName(own) : CloseTagName(own);
        return name && UCase(*name) == wanted.upper;
    }
    // The line's text when its key name is the one wanted.
    std::optional<QString> TextIfParam(const Line& line, const Wanted& wanted) const {
        if (line.paramHash != wanted.hash || !line.paramCut) return std::nullopt;
        QString own = Text(line);
        const std::optional<QString> name = GetParamName(own, Flavour::Main);
        if (!name || UCase(*name) != wanted.upper) return std::nullopt;
        return own;
    }
    bool ParamIs(const Line& line, const Wanted& wanted) const { return TextIfParam(line, wanted).has_value(); }
};

// Files up to this size keep their bytes beside their parsed form.
constexpr qint64 kKeptBytes = 1 << 20;

class ParsedBuilder {
public:
    // A line of the file and the bytes of the line break that ended it (0 for the last line of a
    // file without one): the file's bytes are counted as they stand.
    void Add(const QByteArray& raw, int lineEnd) {
        const bool terminated = lineEnd > 0;
        parsed_->bytes += raw.size() + lineEnd;
        if (++lineCount_ > kMostLines || parsed_->bytes > kMostBytes || raw.size() > kLongestLine) {
            SetTooLarge();
            return;
        }
        if (first_) {
            const bool firstOfFile = !begun_;
            begun_ = true;
            if (IsBeforeHeader(raw, firstOfFile)) return;
            first_ = false;
            parsed_->settingsFile = IsHeader(raw) && (terminated || raw.trimmed().endsWith('>'));
            parsed_->lines.push_back(Line{});
            return;
        }
        const QString decoded = Decode(raw);
        // Also the last line of a file cut short: whole lines end in ">".
        if (IsPassedOver(decoded, terminated)) return;
        qsizetype lead = 0;
        while (lead < decoded.size() && decoded.at(lead) == QLatin1Char(' ')) ++lead;
        const QString text = TrimLine(decoded);
        Line line;
        qsizetype byteLead = 0, byteEnd = raw.size();
        while (byteLead < byteEnd && IsIndent(raw.at(byteLead))) ++byteLead;
        while (byteEnd > byteLead && IsIndent(raw.at(byteEnd - 1))) --byteEnd;
        line.at = quint32(parsed_->text.size());
        line.size = quint32(byteEnd - byteLead);
        parsed_->text.append(raw.constData() + byteLead, byteEnd - byteLead);
        line.lead = quint32(lead);
        line.open = IsOpenTag(text);
        line.close = IsCloseTag(text);
        line.slash = text.startsWith(QLatin1String("</"));
        // Whether CloseTagName could cut the line, without cutting it: a key line is long.
        line.closeCut = text.indexOf(QLatin1Char('>')) >= 2;
        QString name;
        if (line.open) {
            const std::optional<QString> openName = OpenTagName(text);
            line.nameCut = openName.has_value();
            if (openName) name = UCase(*openName);
        } else if (line.close || line.slash) {
            line.nameCut = line.closeCut;
            if (line.closeCut) name = UCase(Need(CloseTagName(text)));
        }
        line.nameHash = HashOf(name);
        const std::optional<QString> param = GetParamName(text, Flavour::Main);
        line.paramCut = param.has_value();
        if (param) {
            line.paramHash = HashOf(UCase(*param));
            // Bytes that are valid UTF-8 are what their text gives back: no need to encode it again.
            if (!param->isEmpty())
                line.exactKey = text.size() + lead == decoded.size() && QByteArrayView(raw).isValidUtf8();
        }
        parsed_->closed = line.close && line.closeCut &&
                          (name == QLatin1String("XML") || name == QLatin1String("ASX"));
        parsed_->lines.push_back(line);
    }

    // A line too long to read whole, of which `start` holds the first bytes: a file that holds
    // more than a settings file, or, in place of its header, one that is no settings file.
    void AddTooLong(const QByteArray& start) {
        if (first_ && !IsHeader(start)) {
            first_ = false;
            begun_ = true;
            return;
        }
        SetTooLarge();
    }
    // The file holds more than any settings file of the programs (the most lines, the most
    // bytes, a line longer than any): it is taken as no settings file, and nothing of it is kept.
    void SetTooLarge() {
        parsed_->tooLarge = true;
        parsed_->settingsFile = false;
        parsed_->closed = false;
        parsed_->lines = {};
        parsed_->text = {};
    }
    bool TooLarge() const { return parsed_->tooLarge; }

    // Whether a later line may still count: the file is no settings file once the line in the
    // header's place opens no root element, and nothing after it is ever looked at.
    bool Going() const { return !parsed_->tooLarge && (first_ || parsed_->settingsFile); }

    void Reserve(qint64 bytes) { parsed_->text.reserve(qsizetype(std::min(bytes, kMostBytes))); }
    void SetRaw(QByteArray raw) { parsed_->raw = std::move(raw); }
    std::shared_ptr<const Parsed> Take() {
        parsed_->text.squeeze();
        parsed_->lines.shrink_to_fit();
        if (parsed_->lines.empty()) parsed_->lines.emplace_back();  // no header: no settings file
        return std::move(parsed_);
    }

private:
    std::shared_ptr<Parsed> parsed_ = std::make_shared<Parsed>();
    qint64 lineCount_ = 0;
    bool begun_ = false;  // a line was added
    bool first_ = true;   // the header is still to come
};

// ---------------------------------------------------------------- the kept parsed forms

// What identifies one state of a file on disk.
// Every change of a file sets its status-change time from the clock, and nothing can set that time
// back: a change made once the clock has left the tick of that time always shows in it, also
// where the modification time was set to lie ahead of the clock or set back after a change.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtime = 0;  // nanoseconds
    qint64 ctime = 0;  // the status-change time, nanoseconds
    bool operator==(const Stamp&) const = default;
};

qint64 Nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

Stamp StampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

// The coarse clock that stamps file times. A file whose time is not before it may still change
// within the same tick without a new time; so may one on a file system that keeps whole seconds.
qint64 CoarseNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Nanoseconds(now);
}

// Whether the file system of `folder` gives a change made after a stat a time of its own, even
// within one tick of the clock (fine-grained times on demand): then a stamp taken by a stat
// always tells a later change. Tried once per folder on an unnamed file: two writes with a stat
// between them, within one tick.
bool g_probeFineTimes = true;

bool FineTimes(const QString& folder) {
    if (!g_probeFineTimes) return false;
    static std::map<QString, bool> known;
    const auto found = known.find(folder);
    if (found != known.end()) return found->second;
    bool fine = false;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qint64 before = CoarseNow();
            struct stat first {}, second {};
            if (::write(fd, "x", 1) != 1 || ::fstat(fd, &first) != 0 || ::write(fd, "x", 1) != 1 ||
                ::fstat(fd, &second) != 0)
                break;
            if (CoarseNow() != before) continue;  // a tick passed: try again
            fine = Nanoseconds(first.st_mtim) != Nanoseconds(second.st_mtim);
            break;
        }
        ::close(fd);
    }
    known[folder] = fine;
    return fine;
}

// Judged on the status-change time: a modification time ahead of the clock (a file copied with its
// times from a machine whose clock runs ahead) would keep the stamp in doubt, and the file parsed
// again on every read, until the clock got there.
bool MayChangeUnseen(const QString& file, const Stamp& stamp, qint64 coarseBefore) {
    return !FineTimes(QFileInfo(file).absolutePath()) && detail::MayChangeUnseen(stamp.ctime, coarseBefore);
}

struct Kept {
    Stamp stamp;
    bool racy = true;  // may have changed without a new stamp: read again before use
    std::shared_ptr<const Parsed> parsed;
    quint64 used = 0;
};

std::map<QString, Kept>& KeptFiles() {
    static std::map<QString, Kept> kept;
    return kept;
}
quint64 g_useCounter = 0;
constexpr size_t kKeptFiles = 8;

void Keep(const QString& file, const Stamp& stamp, bool racy, std::shared_ptr<const Parsed> parsed) {
    auto& kept = KeptFiles();
    if (kept.size() >= kKeptFiles && kept.find(file) == kept.end()) {
        auto oldest = std::min_element(kept.begin(), kept.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        kept.erase(oldest);
    }
    kept[file] = Kept{stamp, racy, std::move(parsed), ++g_useCounter};
}

void Forget(const QString& file) { KeptFiles().erase(file); }

// Reads and parses the file as it is now.
std::shared_ptr<const Parsed> ParseFile(const QString& file) {
    const qint64 before = CoarseNow();
    LineReader disk(file);
    struct stat info {};
    if (::fstat(disk.Handle(), &info) != 0) throw RunFailure{};
    ParsedBuilder builder;
    // A file that is no settings file (a recording or a picture the user named) is read no further
    // than its first line, and one that holds more than any settings file no further than the
    // line that shows it: their lines would take memory and time in proportion to their size.
    const auto parse = [&builder, &info](LineReader& in) {
        builder.Reserve(info.st_size);
        while (!in.AtEnd() && builder.Going()) {
            try {
                const QByteArray raw = in.ReadLine();
                builder.Add(raw, in.EndSize());
            } catch (const LineTooLong& tooLong) {
                builder.AddTooLong(tooLong.start);
            }
        }
    };
    if (info.st_size <= kKeptBytes) {
        // A small file is read whole, in one step, and its bytes are kept.
        QFile whole;
        if (!whole.open(disk.Handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) throw RunFailure{};
        QByteArray bytes;
        for (;;) {
            const QByteArray block = whole.read(kKeptBytes + 1 - bytes.size());
            if (block.isEmpty()) break;
            bytes += block;
            if (bytes.size() > kKeptBytes) throw RunFailure{};  // grew while read: read again next time
        }
        if (whole.error() != QFileDevice::NoError) throw RunFailure{};
        // Kept for as long as the file is: without the read's spare room (a read sets aside far
        // more than a settings file holds).
        bytes.squeeze();
        LineReader in(bytes);
        parse(in);
        builder.SetRaw(std::move(bytes));
    } else if (StartsWithNoHeader(disk.Peek(4096))) {
        // No settings file: nothing of it is read.
    } else if (info.st_size > kMostBytes) {
        builder.SetTooLarge();
    } else {
        parse(disk);
    }
    std::shared_ptr<const Parsed> parsed = builder.Take();
    const Stamp stamp = StampOf(info);
    Keep(file, stamp, MayChangeUnseen(file, stamp, before), parsed);
    return parsed;
}

bool CreateFile(const QString& file);

// The parsed form of the file. A missing file is created when `create` is set (the two lines of
// a new file) and is a failure otherwise; so is a file that cannot be read.
std::shared_ptr<const Parsed> Load(const QString& file, bool create) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) {
        const bool missing = errno == ENOENT && !QFileInfo(file).isSymLink();
        if (!missing || !create || !CreateFile(file)) throw RunFailure{};
        return Load(file, false);
    }
    // A FIFO, a device or a folder in the file's place is never opened.
    if (!S_ISREG(info.st_mode)) throw RunFailure{};
    auto& kept = KeptFiles();
    const auto found = kept.find(file);
    if (found != kept.end() && !found->second.racy && found->second.stamp == StampOf(info)) {
        found->second.used = ++g_useCounter;
        return found->second.parsed;
    }
    return ParseFile(file);
}

// ---------------------------------------------------------------- writing

// What stands at a name where a write may make its copy.
enum class Standing {
    Free,      // nothing
    Folder,    // never removed; a write whose copy would go there fails
    Leftover,  // holds no one's data: a copy of the store's that a kill left, a link (never what it
               // points to), a FIFO or another special file
    Someones,  // a regular file that is no copy of the store's: never removed, never written
};

struct Found {
    Standing standing = Standing::Free;
    dev_t device = 0;
    ino_t inode = 0;
};

// Looks at what stands at `path` without following a link and without waiting: a FIFO or a
// device is never opened. A regular file is read only as far as its beginning tells whether a
// write of the store's made it; one that cannot be read is taken as someone's.
Found LookAt(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return {};
    if (S_ISDIR(info.st_mode)) return {Standing::Folder};
    Found found{Standing::Leftover, info.st_dev, info.st_ino};
    if (!S_ISREG(info.st_mode)) return found;
    found.standing = Standing::Someones;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return found;
    // The lines before a header take a few bytes in any file of the programs: a beginning that
    // shows no header within this many is taken as someone's.
    constexpr qsizetype kHead = 64 * 1024;
    QByteArray head(kHead, Qt::Uninitialized);
    qsizetype got = 0;
    struct stat opened {};
    bool read = ::fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino;
    while (read && got < kHead) {
        const ssize_t n = ::read(fd, head.data() + got, size_t(kHead - got));
        if (n < 0 && errno == EINTR) continue;
        read = n >= 0;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    head.truncate(got);
    if (read && BeginsLikeACopy(head, got < kHead || opened.st_size <= got)) found.standing = Standing::Leftover;
    return found;
}

// Removes what LookAt found at `path` if it still stands there: what took its place meanwhile
// was never looked at.
void RemoveFound(const QByteArray& path, const Found& found) {
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && !S_ISDIR(info.st_mode) && info.st_dev == found.device &&
        info.st_ino == found.inode)
        ::unlink(path.constData());
}

// The copy being written. Every line is ended by CR LF; what is written is parsed on the way, so
// that the new file's parsed form is known without reading it again.
class LineWriter {
public:
    // The copy is always a new file of this write's own, beside `file` under the first copy name
    // (CopyName) that holds nothing of anyone's. A leftover there is removed first; a regular file
    // that no write of the store's made is someone's, and the next name is tried; a folder makes
    // the write fail. The copy is made where nothing stands, never through a link, so no file
    // outside the store is written and no open waits.
    explicit LineWriter(const QString& file) {
        int fd = -1;
        for (int n = 1; n <= kCopyNames && fd < 0; ++n) {
            const QByteArray path = QFile::encodeName(CopyName(file, n));
            const Found found = LookAt(path);
            if (found.standing == Standing::Folder) throw RunFailure{};
            if (found.standing == Standing::Someones) continue;
            if (found.standing == Standing::Leftover) RemoveFound(path, found);
            fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                path_ = path;
            } else if (errno != EEXIST) {
                throw RunFailure{};
            }
            // EEXIST: put there since it was looked at, or a leftover that could not be removed.
        }
        if (fd < 0) throw RunFailure{};
        struct stat info {};
        made_ = ::fstat(fd, &info) == 0;
        device_ = info.st_dev;
        inode_ = info.st_ino;
        if (!made_ || !file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            Discard();
            throw RunFailure{};
        }
    }
    // A copy that did not take the file's place goes: a failed write leaves nothing of its own.
    ~LineWriter() { Discard(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void Write(const QByteArray& line) {
        builder_.Add(line, 2);  // ended by CR LF
        // A copy that would hold more than a settings file is never made: it would read as none.
        if (builder_.TooLarge()) throw RunFailure{};
        if (file_.write(line) != line.size() || file_.write("\r\n", 2) != 2) throw RunFailure{};
        if (written_.size() <= kKeptBytes) written_ += line + "\r\n";
    }
    void WriteText(const QString& line) { Write(line.toUtf8()); }

    // Flushes the copy to the disk; the copy is complete before it replaces the file. Gives the
    // copy's stamp as written.
    Stamp Flush() {
        struct stat info {};
        if (!file_.flush() || ::fsync(file_.handle()) != 0 || ::fstat(file_.handle(), &info) != 0)
            throw RunFailure{};
        // The name still holds this copy, not something put in its place meanwhile.
        struct stat named {};
        if (::lstat(path_.constData(), &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino)
            throw RunFailure{};
        return StampOf(info);
    }
    // The copy's stamp now, after it took the file's place (a rename gives it a new status-change
    // time), and closes it; nothing when it cannot be told.
    std::optional<Stamp> Close() {
        struct stat info {};
        const bool known = ::fstat(file_.handle(), &info) == 0;
        file_.close();
        if (!known) return std::nullopt;
        return StampOf(info);
    }

    // Puts the finished copy in the place of `target` in one step: rename(2) replaces the old
    // file atomically, so a stop at any moment leaves either the old or the new content.
    void PutInPlace(const QByteArray& target) {
        if (::rename(path_.constData(), target.constData()) != 0) throw RunFailure{};
        placed_ = true;
    }

    std::shared_ptr<const Parsed> TakeParsed() {
        if (written_.size() <= kKeptBytes) {
            written_.squeeze();
            builder_.SetRaw(std::move(written_));
        }
        return builder_.Take();
    }

private:
    // Removes the copy this writer made unless it took the file's place, and only while its name
    // still holds that very file: whatever stands there otherwise is someone else's.
    void Discard() {
        if (!made_ || placed_) return;
        struct stat named {};
        if (::lstat(path_.constData(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_)
            ::unlink(path_.constData());
    }

    QByteArray path_;
    bool made_ = false;    // path_ names a file this writer made
    bool placed_ = false;  // it took the file's place
    dev_t device_ = 0;
    ino_t inode_ = 0;
    QFile file_;
    ParsedBuilder builder_;
    QByteArray written_;
};

void CopyRemainingLines(LineReader& in, LineWriter& out) {
    while (!in.AtEnd()) out.Write(in.ReadLine());
}

// Copies the lines before the header and the header itself, as they stand.
void CopyUpToHeader(LineReader& in, LineWriter& out) {
    for (bool first = true;; first = false) {
        const QByteArray line = in.ReadLine();
        out.Write(line);
        if (!IsBeforeHeader(line, first)) return;
    }
}

// The lines after the first as a writer reads them, each told as the readers take it: one of the
// parsed form's lines, or one they pass over, which the writer copies as it stands. So a writer
// decides on the very lines the readers see, and knows the last of them (normally the closing
// line) before the lines passed over that may follow it.
class LineWalk {
public:
    LineWalk(LineReader& in, const Parsed& parsed) : in_(in), left_(parsed.lines.size() - 1) {}

    // The next line; reading past the end of the file is a failure.
    QByteArray Next() {
        raw_ = in_.ReadLine();
        trimmed_ = TrimLine(Decode(raw_));
        kept_ = !IsPassedOver(trimmed_, in_.Terminated());
        if (kept_) {
            // The file is not the one parsed: it changed meanwhile.
            if (left_ == 0) throw RunFailure{};
            --left_;
        }
        return raw_;
    }
    // Whether the line read last is one the readers act on.
    bool Kept() const { return kept_; }
    // Its text trimmed of its indentation.
    const QString& Trimmed() const { return trimmed_; }
    // No line that the readers act on follows the one read last.
    bool NoneLeft() const { return left_ == 0; }

private:
    LineReader& in_;
    size_t left_;
    QByteArray raw_;
    QString trimmed_;
    bool kept_ = false;
};

// Puts the finished copy in the file's place in one step (LineWriter::PutInPlace). The copy's
// parsed form is kept for the file.
void ReplaceWithTempFile(LineWriter& out, const QString& file) {
    const Stamp written = out.Flush();
    const qint64 before = CoarseNow();
    out.PutInPlace(QFile::encodeName(file));
    // Changed by anyone else since it was flushed: it is read again when next used.
    const std::optional<Stamp> stamp = out.Close();
    if (stamp && stamp->size == written.size && stamp->mtime == written.mtime)
        Keep(file, *stamp, MayChangeUnseen(file, *stamp, before), out.TakeParsed());
    else
        Forget(file);
    // Make the rename itself durable; a folder that cannot be synced does not undo the write.
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Runs a write through its copy; on any failure the file keeps what it held, and the copy goes
// with its writer (LineWriter removes the copy it made itself, never what stands at a copy name
// otherwise).
template <typename Body>
auto ThroughCopy(const QString& file, Body body) {
    try {
        return body();
    } catch (const RunFailure&) {
        Forget(file);
        throw;
    }
}

// Writes a new file of two lines through the same temporary copy and rename as every write, so a
// stop while it is made leaves no file or the whole file, never an empty one.
bool CreateFile(const QString& file) {
    try {
        return ThroughCopy(file, [&] {
            LineWriter out(file);
            out.WriteText(HeaderLine(g_flavour));
            out.WriteText(ClosingLine(g_flavour));
            ReplaceWithTempFile(out, file);
            return true;
        });
    } catch (const RunFailure&) {
        return false;
    }
}

// Keeps the file's bytes under a name of its own beside it: "<name>.damaged", or when that is
// taken "<name>.damaged.2", ".3" and on; an earlier copy is never replaced. The file itself stays.
QString KeepDamagedCopy(const QString& file) {
    const QByteArray source = QFile::encodeName(file);
    for (int n = 1; n < 10000; ++n) {
        const QString name = file + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        const QByteArray target = QFile::encodeName(name);
        if (::link(source.constData(), target.constData()) == 0) return name;
        if (errno == EEXIST) continue;
        // A file system without hard links: a copy made under a name nobody else holds.
        const int in = OpenRegularFile(file);
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            const int error = errno;
            ::close(in);
            if (error == EEXIST) continue;
            throw RunFailure{};
        }
        bool ok = true;
        std::array<char, 1 << 16> block{};
        for (;;) {
            const ssize_t got = ::read(in, block.data(), block.size());
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            if (::write(out, block.data(), size_t(got)) != got) {
                ok = false;
                break;
            }
        }
        ok = ::fsync(out) == 0 && ok;
        ::close(in);
        ::close(out);
        if (!ok) {
            ::unlink(target.constData());
            throw RunFailure{};
        }
        return name;
    }
    throw RunFailure{};
}

void RepairInPlace(const QString& file, bool settingsFile);

// Makes a damaged file whole again: its original stays as a damaged copy, and the file made again
// holds every complete line it held, each section left open closed, and the closing line. A file
// that is no settings file (without a root element, or holding more than any settings file) holds
// nothing to keep and becomes a new empty file.
void Repair(const QString& file, bool settingsFile) {
    const QString kept = KeepDamagedCopy(file);
    // A repair that cannot write leaves the file as it was and takes its copy back, so that
    // every later try does not leave one more.
    try {
        RepairInPlace(file, settingsFile);
    } catch (const RunFailure&) {
        QFile::remove(kept);
        throw;
    }
}

void RepairInPlace(const QString& file, bool settingsFile) {
    ThroughCopy(file, [&] {
        LineWriter out(file);
        if (!settingsFile) {
            out.WriteText(HeaderLine(g_flavour));
            out.WriteText(ClosingLine(g_flavour));
            ReplaceWithTempFile(out, file);
            return;
        }
        LineReader in(file);
        QByteArray root;
        QByteArrayList before;  // the lines before the header
        while (!in.AtEnd()) {
            const QByteArray line = in.ReadLine();
            if (IsBeforeHeader(line, before.isEmpty()) && in.Terminated()) {
                before.append(line);
                continue;
            }
            if (IsHeader(line) && (in.Terminated() || line.trimmed().endsWith('>'))) {
                for (const QByteArray& kept : before) out.Write(kept);
                out.Write(line);
                root = line.contains("<Asx") ? "Asx" : "XML";
            }
            break;
        }
        if (root.isEmpty()) {
            out.WriteText(HeaderLine(g_flavour));
            out.WriteText(ClosingLine(g_flavour));
            ReplaceWithTempFile(out, file);
            return;
        }
        std::vector<QString> open;  // the sections open at this line, outermost first
        while (!in.AtEnd()) {
            const QByteArray raw = in.ReadLine();
            const QString line = TrimLine(Decode(raw));
            // A line cut short is no line of the file; whole lines end in ">".
            if (!in.Terminated() && !line.endsWith(QLatin1Char('>'))) break;
            if (IsPassedOver(line, in.Terminated())) {
                out.Write(raw);
                continue;
            }
            if (IsOpenTag(line)) {
                open.push_back(OpenTagName(line).value_or(QString()));
            } else if (IsCloseTag(line)) {
                // A close tag with no section open is the root's: the closing line comes at the end.
                if (open.empty()) continue;
                open.pop_back();
            }
            out.Write(raw);
        }
        for (size_t k = open.size(); k-- > 0;)
            out.WriteText(QString(5 * int(k), QLatin1Char(' ')) + QStringLiteral("</") + open[k] + QLatin1Char('>'));
        out.WriteText(QStringLiteral("</") + QString::fromLatin1(root) + QLatin1Char('>'));
        ReplaceWithTempFile(out, file);
    });
}

// The file as a writer finds it: created when missing, made whole when damaged.
std::shared_ptr<const Parsed> LoadForWriting(const QString& file) {
    std::shared_ptr<const Parsed> parsed = Load(file, true);
    if (parsed->Whole()) return parsed;
    Repair(file, parsed->settingsFile);
    parsed = Load(file, false);
    if (!parsed->Whole()) throw RunFailure{};  // changed meanwhile
    return parsed;
}

std::int16_t Deeper(std::int16_t depth) {
    if (depth == INT16_MAX) throw RunFailure{};
    return std::int16_t(depth + 1);
}

// ---------------------------------------------------------------- the operations

QString ReadSettingOrFail(const QString& key, const QString& sectionPath, const QString& file,
                          const QString& defaultValue) {
    const QStringList components = SplitSectionPath(sectionPath);
    const std::shared_ptr<const Parsed> parsed = Load(file, true);
    // A file that is no settings file (one the user named: a recording, a picture) holds no key.
    if (!parsed->settingsFile) return defaultValue;
    const std::deque<Line>& lines = parsed->lines;
    const size_t count = lines.size();
    size_t i = 1;  // past the first line

    // Each component is searched forward from the previous one, at any depth. The file's last
    // line is never taken as an open tag; a file that ends first holds no such key.
    for (const QString& component : components) {
        if (component.isEmpty()) continue;
        const Wanted wanted(component);
        for (;;) {
            if (i + 1 >= count) return defaultValue;
            const Line& line = lines[i++];
            if (!line.open) continue;
            if (!line.nameCut) throw RunFailure{};
            if (parsed->NameIs(line, wanted)) break;
        }
    }

    const Wanted last(components.last());
    const Wanted wantedKey(key);
    std::int16_t depth = 0;
    for (; i < count; ++i) {
        const Line& line = lines[i];
        if (!line.closeCut) throw RunFailure{};
        if (line.close && parsed->NameIs(line, last)) return defaultValue;
        if (line.close) depth = NonNegative(std::int16_t(depth - 1));
        if (line.open) depth = Deeper(depth);
        if (!line.paramCut && g_flavour == Flavour::Main) throw RunFailure{};
        if (depth != 0) continue;
        if (const std::optional<QString> text = parsed->TextIfParam(line, wantedKey)) return Need(GetParamValue(*text));
    }
    return defaultValue;
}

// Where WriteSetting would put its key line in place of an existing one, or -1 when it would do
// anything else (or could not tell): the lines and decisions of the writer below, on the parsed
// form.
qsizetype LineReplacedByWrite(const Parsed& parsed, const QString& key, const QStringList& components) {
    const std::deque<Line>& lines = parsed.lines;
    const size_t count = lines.size();
    const int n = int(components.size());
    size_t i = 1;
    for (int c = 0; c < n; ++c) {
        if (components.at(c).isEmpty()) continue;
        const Wanted wanted(components.at(c));
        const Wanted parent(components.at(c > 0 ? c - 1 : 0));
        for (;;) {
            if (i + 1 >= count) return -1;
            const Line& line = lines[i++];
            if (!line.nameCut) return -1;
            if (line.slash && parsed.NameIs(line, parent)) return -1;
            if (line.open && parsed.NameIs(line, wanted)) break;
        }
    }
    const Wanted wantedKey(key);
    for (; i < count; ++i) {
        const Line& line = lines[i];
        if (line.slash || line.open || !line.paramCut) return -1;
        if (parsed.ParamIs(line, wantedKey)) return qsizetype(i);
    }
    return -1;
}

bool WriteSettingOrFail(const QString& value, const QString& key, const QString& sectionPath,
                        const QString& file) {
    const QStringList components = SplitSectionPath(sectionPath);
    const int n = int(components.size());
    const std::shared_ptr<const Parsed> parsed = LoadForWriting(file);

    // A key that already stands as this write would leave it: the file stays as it is.
    const qsizetype same = LineReplacedByWrite(*parsed, key, components);
    if (same >= 0) {
        const Line& line = parsed->lines[size_t(same)];
        const QString wanted = KeyLine(key, value, 0);
        if (line.exactKey && line.lead == quint32(5 * n) && parsed->Text(line) == wanted) return true;
    }

    return ThroughCopy(file, [&] {
        LineReader in = parsed->raw ? LineReader(*parsed->raw) : LineReader(file);
        LineWriter out(file);
        CopyUpToHeader(in, out);
        LineWalk walk(in, *parsed);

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
                const QByteArray raw = walk.Next();
                if (!walk.Kept()) {
                    out.Write(raw);
                    continue;
                }
                if (walk.NoneLeft()) {
                    createSections(i, 5 * (n - i), raw);
                    return true;
                }
                const QString& line = walk.Trimmed();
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
            if (walk.NoneLeft()) {
                CopyRemainingLines(in, out);
                ReplaceWithTempFile(out, file);
                return false;
            }
            const QByteArray raw = walk.Next();
            const QString& line = walk.Trimmed();
            if (!walk.Kept()) {
                out.Write(raw);
                continue;
            }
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
    });
}

bool DeleteSectionOrFail(const QString& sectionPath, const QString& file) {
    const QStringList components = SplitSectionPath(sectionPath);
    const int n = int(components.size());
    const std::shared_ptr<const Parsed> parsed = LoadForWriting(file);
    return ThroughCopy(file, [&] {
        LineReader in = parsed->raw ? LineReader(*parsed->raw) : LineReader(file);
        LineWriter out(file);
        CopyUpToHeader(in, out);
        LineWalk walk(in, *parsed);

        for (int i = 0; i < n; ++i) {
            if (components.at(i).isEmpty()) continue;
            const QString wanted = UCase(components.at(i));
            for (;;) {
                const QByteArray raw = walk.Next();
                if (walk.Kept() && walk.NoneLeft()) {
                    out.Write(raw);
                    CopyRemainingLines(in, out);
                    ReplaceWithTempFile(out, file);
                    return false;
                }
                const QString& line = walk.Trimmed();
                const bool found = walk.Kept() && IsOpenTag(line) && UCase(Need(OpenTagName(line))) == wanted;
                if (!(found && i == n - 1)) out.Write(raw);
                if (found) break;
            }
        }

        // Drop everything up to and including the first close tag of the section's name. A file
        // that ends before it fails here, and the file keeps its content.
        const QString last = UCase(components.last());
        for (;;) {
            walk.Next();
            const QString& line = walk.Trimmed();
            if (walk.Kept() && IsCloseTag(line) && UCase(Need(CloseTagName(line))) == last) break;
        }
        CopyRemainingLines(in, out);
        ReplaceWithTempFile(out, file);
        return true;
    });
}

void ListSectionsOrFail(QStringList& list, const QString& file) {
    const std::shared_ptr<const Parsed> parsed = Load(file, false);
    if (!parsed->settingsFile) return;
    constexpr int kLevels = 10;
    std::array<QString, kLevels + 1> names;  // levels 1 to 10
    // A listing never holds more characters than a few times the file has bytes: nested sections
    // with long names would otherwise repeat each name once per section inside it.
    const qint64 budget = 4 * parsed->bytes + 4096;
    qint64 spent = 0;
    std::int16_t level = 1;
    for (size_t i = 1; i < parsed->lines.size(); ++i) {
        const Line& line = parsed->lines[i];
        if (line.open) {
            if (level < 1 || level > kLevels) return;
            // Named as the readers find it: a note typed after the tag's ">" is no part of it.
            names[level] = Need(OpenTagName(parsed->Text(line)));
            qint64 size = level - 1;
            for (int k = 1; k <= level; ++k) size += names[k].size();
            spent += size;
            if (spent > budget) return;
            QStringList path;
            for (int k = 1; k <= level; ++k) path.append(names[k]);
            list.append(path.join(QLatin1Char('\\')));
            level = Deeper(level);
        } else if (line.close) {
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
    try {
        return Load(ResolveFile(fileName), false)->settingsFile;
    } catch (const RunFailure&) {
        return false;
    }
}

bool IsTooLarge(const QString& fileName) {
    try {
        return Load(ResolveFile(fileName), false)->tooLarge;
    } catch (const RunFailure&) {
        return false;
    }
}

bool IsWholeSettingsFile(const QString& fileName) {
    try {
        return Load(ResolveFile(fileName), false)->Whole();
    } catch (const RunFailure&) {
        return false;
    }
}

bool RepairSettingsFile(const QString& fileName) {
    const QString file = ResolveFile(fileName);
    try {
        if (!QFileInfo::exists(file)) return false;
        return LoadForWriting(file)->Whole();
    } catch (const RunFailure&) {
        return false;
    }
}

bool PutAside(const QString& fileName) {
    const QString file = ResolveFile(fileName);
    try {
        KeepDamagedCopy(file);
    } catch (const RunFailure&) {
        return false;
    }
    Forget(file);
    return QFile::remove(file);
}

void RemoveLeftoverCopy(const QString& fileName) {
    const QString file = ResolveFile(fileName);
    for (int n = 1; n <= kCopyNames; ++n) {
        const QByteArray path = QFile::encodeName(CopyName(file, n));
        const Found found = LookAt(path);
        if (found.standing == Standing::Leftover) RemoveFound(path, found);
    }
}

int FileOpenCount() { return g_opens; }

QString detail::CopyName(const QString& file, int n) {
    return file + QStringLiteral(".tmp") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
}

namespace {

// The last piece of a file that ends without a line break, as a kill leaves the line it cut: the
// beginning of a line that a copy holds before its header or as its header.
bool BeginsLikeACopysLine(QByteArray piece, bool firstOfFile) {
    if (firstOfFile) {
        if (kByteOrderMark.startsWith(piece)) return true;
        if (piece.startsWith(kByteOrderMark)) piece.remove(0, kByteOrderMark.size());
    }
    qsizetype i = 0;
    while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i]))) ++i;
    const QByteArray rest = piece.mid(i);
    return rest.isEmpty() || rest.startsWith("<?") || IsHeader(rest) || QByteArray("<XML").startsWith(rest) ||
           QByteArray("<Asx").startsWith(rest);
}

}  // namespace

bool detail::BeginsLikeACopy(const QByteArray& head, bool whole) {
    // Every copy is written from its first line on: the lines before the header as the file held
    // them (IsBeforeHeader), then the header.
    LineReader in(head);
    for (bool first = true; !in.AtEnd(); first = false) {
        const QByteArray line = in.ReadLine();
        if (!in.Terminated()) return whole ? BeginsLikeACopysLine(line, first) : IsHeader(line);
        if (IsBeforeHeader(line, first)) continue;
        return IsHeader(line);
    }
    // Nothing, or nothing but lines before a header: a copy cut before its header.
    return whole;
}

void detail::ProbeFineTimes(bool probe) { g_probeFineTimes = probe; }

bool detail::MayChangeUnseen(qint64 time, qint64 coarseBefore) {
    // A time in whole seconds comes from a file system that keeps no finer times (some keep two).
    constexpr qint64 kSecond = 1000000000;
    if (time % kSecond == 0) return time + 2 * kSecond > coarseBefore;
    return time >= coarseBefore;
}

}  // namespace settings
