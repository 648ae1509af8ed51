#pragma once
// The burn list as the CD program reads it: the track list file that platterwise hands over.
#include <QString>
#include <QStringList>
#include <vector>

namespace cdwriter {

struct BurnListTrack {
    int number = 0;  // the track's number in the list, from 1
    QString name;
    QString file;    // the track's Filename; "" when the list names none
};

// The most tracks read from a burn list: a full CD and room to show what does not fit.
int MaxListedTracks();

struct BurnList {
    // False when the file is no track list at all (a sound file, a picture): nothing of it is
    // read, and the list's defaults hold (no tracks).
    bool isTrackList = true;
    // The file holds more than any track list (a line longer than any value, too many lines or
    // bytes): it is no track list, and it is read no further than what shows it.
    bool tooLarge = false;
    // The tracks of the list, in order, each with its name ("T n" for one without). A count the
    // list does not hold (a damaged or hostile list) is never read out track by track: the tracks
    // end with the last one the list holds, and no more than MaxListedTracks() are read.
    std::vector<BurnListTrack> tracks;
    // The list holds tracks after MaxListedTracks(): they are not read.
    bool moreThanListed = false;
};

BurnList ReadBurnList(const QString& path);

// Why a track of the list cannot go on a CD, as one line of the loading message; "" when its file
// may be offered to the writer.
QString FileProblem(const QString& file);

// One line of the loading message: "Track n (name): reason.". A name longer than a message box
// shows well keeps its start and its end with "..." between them; the lists and the properties
// show it whole.
QString LeftOutLine(int number, const QString& name, const QString& problem);

// The one message that names the tracks left out of the loading and why: `lines` are
// LeftOutLine's, one each; long lists are cut with a count of the rest. "" for none.
QString LeftOutMessage(const QStringList& lines, bool moreThanListed);

}  // namespace cdwriter
