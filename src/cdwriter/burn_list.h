#pragma once
// The burn list as the CD program reads it: the track list file that platterwise hands over.
#include <QString>
#include <vector>

namespace cdwriter {

struct BurnListTrack {
    int number = 0;  // the track's number in the list, from 1
    QString name;
};

// The most tracks read from a burn list: a full CD and room to show what does not fit.
int MaxListedTracks();

// The tracks of the list at `path`, in order, each with its name ("T n" for one without). A count
// the list does not hold (a damaged or hostile list) is never read out track by track: no more
// tracks than the list has sections and than MaxListedTracks().
std::vector<BurnListTrack> ReadBurnList(const QString& path);

}  // namespace cdwriter
