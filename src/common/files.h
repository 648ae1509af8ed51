#pragma once
// Stateless file, folder and text functions shared by both programs.
#include <QString>
#include <cstdint>

class QWidget;

namespace common {

// The per-user data folder (generic data location + "Quorvane/Media Platterwise/"), ending in
// "/"; both levels are created when missing, at every call.
QString UserDataFolder();
// The platform major version the wizard branches on. Linux answers 6 (one input per device);
// tests may override it (SetWindowsMajorVersionForTesting(5) builds the several-lines branch).
int GetWindowsMajorVersion();
void SetWindowsMajorVersionForTesting(int version);  // 0 restores the real answer
bool IsNotNumber(const QString& text);
QString GetFileNameFromPath(const QString& path);
void OpenDocument(const QString& target);
int ShellOpenFile(const QString& path);
QString FormatDuration(int seconds);
// byteCount is in bytes (64-bit); fractions are kept to 1/10,000 as the old currency type did.
QString FormatFileSize(double byteCount);
double RoundTo(double value, int decimals);
// Appends the native separator ("/") unless the path is empty or already ends in one.
QString AddBackslash(const QString& path);
bool IsFolderWritable(const QString& folder);
bool FolderExists(const QString& path);
bool FileExists(const QString& path);
void DeleteFileQuietly(const QString& path);
QString GetShortPath(const QString& path);
// The system's temporary folder for recordings: a private per-user folder (0700) under the
// cache location, created when missing, ending in "/".
QString TemporaryFolder();
// The folder the program runs from, ending in "/".
QString ProgramFolder();

}  // namespace common
