#pragma once
// The line-oriented settings files (settings.xml, profiles.xml, recording.xml).
// They look like XML but are read and written by a line scanner. The store keeps each file's
// parsed form and reads the file again only when it changed on disk; a write whose key already
// stands as it would write it leaves the file untouched.
#include <QString>
#include <QStringList>

namespace settings {

// Every call comes from the program's one user-interface thread: the kept parsed forms are shared
// without a lock.

// Which program's copy of the store: the main program writes an "<XML" root element and has all
// operations; the CD program's copy writes an "<Asx" root and tolerates key lines it cannot cut.
enum class Flavour { Main, CdProgram };

// Program-wide: the flavour and the full path that an empty file name stands for.
void SetFlavour(Flavour flavour);
Flavour CurrentFlavour();
void SetSettingsFilePath(const QString& path);
QString SettingsFilePath();

// The value of `key` in `sectionPath` ("A\B"; "" is the root), `defaultValue` when the key is
// missing, "" when the read fails. A missing file is created first. A file that exists is only
// read, whatever it holds: one that is no settings file gives the default for every key, one cut
// short gives the keys it holds and the default for the rest.
QString ReadSetting(const QString& key, const QString& sectionPath, const QString& fileName,
                    const QString& defaultValue);
// Writes through a copy made anew beside the file for each write, which then replaces the file.
// True when written. The copy is made at fileName + ".tmp"; what stood there is removed first when
// it holds no one's data (a copy that a killed write left, a link without following it, a FIFO).
// A regular file there that is no such copy is someone's own: it stays as it is, and the copy is
// made at ".tmp.2", ".tmp.3" and on under the same rule (a few names; when all are taken the write
// fails). A folder at a copy's name makes the write fail. The writers work only on the programs'
// own files, so they make a damaged one whole first (RepairSettingsFile). A failed write removes
// the copy it made and nothing else; so does a write that would make the file too large
// (IsTooLarge), which fails and leaves the file as it was.
bool WriteSetting(const QString& value, const QString& key, const QString& sectionPath,
                  const QString& fileName);
// What a later ReadSetting gives back for `value` once WriteSetting has stored it: the writer's
// line (line breaks as blanks, "</" as "< /") cut as the reader cuts it (leading blanks, one
// leading double quote and a leading "=" are lost). Callers that show a value after saving it
// show this, so the screen and the file agree.
QString StoredValue(const QString& value);
// Removes the section and everything in it. True when it was found and removed.
bool DeleteSection(const QString& sectionPath, const QString& fileName);
// Appends every section path of the file, in file order, to `list` ("Profile0", "A\B"), each
// section named by what stands between its tag's "<" and first ">", as the readers find it. A file
// that is no settings file lists nothing; a missing file is not created. The listing stops when
// its paths would hold more than four characters per byte of the file (deep nesting of long
// names repeats each name once per section inside it), as it stops below the tenth level.
void ListSections(QStringList& list, const QString& fileName);
// Writes a new file of two lines (header and closing line), replacing any file of that name,
// through a temporary copy: a stop meanwhile leaves the old file or the new one.
bool CreateSettingsFile(const QString& fileName);
// True when the file can be opened and begins with either program's root element (a UTF-8
// byte-order mark in front of it is allowed).
bool IsSettingsFile(const QString& fileName);
// True when the file holds more than any settings file of the programs: a line longer than 256 KiB,
// more than 262,144 lines or more than 32 MiB. Such a file is read no further than what shows it,
// and is taken as no settings file: reads give their defaults and writers put it aside.
bool IsTooLarge(const QString& fileName);
// True when the file is a settings file that ends with its closing line (not cut short).
bool IsWholeSettingsFile(const QString& fileName);

// For the programs' own files only (settings.xml, profiles.xml, recording.xml), where they write
// them. A file that is no whole settings file is kept under a name of its own beside it
// ("<name>.damaged", then "<name>.damaged.2", ...; an earlier copy is never replaced) and made
// again holding every complete line it held, its open sections closed. True when the file is
// whole afterwards, also when it was already; a missing file stays missing and gives false.
bool RepairSettingsFile(const QString& fileName);
// Keeps the file's bytes under a damaged copy's name of its own, as above, and removes the file.
bool PutAside(const QString& fileName);
// Removes what stands at each name a write makes its copy under ("<name>.tmp", ".tmp.2", ...) when
// it holds no one's data: a copy that a write stopped by a kill or a crash left behind (a regular
// file that is empty or begins as a settings file of either program, however short), a link
// (never its target) or a FIFO or other special file (never opened). A folder stays, and so does
// any other regular file: it is someone's own. Called at start for the program's own files, when
// no write of this program can be running.
void RemoveLeftoverCopy(const QString& fileName);

// How many times the store has opened a file to read it, since the process began (for measuring).
int FileOpenCount();

}  // namespace settings
