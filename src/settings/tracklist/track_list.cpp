#include "settings/tracklist/track_list.h"

#include "core/numbers.h"
#include "settings/settings_store.h"

#include <QFile>
#include <limits>
#include <sys/stat.h>

namespace tracklist {

const QString TrackList::kFilename = QStringLiteral("Filename");
const QString TrackList::kName = QStringLiteral("Name");
const QString TrackList::kArtist = QStringLiteral("Artist");
const QString TrackList::kAlbum = QStringLiteral("Album");
const QString TrackList::kYear = QStringLiteral("Year");
const QString TrackList::kGenre = QStringLiteral("Genre");
const QString TrackList::kComments = QStringLiteral("Comments");
const QString TrackList::kCopyright = QStringLiteral("Copyright");
const QString TrackList::kDescription = QStringLiteral("Description");

namespace {
const QString kTracks = QStringLiteral("Tracks");
}  // namespace

QString TrackList::Section(int n) { return QStringLiteral("Track") + QString::number(n); }

bool TrackList::IsProgramsFile(const QString& path) {
    // A link is not followed: what it leads to is no file the program wrote at this name.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           settings::IsSettingsFile(path);
}

int TrackList::Count(const QString& fallback) const {
    const double count = core::Val(settings::ReadSetting(kTracks, QString(), path_, fallback));
    // A count no list can hold (negative, or beyond what an int counts) is taken at its bound.
    if (!(count > 0)) return 0;
    return count >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(count);
}

bool TrackList::SetCount(int count) const {
    return settings::WriteSetting(QString::number(count), kTracks, QString(), path_);
}

QString TrackList::Value(int n, const QString& key, const QString& fallback) const {
    return settings::ReadSetting(key, Section(n), path_, fallback);
}

bool TrackList::SetValue(int n, const QString& key, const QString& value) const {
    return settings::WriteSetting(value, key, Section(n), path_);
}

}  // namespace tracklist
