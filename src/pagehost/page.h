#pragma once
// The wizard's pages, in the order the main window declares their panels.
#include <QString>

namespace pagehost {

enum class Page {
    Welcome, Connect, Volume, RecordFrom, Record, Waveform, Split, Output,
    MP3, MP3Compress, WMA, WMACompress, WaveCopy, Finish,
};
inline constexpr int kPageCount = int(Page::Finish) + 1;

// The panel's object name ("picWelcome", "picRecordFrom", ...).
QString PageObjectName(Page page);

}  // namespace pagehost
