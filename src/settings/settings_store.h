#pragma once
// The line-oriented settings files (settings.xml, profiles.xml, recording.xml).
// They look like XML but are read and written by a line scanner: every operation opens the file,
// scans it from the first line and closes it again; nothing is cached between calls.
#include <QString>
#include <QStringList>

namespace settings {

// Which program's copy of the store: the main program writes an "<XML" root element and has all
// operations; the CD program's copy writes an "<Asx" root and tolerates key lines it cannot cut.
enum class Flavour { Main, CdProgram };

// Program-wide: the flavour and the full path that an empty file name stands for.
void SetFlavour(Flavour flavour);
Flavour CurrentFlavour();
void SetSettingsFilePath(const QString& path);
QString SettingsFilePath();

// The value of `key` in `sectionPath` ("A\B"; "" is the root), `defaultValue` when the key is
// missing, "" when the read fails. A missing file is created first; so is a file that is no
// settings file (see IsSettingsFile), after it is put aside as "<name>.damaged". The writer and
// DeleteSection do the same.
QString ReadSetting(const QString& key, const QString& sectionPath, const QString& fileName,
                    const QString& defaultValue);
// Writes through fileName + ".tmp", which then replaces the file. True when written.
bool WriteSetting(const QString& value, const QString& key, const QString& sectionPath,
                  const QString& fileName);
// What a later ReadSetting gives back for `value` once WriteSetting has stored it: the writer's
// line (line breaks as blanks, "</" as "< /") cut as the reader cuts it (leading blanks, one
// leading double quote and a leading "=" are lost). Callers that show a value after saving it
// show this, so the screen and the file agree.
QString StoredValue(const QString& value);
// Removes the section and everything in it. True when it was found and removed.
bool DeleteSection(const QString& sectionPath, const QString& fileName);
// Appends every section path of the file, in file order, to `list` ("Profile0", "A\B").
void ListSections(QStringList& list, const QString& fileName);
// Writes a new file of two lines (header and closing line), replacing any file of that name,
// through a temporary copy: a stop meanwhile leaves the old file or the new one.
bool CreateSettingsFile(const QString& fileName);
// True when the file can be opened and begins with either program's root element.
bool IsSettingsFile(const QString& fileName);

}  // namespace settings
