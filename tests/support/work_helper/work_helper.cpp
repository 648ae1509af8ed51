// Does one job of the program's as platterwise does it, for the tests of what a killed run
// leaves behind (the test kills this process with SIGKILL):
//   work_helper copy FOLDER SOURCE...   copies the sources into FOLDER (a source may be a pipe that
//                                       the test feeds slowly, so that the kill finds the copy
//                                       under way)
//   work_helper split FOLDER            splits FOLDER/recording.wav into two tracks and is killed
//                                       (by itself, SIGKILL) after the first track file
//   work_helper split-whole FOLDER      the same split, killed as it moves on to the next page
//                                       (the tracks and their list whole, the recording gone)
//   work_helper jobs FOLDER COUNT       runs COUNT jobs one after the other, each naming one file
//                                       in its journal, making it whole in FOLDER and ending;
//                                       FOLDER/../jobs-done is made once the last job has ended
//   work_helper start FOLDER            does the start's clean-up of unfinished work and prints how
//                                       many files went (FOLDER is not used)
//   work_helper taken FOLDER            names FOLDER/taken, finds it taken (the test made it) and
//                                       takes the name back, makes FOLDER/made instead, and is
//                                       killed (by itself, SIGKILL) before its job ends
// The per-user data folder comes from the environment, as the test's own.
#include "common/shell.h"
#include "core/work_journal.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "tracks/split_page.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <cstdio>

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
    if (mode == QLatin1String("jobs")) {
        const int count = args.value(0).toInt();
        for (int n = 0; n < count; ++n) {
            const QString path = folder + QStringLiteral("/finished-") + QString::number(n);
            core::WorkJournal journal;
            if (!journal.Add(path)) return 4;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write("whole") != 5) return 5;
            file.close();
            journal.End();
        }
        QFile done(folder + QStringLiteral("/../jobs-done"));
        return done.open(QIODevice::WriteOnly) ? 0 : 6;
    }
    if (mode == QLatin1String("start")) {
        std::printf("%d\n", core::RemoveUnfinishedWork());
        return 0;
    }
    if (mode == QLatin1String("taken")) {
        core::WorkJournal journal;
        const QString taken = folder + QStringLiteral("/taken");
        if (!journal.Add(taken)) return 4;
        QFile first(taken);
        if (first.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return 5;  // the test made it
        journal.WithdrawLast();
        const QString made = folder + QStringLiteral("/made");
        if (!journal.Add(made)) return 4;
        QFile second(made);
        if (!second.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return 5;
        second.close();
        std::raise(SIGKILL);
        return 3;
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
