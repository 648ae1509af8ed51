#include "cdwriter/burn_list.h"

#include "platform/disc/disc.h"
#include "settings/settings_store.h"
#include "settings/tracklist/track_list.h"

#include <QStringList>
#include <algorithm>

namespace cdwriter {

int MaxListedTracks() { return 2 * disc::kMaxTracks; }

std::vector<BurnListTrack> ReadBurnList(const QString& path) {
    const tracklist::TrackList list(path);
    QStringList sections;
    settings::ListSections(sections, path);
    const int count = std::min({list.Count(QStringLiteral("0")), int(sections.size()), MaxListedTracks()});
    std::vector<BurnListTrack> out;
    for (int n = 1; n <= count; ++n) out.push_back({n, list.Name(n, "T " + QString::number(n))});
    return out;
}

}  // namespace cdwriter
