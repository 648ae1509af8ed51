/*
 * Turns command-line text, time texts and the engine's error and progress values into what the CD
 * window shows or uses; no widget or device is touched.
 */
#include "cdwriter/burn_rules.h"

#include "core/numbers.h"

namespace cdwriter {

// One quote is dropped at each end, each end on its own: blanks around "my list.xml" leave my
// list.xml, and a quote at only one end is dropped as well.
QString BurnListPathFromCommandLine(const QString& argumentText) {
    QString path = core::TrimBlanks(argumentText);
    if (path.startsWith('"')) path.remove(0, 1);
    if (path.endsWith('"')) path.chop(1);
    return core::TrimBlanks(path);
}

// Fields end at the first two colons, and anything after a third colon stays in s. "1:02:30"
// splits to 1, 02 and 30, giving 60 + 2 + 0.5 = 62.5 minutes when core::Val reads them as those
// numbers; a text without a colon is hours only.
double ConvertTimeDec(const QString& timeText) {
    const qsizetype first = timeText.indexOf(':');
    const qsizetype second = first < 0 ? -1 : timeText.indexOf(':', first + 1);
    const QString h = first < 0 ? timeText : timeText.left(first);
    const QString m = first < 0 ? QString() : timeText.mid(first + 1, second < 0 ? -1 : second - first - 1);
    const QString s = second < 0 ? QString() : timeText.mid(second + 1);
    return core::Val(h) * 60 + core::Val(m) + core::Val(s) / 60;
}

// Kinds 1, 2, 3 and 5 get their own text and details; any other kind, 4 among them, is a Write
// Error with the kind as its number.
QString BuildBurnErrorText(const disc::EngineError& e) {
    const QString crlf = QStringLiteral("\r\n");
    switch (e.ErrorKind) {
    case 1:
        return QStringLiteral("Device Error: (%1)   ").arg(e.DeviceErrorInfo.DeviceErrorCode) +
               e.DeviceErrorInfo.DeviceText1 + crlf + e.DeviceErrorInfo.DeviceText2 + " - " +
               e.DeviceErrorInfo.DeviceText3;
    case 2:
        return QStringLiteral("Output File Error: (%1)   ").arg(e.FileErrorInfo.FileErrorCode) +
               e.FileErrorInfo.FileErrorText + crlf + "'" + e.FileErrorInfo.FileErrorPath + "'";
    case 3:
        return QStringLiteral("Source File Error: (%1)   ").arg(e.FileErrorInfo.FileErrorCode) +
               e.FileErrorInfo.FileErrorText + crlf + "'" + e.FileErrorInfo.FileErrorPath + "'";
    case 5:
        return QStringLiteral("System Error: (%1)   ").arg(e.SystemErrorCode) + e.ErrorText;
    default:
        return QStringLiteral("Write Error: (%1)   ").arg(e.ErrorKind) + e.ErrorText;
    }
}

// The track is padded to two digits (3 shows as 03); statuses 7, 10 and any not listed give
// nullopt.
std::optional<QString> StatusText(int status, int trackNumber) {
    const QString track = QStringLiteral("%1").arg(trackNumber, 2, 10, QChar('0'));
    switch (status) {
    case 0: return QStringLiteral("Preparing Image....");
    case 1: return "Caching Image... Track " + track;
    case 2: return "Caching... Track " + track;
    case 3: return "Writing Image... Track " + track;
    case 4: return QStringLiteral("Closing Track....");
    case 5: return QStringLiteral("Writing Lead-in....");
    case 6: return QStringLiteral("Writing Lead-out....");
    case 8: return QStringLiteral("Updating Volume....");
    case 9: return QStringLiteral("Finished disc.");
    case 11: return QStringLiteral("Write Error!");
    default: return std::nullopt;
    }
}

// removed is the index the item had: with 5 items left, removing index 2 selects 2; with 4 left
// after index 4 went, 3; a single item gives 0, an empty list -1.
int NeighbourIndex(int removed, int count) {
    if (count <= 0) return -1;
    if (count == 1) return 0;
    if (count - 1 > removed) return removed;
    return removed - 1;
}

}  // namespace cdwriter
