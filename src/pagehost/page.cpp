/*
 * Maps each wizard page to its panel's object name. The switch names every enumerator and has no
 * default, so a compiler can warn when a page is added without a name; any value outside the
 * enumerators falls through to an empty string.
 */
#include "pagehost/page.h"

namespace pagehost {

QString PageObjectName(Page page) {
    switch (page) {
    case Page::Welcome: return QStringLiteral("picWelcome");
    case Page::Connect: return QStringLiteral("picConnect");
    case Page::Volume: return QStringLiteral("picVolume");
    case Page::RecordFrom: return QStringLiteral("picRecordFrom");
    case Page::Record: return QStringLiteral("picRecord");
    case Page::Waveform: return QStringLiteral("picWaveform");
    case Page::Split: return QStringLiteral("picSplit");
    case Page::Output: return QStringLiteral("picOutput");
    case Page::MP3: return QStringLiteral("picMP3");
    case Page::MP3Compress: return QStringLiteral("picMP3Compress");
    case Page::WMA: return QStringLiteral("picWMA");
    case Page::WMACompress: return QStringLiteral("picWMACompress");
    case Page::WaveCopy: return QStringLiteral("picWaveCopy");
    case Page::Finish: return QStringLiteral("picFinish");
    }
    return {};
}

}  // namespace pagehost
