#pragma once
// What the program says when a file would not take what the user typed or chose.
#include <QString>

namespace common {

// Writes the key as settings::WriteSetting does; true when the file holds the value afterwards.
// A write the file refuses still counts when the file already holds what a later read of the
// value gives (the writer may only have wanted to lay the line out anew).
bool SaveSetting(const QString& value, const QString& key, const QString& sectionPath,
                 const QString& fileName);

// One line that names the file and the likely reason its write failed: its folder is gone, it or
// its folder is read-only, or else the disk is full or the file would grow too large.
QString NotSavedReason(const QString& file);

// The positioned box with the exclamation icon: `what` on the first line, NotSavedReason(file)
// on the second and, when given, `next` (where the user stands now) on the third.
void ShowNotSaved(const QString& what, const QString& file, const QString& title,
                  const QString& next = QString());

}  // namespace common
