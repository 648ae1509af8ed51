#pragma once
// The files a job is making, named before they exist. A copy that is renamed into place when it
// is whole, or the track files of a split, are half made until the job ends; a run that is killed
// meanwhile would leave them behind in whatever folder it wrote. So each job names every file it
// is about to make in a journal of its own in the per-user data folder, and removes the journal
// when it ends (however it ends). The next start removes what the journals of ended runs name.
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
    // user would otherwise be left with (the recording its tracks replace). The journal's removal
    // is on the disk when this returns.
    void End();
    WorkJournal(const WorkJournal&) = delete;
    WorkJournal& operator=(const WorkJournal&) = delete;

    // Names a file the job is about to make (an absolute path); the name is on the disk before
    // this returns. False when the journal could not be written: the job may go on without it.
    bool Add(const QString& path);
    // Takes back the name Add wrote last: the job did not make that file after all (its exclusive
    // create found the name taken), and a file of that name is not the job's to leave behind.
    void WithdrawLast();

private:
    bool Open();

    QString journal_;
    int fd_ = -1;
    off_t lastEntry_ = -1;  // where the last name added begins, -1 when there is none to withdraw
};

// The folder that holds the journals ("Unfinished/" in the per-user data folder).
QString WorkJournalFolder();

// For the start-up, with the program's single-instance lock held (so no job of this program
// runs): removes each regular file that a journal left behind names (links and folders of that
// name are the user's and stay), then the journals. A journal whose job still holds it (a run
// that did not see this one's lock) is left with its files, and so is one whose job ended while
// this start looked at it. Answers how many files went.
int RemoveUnfinishedWork();

}  // namespace core
