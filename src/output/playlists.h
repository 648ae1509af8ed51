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

// Creates or replaces the file; false when it could not be written in full.
bool WriteTextFile(const QString& fileName, const QByteArray& bytes);

}  // namespace output
