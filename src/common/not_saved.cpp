/*
 * Saves a setting and says why a file refused a write. SaveSetting counts a failed write as saved
 * when reading the key back gives the value asked for. NotSavedReason checks in order for a
 * missing folder, then a read-only folder or file, and otherwise blames space or size.
 * ShowNotSaved joins the lines into one positioned exclamation box.
 */
#include "common/not_saved.h"

#include "common/message_box.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFileInfo>

namespace common {

bool SaveSetting(const QString& value, const QString& key, const QString& sectionPath,
                 const QString& fileName) {
    // A refused write on a non-settings file is always a failure, since no read-back is tried.
    if (settings::WriteSetting(value, key, sectionPath, fileName)) return true;
    // A line break is never a stored value: the default tells a missing key.
    return settings::IsSettingsFile(fileName) &&
           settings::ReadSetting(key, sectionPath, fileName, QStringLiteral("\n")) == settings::StoredValue(value);
}

QString NotSavedReason(const QString& file) {
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    const QString shown = QDir::toNativeSeparators(file);
    // The folder test comes first: a file in a missing folder also fails the writable checks
    // below.
    if (!folder.isDir()) return shown + QStringLiteral(" could not be written: its folder no longer exists.");
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return shown + QStringLiteral(" is read-only.");
    return shown + QStringLiteral(" could not be written: the disk may be full, or the file would grow too large.");
}

void ShowNotSaved(const QString& what, const QString& file, const QString& title, const QString& next) {
    QString prompt = what + QStringLiteral("\r\n") + NotSavedReason(file);
    if (!next.isEmpty()) prompt += QStringLiteral("\r\n") + next;
    MsgBoxPositioned(prompt, vbExclamation, title);
}

}  // namespace common
