#include "cdwriter/burn_list.h"

#include "core/files.h"
#include "platform/disc/disc.h"
#include "settings/settings_store.h"
#include "settings/tracklist/track_list.h"

#include <algorithm>

namespace cdwriter {

namespace {

// A default no stored value can equal: a carriage return always ends a line of the file, so a
// value read back never holds one. It tells a missing key from one stored empty.
const QString kMissing = QStringLiteral("\r");

// The most lines the loading message names one by one; the rest are counted.
constexpr int kMessageLines = 20;

// The most characters of a track's name in the loading message. A box lays its text out whole,
// and a name of tens of thousands of characters (a list made by hand or by another program)
// kept it from coming up for minutes; with the lines counted above, the message stays a few
// thousand characters whatever the list holds.
constexpr qsizetype kMessageNameLength = 60;

// The text cut to at most `most` characters: its start and its end with "..." between them. A
// character made of two UTF-16 units is never cut in half.
QString ElideMiddle(const QString& text, qsizetype most) {
    if (text.size() <= most) return text;
    const QString dots = QStringLiteral("...");
    qsizetype head = (most - dots.size() + 1) / 2;
    qsizetype tail = most - dots.size() - head;
    if (head > 0 && text.at(head - 1).isHighSurrogate()) --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate()) --tail;
    return text.left(head) + dots + text.right(tail);
}

}  // namespace

int MaxListedTracks() { return 2 * disc::kMaxTracks; }

BurnList ReadBurnList(const QString& path) {
    BurnList out;
    // A file that is no track list is not read through the store at all: it stays as it is.
    if (!settings::IsSettingsFile(path)) {
        out.isTrackList = false;
        out.tooLarge = settings::IsTooLarge(path);
        return out;
    }
    const tracklist::TrackList list(path);
    const int count = list.Count(QStringLiteral("0"));
    const int read = std::min(count, MaxListedTracks());
    int last = 0;
    for (int n = 1; n <= read; ++n) {
        const QString file = list.Value(n, tracklist::TrackList::kFilename, kMissing);
        const QString name = list.Name(n, kMissing);
        if (file != kMissing || name != kMissing) last = n;
        out.tracks.push_back({n, name == kMissing ? "T " + QString::number(n) : name, file == kMissing ? QString() : file});
    }
    // Numbers past the last track the list holds are a count that says more than the list has.
    out.tracks.resize(last);
    const int next = MaxListedTracks() + 1;
    out.moreThanListed = count > MaxListedTracks() &&
                         (list.Value(next, tracklist::TrackList::kFilename, kMissing) != kMissing || list.Name(next, kMissing) != kMissing);
    return out;
}

QString FileProblem(const QString& file) {
    if (file.isEmpty()) return QStringLiteral("the list names no file for it.");
    // A byte of the stored name that is no UTF-8 reads back as a replacement character: the name
    // then names another file, whatever is on the disk.
    if (file.contains(QChar::ReplacementCharacter))
        return QStringLiteral("its file name holds characters that are not text.");
    if (!core::FileExists(file)) return QStringLiteral("its file cannot be found.");
    return QString();
}

QString LeftOutLine(int number, const QString& name, const QString& problem) {
    return QStringLiteral("Track %1 (%2): %3").arg(number).arg(ElideMiddle(name, kMessageNameLength), problem);
}

QString LeftOutMessage(const QStringList& lines, bool moreThanListed) {
    if (lines.isEmpty() && !moreThanListed) return QString();
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("These tracks of the burn list were left out:");
    for (qsizetype i = 0; i < lines.size() && i < kMessageLines; ++i) text += crlf + lines.at(i);
    if (lines.size() > kMessageLines)
        text += crlf + QStringLiteral("... and %1 more.").arg(lines.size() - kMessageLines);
    if (moreThanListed)
        text += crlf + QStringLiteral("Every track after track %1: a burn list shows at most %1 tracks.")
                           .arg(MaxListedTracks());
    return text;
}

}  // namespace cdwriter
