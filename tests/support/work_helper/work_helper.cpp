// Does one job of the program's as platterwise does it, for the tests of what a killed run
// leaves behind (the test kills this process with SIGKILL):
//   work_helper copy FOLDER SOURCE...   copies the sources into FOLDER (a source may be a pipe that
//                                       the test feeds slowly, so that the kill finds the copy
//                                       under way)
//   work_helper split FOLDER            splits FOLDER/recording.wav into two tracks and is killed
//                                       (by itself, SIGKILL) after the first track file
//   work_helper split-whole FOLDER      the same split, killed as it moves on to the next page
//                                       (the tracks and their list whole, the recording gone)
// The per-user data folder comes from the environment, as the test's own.
#include "common/shell.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "tracks/split_page.h"

#include <QApplication>
#include <QTimer>
#include <csignal>

namespace {

class ReplaceAll : public common::FileOperationHandler {
public:
    bool ConfirmReplace(const QString&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2) return 2;
    const QString mode = args.takeFirst();
    const QString folder = args.takeFirst();
    testsupport::FakeMessages messages;
    if (mode == QLatin1String("copy")) {
        ReplaceAll replace;
        const QString result = common::ShellFileOperation(args, folder, common::FO_COPY, 0,
                                                          QStringLiteral("Please Wait..."), &replace);
        return result.isEmpty() ? 0 : 1;
    }
    if (mode == QLatin1String("split") || mode == QLatin1String("split-whole")) {
        const bool whole = mode == QLatin1String("split-whole");
        testsupport::FakeWizardHost host;
        host.session.Recording.RecordDirectory = folder + "/";
        host.session.Recording.RecordingFile = folder + "/recording.wav";
        host.session.Waveform.DrawScale = 50;
        host.session.Tracks.Marks = {{0, 150}, {250, 250}};  // 0 to 3 s and 5 to 10 s
        host.ShowOnly(pagehost::Page::Waveform);
        tracks::SplitPage page(host);
        if (whole) {
            host.enterPage = [](pagehost::Page page) {
                if (page == pagehost::Page::Output) std::raise(SIGKILL);
                return true;
            };
        } else {
            // The split gives the event loop a turn after each track file.
            QTimer::singleShot(0, [] { std::raise(SIGKILL); });
        }
        page.StartSplitTracks();
        return 3;  // not killed: the split never let events run
    }
    return 2;
}
