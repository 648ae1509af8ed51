#pragma once
// Stateless file, folder and text functions shared by both programs (no windows, no desktop).
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace core {

// The platform major version the wizard branches on. Linux answers 6 (one input per device);
// tests may override it (SetWindowsMajorVersionForTesting(5) builds the several-lines branch).
int GetWindowsMajorVersion();
void SetWindowsMajorVersionForTesting(int version);  // 0 restores the real answer
bool IsNotNumber(const QString& text);
QString GetFileNameFromPath(const QString& path);
QString FormatDuration(int seconds);
// byteCount is in bytes (64-bit); fractions are kept to 1/10,000 as the old currency type did.
QString FormatFileSize(double byteCount);
double RoundTo(double value, int decimals);
// Appends the native separator ("/") unless the path is empty or already ends in one.
QString AddBackslash(const QString& path);
bool IsFolderWritable(const QString& folder);
bool FolderExists(const QString& path);
// True for a regular file that can be opened for reading; a folder, FIFO, socket or device is
// refused without being opened.
bool FileExists(const QString& path);
void DeleteFileQuietly(const QString& path);
// Writes all of `bytes` at the descriptor's position, going on after a write cut short or
// interrupted; false when the system refused a write (errno then says why).
bool WriteWhole(int fd, const QByteArray& bytes);
// Renames without replacing a file that exists at the destination: -1 with errno EEXIST then,
// and on any other failure -1 with its errno, as rename(2).
int RenameNoReplace(const char* from, const char* to);
QString GetShortPath(const QString& path);

// Removes the entries of `folder` whose names begin with `prefix` (hidden work folders a killed
// run left behind), each file or whole folder, except those whose names begin with `except` (when
// given); a link is removed, never followed. Only for names no running copy of the program can be
// using: the caller holds the program's single-instance lock. Answers how many entries went.
int RemoveLeftovers(const QString& folder, const QString& prefix, const QString& except = QString());

// What the settings store gives back for a value once it has written it (settings::StoredValue).
// The store sits above core, so the caller hands it in.
using StoredForm = QString (*)(const QString& value);

// Whether a folder's path can be stored in a settings file and read back as the same folder: its
// text comes back from the store unchanged (`storedForm`: no line break, no "</", no leading
// blank or double quote), and its bytes are valid text (a name whose bytes are no UTF-8 does not
// come back as the same folder).
bool PathStorable(const QString& path, StoredForm storedForm);

}  // namespace core
