#pragma once
// The track list file recording.xml: the count under the root and one section per track,
// "Track1" ... "TrackN", with the track's file, its name and its tags. The split writes it, the
// output pages read and extend it, the CD program reads it as its burn list. Every key of the
// file is named here and nowhere else; each reader passes the default its own use needs.
#include <QString>

namespace tracklist {

class TrackList {
public:
    // The keys of a track's section.
    static const QString kFilename;
    static const QString kName;
    static const QString kArtist;
    static const QString kAlbum;
    static const QString kYear;
    static const QString kGenre;
    static const QString kComments;
    static const QString kCopyright;
    static const QString kDescription;

    explicit TrackList(QString path) : path_(std::move(path)) {}
    const QString& Path() const { return path_; }

    // The section of track n (from 1): "Track" followed by n.
    static QString Section(int n);
    // A regular file (a link is not followed) that begins as the programs' own files do: a list
    // the program wrote. Anything else at a list's name is someone else's. Nothing is created.
    static bool IsProgramsFile(const QString& path);

    // The count as its leading number; `fallback` (text, as stored) when the key is missing.
    int Count(const QString& fallback) const;
    bool SetCount(int count) const;

    // A key of track n: `fallback` when missing, "" when the file cannot be read.
    QString Value(int n, const QString& key, const QString& fallback) const;
    bool SetValue(int n, const QString& key, const QString& value) const;

    QString FileName(int n) const { return Value(n, kFilename, QString()); }
    QString Name(int n, const QString& fallback) const { return Value(n, kName, fallback); }

private:
    QString path_;
};

}  // namespace tracklist
