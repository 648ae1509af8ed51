#pragma once
// The files a job is making. A copy that is renamed into place when it is whole, or the track
// files of a split, are half made until the job ends; a run that is killed meanwhile would leave
// them behind in whatever folder it wrote. So each job names every file it makes in a journal of
// its own in the per-user data folder, and removes the journal when it ends (however it ends).
// The next start removes what the journals of ended runs name.
//
// A name alone does not say whose file stands there by the time a start looks: another session
// of the same user may have made a file of that name meanwhile (a split into the same folder
// makes the same "Track 1.wav"). So the journal keeps, with each name, the identity of the very
// file the job made (device, inode and the time the file was born), and a start removes only a
// file that still is that one.
#include <QString>
#include <sys/types.h>

namespace core {

class WorkJournal {
public:
    WorkJournal() = default;
    // The job ended: its journal goes; the files it named stay as the job left them.
    ~WorkJournal();
    // Ends the journal before the job does: the files named so far are whole and the job's to
    // keep, so no next start may remove them. A job calls this before it removes anything the
    // user would otherwise be left with (the recording its tracks replace), and removes it only
    // when this answers true: the journal's removal is then on the disk. False when the journal
    // could not be removed: a next start would take the named files for a killed run's.
    bool End();
    WorkJournal(const WorkJournal&) = delete;
    WorkJournal& operator=(const WorkJournal&) = delete;

    // Makes the new file `path` and opens it for writing with `mode`, named in the journal before
    // it appears at its name: a kill at any moment leaves no file there that the next start does
    // not know. Whatever already stands at the name (a file, a link, a FIFO) is someone else's:
    // the create fails with EEXIST and nothing is named. Answers the descriptor, or -1 with errno.
    // A journal that cannot be written does not stop the job: the file is then made without it.
    int Create(const QString& path, mode_t mode);
    // Names a file the job has just made itself, open on `fd` (one made by the store, which puts
    // each new version in place with a rename). The name and the file's identity are on the disk
    // before this returns. False when the journal could not be written.
    bool Add(const QString& path, int fd);
    // Takes a name the job made with Create and that nobody else uses (it holds a random part) as
    // the job's own for the rest of the job: every version the settings store puts there (each
    // write renames a new file into place through "<path>.tmp", or through ".tmp.2" to ".tmp.9"
    // when the names before are taken) is the job's, so a start removes the regular file at the
    // name and at each of those copy names, whatever their identity.
    bool Own(const QString& path);

    // Why the last End or Add failed (an errno), 0 when it did not.
    int Error() const { return error_; }
    // The journal's path ("" before the first Add).
    QString Path() const { return journal_; }

private:
    bool Open();
    bool Write(const QByteArray& record);

    QString journal_;
    int fd_ = -1;
    int error_ = 0;
};

// The folder that holds the journals ("Unfinished/" in the per-user data folder).
QString WorkJournalFolder();

// For the start-up, with the program's single-instance lock held (so no job of this program
// runs): removes each file that a journal left behind names and that still is the file the job
// made (a file made at that name later, a link or a folder standing there is someone else's and
// stays), then the journals. A journal whose job still holds it (a run that did not see this
// one's lock) is left with its files, and so is one whose job ended while this start looked at
// it. With `onlyUnder` given, only the journals whose every file lies in that folder or below are
// handled; the others stay for the start of the program whose jobs wrote them. Answers how many
// files went.
int RemoveUnfinishedWork(const QString& onlyUnder = QString());

}  // namespace core
