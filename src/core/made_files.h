#pragma once
// The files a run of the program made itself under fixed names in a folder that others use too
// (the split's "Track 1.wav" in a recording folder the user chose). A file standing at such a name
// that the run did not make is the user's, even when it looks like one of ours: a WAV copy saved
// earlier under the same name. So the run remembers, with each name, what tells the very file it
// wrote from any other at that name: the file's device and inode, the time it was born where the
// file system keeps one, and its size and modification time as written (a file copied over ours
// in place keeps our inode, but not our size and time).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace core {

// What tells the regular file at `path` (a link is not followed) from any other file that stood
// or will stand there; nothing when no regular file stands there.
std::optional<QByteArray> FileVersion(const QString& path);

class MadeFiles {
public:
    // The file now at `path` is one this run made.
    void Note(const QString& path);
    // The file at `path` is still the one this run made, as it was written.
    bool Holds(const QString& path) const;
    void Forget(const QString& path) { versions_.remove(path); }

private:
    QHash<QString, QByteArray> versions_;
};

}  // namespace core
