#pragma once
// The check a save-in box's text passes before anything is written there (MP3, WMA, WAV pages).
#include <QString>

namespace output {

struct DestinationCheck {
    bool accepted = false;
    // When accepted: the absolute folder, ending in "/".
    QString folder;
    // When refused: the message and its title.
    QString prompt;
    QString title;
};

// "Desktop", "Documents" and "Music" (any letter case, nothing else in the box) stand for the
// special folders; anything else is a path, relative ones taken from the current folder.
DestinationCheck CheckDestination(const QString& saveIn);
// The folder a save-in box's text names: the special folder for "Desktop", "Documents" and
// "Music", else the text itself. Nothing is checked.
QString SaveInPath(const QString& saveIn);

// Whether both paths name the same existing folder (the same device and inode), however they are
// spelled: another spelling, a relative path or a link to it counts.
bool SameFolder(const QString& a, const QString& b);

// The text without one trailing separator.
QString RemoveSlash(const QString& temp);

}  // namespace output
