#pragma once
// The files a run of the program made itself under fixed names in a folder that others use too
// (recording.wav, volset.wav and the split's "Track 1.wav" in a recording folder the user chose).
// A file standing at such a name that the run did not make is the user's, even when it looks like
// one of ours: a WAV copy saved earlier under the same name, another recorder's take. So the run
// remembers, with each name, what tells the very file it wrote from any other at that name: the
// file's device and inode, the time it was born where the file system keeps one, and its size and
// modification time as written (a file copied over ours in place keeps our inode, but not our
// size and time).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace core {

// What tells the regular file at `path` (a link is not followed) from any other file that stood
// or will stand there; nothing when no regular file stands there.
std::optional<QByteArray> FileVersion(const QString& path);
// The same without the size and the modification time: which file it is, while it is still
// being written.
std::optional<QByteArray> FileIdentity(const QString& path);

class MadeFiles {
public:
    // The file now at `path` is one this run made, whole as it stands.
    void Note(const QString& path);
    // The file now at `path` is one this run made and still writes (a capture): until it is
    // noted whole, only which file it is counts, not its size or time.
    void NoteGrowing(const QString& path);
    // The file at `path` is still the one this run made (as it was written, for a whole one).
    bool Holds(const QString& path) const;
    void Forget(const QString& path) { versions_.remove(path); }

private:
    struct Made {
        QByteArray version;
        bool growing = false;
    };
    QHash<QString, Made> versions_;
};

// What stands at the names a job is about to write, looked at before it touches any of them.
struct NamesInTheWay {
    // Files there that are not the job's to replace: the user's, to be asked about.
    QStringList theirs;
    // A name no removal can clear (a folder stands there), "" when there is none, and the
    // removal's own reason for it (an errno).
    QString blocked;
    int blockedError = 0;
};
// Looks at each path without following a link: nothing there, something `ours` accepts, a
// folder (blocked; the first one found), or anything else (theirs).
NamesInTheWay LookAtNames(const QStringList& paths, const std::function<bool(const QString&)>& ours);
// Removes what stands at `path`, a link and not its target; 0 when it went or nothing stood
// there, else the errno of the removal.
int ClearName(const QString& path);
// The file names of `paths` for a message box: one a line, at most ten, then "(and N more)".
QString NamesForBox(const QStringList& paths);

}  // namespace core
