// Does one job of the program's as platterwise does it, for the tests of what a killed run
// leaves behind (the test kills this process with SIGKILL):
//   work_helper copy FOLDER SOURCE...   copies the sources into FOLDER (a source may be a pipe that
//                                       the test feeds slowly, so that the kill finds the copy
//                                       under way)
//   work_helper split FOLDER            splits FOLDER/recording.wav into two tracks and is killed
//                                       (by itself, SIGKILL) after the first track file; asked
//                                       about files standing at the tracks' names, it answers Yes
//   work_helper split-whole FOLDER      the same split, killed as it moves on to the next page
//                                       (the tracks and their list whole, the recording gone)
//   work_helper split-ends FOLDER       the same split, run to its end; prints the prompt of
//                                       every box it showed, one a line, then "waveform page" when
//                                       the split put the waveform page back
//   work_helper record FOLDER           clicks Record with FOLDER as the recording folder, answering
//                                       Yes to every question; prints the prompt of every box it
//                                       showed, one a line, then "recording" when a capture runs
//   work_helper jobs FOLDER COUNT       runs COUNT jobs one after the other, each making one file
//                                       in FOLDER, naming it in its journal, making it whole and
//                                       ending; FOLDER/../jobs-done is made once the last has ended
//   work_helper start FOLDER            does the start's clean-up of unfinished work and prints how
//                                       many files went (FOLDER is not used)
//   work_helper taken FOLDER            tries to make FOLDER/taken and finds it taken (the test made
//                                       it), makes FOLDER/made instead, and is killed (by itself,
//                                       SIGKILL) before its job ends
//   work_helper make FOLDER NAME...     makes each FOLDER/NAME holding "half" and names it, then is
//                                       killed (by itself, SIGKILL)
//   work_helper hold FOLDER             makes FOLDER/held and names it, makes FOLDER/ready, waits
//                                       until the test makes FOLDER/end, then ends its job
// The per-user data folder comes from the environment, as the test's own.
#include "common/shell.h"
#include "core/work_journal.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "tracks/split_page.h"
#include "wizard/record_page.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <unistd.h>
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
    // Makes the file through the journal, as the program's jobs do, and writes it.
    const auto make = [](core::WorkJournal& journal, const QString& path, const QByteArray& bytes) {
        const int fd = journal.Create(path, 0644);
        if (fd < 0) return false;
        const bool made = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && made;
    };
    if (mode == QLatin1String("jobs")) {
        const int count = args.value(0).toInt();
        for (int n = 0; n < count; ++n) {
            core::WorkJournal journal;
            if (!make(journal, folder + QStringLiteral("/finished-") + QString::number(n), "whole")) return 5;
            if (!journal.End()) return 4;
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
        if (make(journal, folder + QStringLiteral("/taken"), "ours")) return 5;  // the test made it
        if (errno != EEXIST) return 6;
        if (!make(journal, folder + QStringLiteral("/made"), "half")) return 4;
        std::raise(SIGKILL);
        return 3;
    }
    if (mode == QLatin1String("make")) {
        core::WorkJournal journal;
        for (const QString& name : args)
            if (!make(journal, folder + QLatin1Char('/') + name, "half")) return 4;
        std::raise(SIGKILL);
        return 3;
    }
    if (mode == QLatin1String("hold")) {
        core::WorkJournal journal;
        if (!make(journal, folder + QStringLiteral("/held"), "whole")) return 4;
        QFile ready(folder + QStringLiteral("/ready"));
        if (!ready.open(QIODevice::WriteOnly)) return 6;
        ready.close();
        for (int waited = 0; !QFile::exists(folder + QStringLiteral("/end")); ++waited) {
            if (waited > 120000) return 7;
            QThread::msleep(1);
        }
        return journal.End() ? 0 : 8;
    }
    if (mode == QLatin1String("split") || mode == QLatin1String("split-whole") || mode == QLatin1String("split-ends")) {
        const bool whole = mode == QLatin1String("split-whole");
        const bool ends = mode == QLatin1String("split-ends");
        testsupport::FakeWizardHost host;
        host.session.Recording.RecordDirectory = folder + "/";
        host.session.Recording.RecordingFile = folder + "/recording.wav";
        host.session.Waveform.DrawScale = 50;
        host.session.Tracks.Marks = {{0, 150}, {250, 250}};  // 0 to 3 s and 5 to 10 s
        host.ShowOnly(pagehost::Page::Waveform);
        tracks::SplitPage page(host);
        // Files an earlier run left at the tracks' names: this session's user lets them go.
        messages.answers = {common::vbYes};
        if (whole) {
            host.enterPage = [](pagehost::Page page) {
                if (page == pagehost::Page::Output) std::raise(SIGKILL);
                return true;
            };
        } else if (!ends) {
            // The split gives the event loop a turn after each track file.
            QTimer::singleShot(0, [] { std::raise(SIGKILL); });
        }
        page.StartSplitTracks();
        if (ends) {
            for (const QString& prompt : messages.Prompts()) std::printf("%s\n", qPrintable(prompt));
            if (host.IsPageVisible(pagehost::Page::Waveform)) std::printf("waveform page\n");
            return 0;
        }
        return 3;  // not killed: the split never let events run
    }
    if (mode == QLatin1String("record")) {
        testsupport::FakeWizardHost host;
        host.session.Recording.RecordDirectory = folder + "/";
        host.session.Recording.RecordLimit = 60;
        host.ShowOnly(pagehost::Page::Record);
        wizard::RecordPage page(host);
        messages.answers = {common::vbYes, common::vbYes};
        page.cmdRec_Click();
        for (const QString& prompt : messages.Prompts()) std::printf("%s\n", qPrintable(prompt));
        if (page.IsRecording()) std::printf("recording\n");
        return 0;
    }
    return 2;
}
