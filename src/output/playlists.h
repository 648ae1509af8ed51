#pragma once
// The playlists the finish page writes into the destination folder: M3U after MP3 output, ASX
// after WMA output. Both are UTF-8 text with CR LF line ends.
#include <QString>
#include <QStringList>

namespace output {

// One entry of the ASX playlist (values as recording.xml holds them).
struct AsxEntry {
    QString title;
    QString address;  // empty: no SourceURL and no Ref line
    QString copyright;
    QString author;
    QString description;
};

// The M3U text: one line per file, the destination folder followed by the file's name.
QByteArray M3UText(const QString& destFolder, const QStringList& files);
// The ASX text; every value is XML-escaped and characters XML 1.0 cannot hold are dropped.
QByteArray ASXText(const QString& playlistTitle, const QList<AsxEntry>& entries);
// One parameter line, without line end (values escaped).
QString ParamName(const QString& param, const QString& data);
// & < > " escaped, and the characters XML 1.0 forbids removed.
QString XmlEscape(const QString& text);

// Makes the file new at `fileName` and writes `bytes` into it. Nothing may stand at the name: a
// file, a link or a FIFO there is someone else's, and the create fails with EEXIST without
// touching it. `made` tells whether the file was made (it then stands there, whole or, after a
// failed write, as far as it was written). Answers 0, or the errno of the failure.
int WriteNewTextFile(const QString& fileName, const QByteArray& bytes, bool* made);
// Puts a file holding `bytes` at `fileName` in place of whatever entry stands there (a link is
// replaced itself, its target is left alone; nothing standing there is opened). The text goes
// into a new copy beside it that only takes the name once it is whole on the disk, so a failure
// leaves the name as it was and the copy is removed. The new file keeps the permissions of the
// regular file it replaces. Answers 0, or the errno of the failure.
int ReplaceTextFile(const QString& fileName, const QByteArray& bytes);

}  // namespace output
