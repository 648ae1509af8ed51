// Every page and panel of the CD program as a user sees it: no text cut off, none partly covered.
#include "support/discwright_fixture.h"
#include "support/text_fit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>

using namespace cdtest;

namespace {

TEST_F(DiscwrightTest, TextsFitOnEveryPageAndPanel) {
    writer.SetTray("none");
    Open(BurnList({{Wav("Track 1.wav", 5), QString("A song with a rather long name for the list")},
                   {Wav("Track 2.wav", 5), QString("B")}}));
    w->show();
    // Each state: which pages and panels show, and the long texts they can hold.
    struct State {
        const char* name;
        std::function<void()> set;
    };
    const QString longPath = files.filePath("a folder/with a long name/Track 1 of the side A.wav");
    const State states[] = {
        {"tracks, no disc", [&] {}},
        {"tracks, a disc", [&] {
             writer.SetTray("blank");
             w->timMedia_Timer();
         }},
        {"start error", [&] {
             w->picTracks->hide();
             w->lblStartError->setText("The burn list cannot be found. Click Next to enter track filenames "
                                       "manually, or click Exit to return.");
             w->picError->show();
         }},
        {"burning", [&] {
             w->picError->hide();
             w->picBurn->show();
         }},
        {"finished", [&] { w->picFinish->show(); }},
        {"failed", [&] {
             w->picFinish->hide();
             w->lblError->setText("Source File Error: (3)   The file cannot be read\r\n'" + longPath + "'");
             w->picBurnError->show();
         }},
    };
    for (const State& s : states) {
        s.set();
        testsupport::ExpectReadable(w.get(), QString("discwright %1").arg(s.name));
    }
}

}  // namespace
