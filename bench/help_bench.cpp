// Times the help windows and the start of platterwise with the tutorial on:
//   - the first help window shown, engine set-up (registering the help file in a fresh
//     collection) included: limit 300 ms;
//   - a topic change in an open window: limit 50 ms (the slowest of all topics);
//   - platterwise from the start of its window to its first page, tutorial on: limit 0.5 s;
//     the pane opens after that (its time is printed as well).
//   help_bench [help file]   (default: platterwise.qch in the build folder; the start of
//                             platterwise needs a sound server, e.g. scripts/pulse-server.sh)
#include "platform/helpview/helpview.h"
#include "core/paths.h"
#include "settings/settings_store.h"
#include "wizard/frm_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool Report(const char* what, double ms, double limit) {
    const bool ok = ms <= limit;
    std::printf("%-48s %8.1f ms   (limit %.0f ms) %s\n", what, ms, limit, ok ? "ok" : "TOO SLOW");
    return ok;
}

// Runs events until `done` or the time is up; the elapsed milliseconds of `timer`.
template <typename F>
double WaitFor(QElapsedTimer& timer, F done, int limitMs = 5000) {
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    // A fresh user: no collection, no settings.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    QApplication app(argc, argv);
    QApplication::setApplicationName("help_bench");
    const QString helpFile = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                      : QDir(QCoreApplication::applicationDirPath()).filePath("../platterwise.qch");
    if (!QFileInfo::exists(helpFile)) {
        std::fprintf(stderr, "no help file at %s\n", qPrintable(helpFile));
        return 2;
    }
    bool ok = true;

    QElapsedTimer t;
    t.start();
    const auto id = helpview::HtmlHelp(nullptr, helpFile + ">Main", helpview::HH_DISPLAY_TOPIC, QString("index.htm"));
    QWidget* window = helpview::Window(id);
    const double first = WaitFor(t, [&] { return window && window->isVisible(); });
    if (!id) {
        std::fprintf(stderr, "the help window did not open\n");
        return 2;
    }
    ok &= Report("first help window (engine set-up included)", first, 300);

    double slowest = 0, total = 0;
    int changes = 0;
    for (int round = 0; round < 3; ++round) {
        for (int n = 1; n <= 16; ++n) {
            t.restart();
            helpview::HtmlHelp(nullptr, helpFile + ">Main", helpview::HH_DISPLAY_TOPIC, QString("Page%1.htm").arg(n));
            QApplication::processEvents();
            const double ms = t.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            total += ms;
            ++changes;
        }
    }
    std::printf("%-48s %8.1f ms\n", "topic change, mean", total / changes);
    ok &= Report("topic change, slowest", slowest, 50);
    helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});

    // platterwise with the tutorial on, a returning user.
    settings::SetSettingsFilePath(core::UserDataFolder() + "settings.xml");
    settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", "");
    settings::WriteSetting("1", "TutorialActive", "Messages\\Tutorial", "");
    t.restart();
    wizard::frmMain main;
    if (!main.Form_Load()) {
        std::fprintf(stderr, "platterwise did not start (no recording device: start a sound server)\n");
        return ok ? 0 : 1;
    }
    main.HelpFilePath = helpFile;
    const double firstPage = WaitFor(t, [&] { return main.isVisible() && main.IsPageVisible(wizard::Page::Welcome); });
    ok &= Report("platterwise to its first page, tutorial on", firstPage, 500);
    const double pane = WaitFor(t, [&] { return main.timHelp.isActive(); });
    std::printf("%-48s %8.1f ms\n", "  ... and the tutorial pane open", pane);
    main.Form_Unload();
    return ok ? 0 : 1;
}
