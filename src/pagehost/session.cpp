/*
 * Builds paths in the recording folder, decides which files the run may replace, and counts nested
 * busy scopes.
 */
#include "pagehost/session.h"

#include "core/paths.h"

#include <QFileInfo>

namespace pagehost {

QString Session::RecordFolderPath(const QString& fileName) const {
    QString folder = Recording.RecordDirectory;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + fileName;
}

bool Session::OwnsFile(const QString& path) const {
    return Made.Holds(path) || core::IsTemporaryFolder(QFileInfo(path).absolutePath());
}

BusyScope::BusyScope(Session& session, const QString& what)
    : session_(session), previous_(session.busyWhat_) {
    ++session_.busyDepth_;
    // Each scope saves the text it replaces and puts it back when destroyed, so after an inner
    // scope ends BusyWhat names the outer one again.
    session_.busyWhat_ = what;
}

BusyScope::~BusyScope() {
    --session_.busyDepth_;
    session_.busyWhat_ = previous_;
}

}  // namespace pagehost
