#pragma once
// Where the programs keep their files: the special folders, the per-user data folder, the
// private recording folder and the program's own folder.
#include <QString>

namespace core {

// Special folder numbers the programs ask for.
enum SpecialFolder : int { CSIDL_DESKTOP = 0, CSIDL_PERSONAL = 5, CSIDL_MYMUSIC = 13, CSIDL_APPDATA = 26 };

// The folder's path without a trailing separator; "" for a number the programs never ask for.
QString GetSpecialFolderPath(int folderNumber);
// The per-user data folder (generic data location + "Quorvane/Media Platterwise/"), ending in
// "/"; both levels are created when missing, at every call.
QString UserDataFolder();
// The system's temporary folder for recordings: a private per-user folder (0700) under the
// cache location, created when missing, ending in "/".
QString TemporaryFolder();
// Whether `folder` is that private folder (by what it resolves to): nothing in it is the user's,
// so what stands there at the program's names is what an earlier run left.
bool IsTemporaryFolder(const QString& folder);
// The folder the program runs from, ending in "/".
QString ProgramFolder();

}  // namespace core
