#pragma once
// Small files for tests: write given bytes, read a file back whole.
#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes the bytes, replacing the file; a file that cannot be written fails the test.
void WriteFile(const QString& path, const QByteArray& bytes);
// The file's bytes, or "<missing>" when it cannot be read (so a missing file never equals an
// empty one).
QByteArray ReadFile(const QString& path);

}  // namespace testsupport
