// platterwise's start against an empty Qt main window built with the same flags:
//   ratio: process start to its first window mapped on the X server, median of alternated runs,
//          with fresh settings and with the settings a second run finds (target: at most 1.5);
//   opens: how many times settings.xml is opened up to that first window, counted with strace
//          (target: at most 3).
//   source scripts/pulse-server.sh start; xvfb-run -a build/bench/startup_bench [runs]
// platterwise ends at once without a recording device, so it needs the sound server.
#include "settings/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextStream>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"

namespace {

double Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Watches the X server for the first top-level window that a started process maps.
class MapWatch {
public:
    MapWatch() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~MapWatch() {
        if (connection_) xcb_disconnect(connection_);
    }
    bool Ok() const { return ok_; }

    // Drops what happened before a run starts.
    void Drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) std::free(e);
    }

    // The moment the first window is mapped, or a negative number after `timeout` seconds.
    double WaitForMap(double timeout) {
        const double end = Now() + timeout;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
                const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                std::free(e);
                if (mapped) return Now();
            }
            const double left = end - Now();
            if (left <= 0) return -1;
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&p, 1, int(left * 1000) + 1);
        }
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool ok_ = false;
};

struct Run {
    std::vector<std::string> argv;
    QString home;  // the child's home and per-user folders
};

// Starts the program in a process group of its own and gives the seconds to its first window;
// the group is then ended. Negative when no window came.
double TimeToFirstWindow(MapWatch& watch, const Run& run) {
    watch.Drain();
    const QByteArray home = QFile::encodeName(run.home);
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::setenv("HOME", home.constData(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::vector<char*> args;
        for (const std::string& a : run.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    const double mapped = watch.WaitForMap(20);
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return mapped < 0 ? -1 : mapped - start;
}

// Opens of files named `name` in an strace log of open calls.
int OpensOf(const QString& log, const QString& name) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    const QByteArray wanted = "/" + QFile::encodeName(name) + "\"";
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (line.contains("open") && line.contains(wanted)) ++count;
    }
    return count;
}

QString SettingsFile(const QString& home) {
    return home + "/data/Quorvane/Media Platterwise/settings.xml";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--empty-window") {
        QApplication app(argc, argv);
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Empty"));
        window.resize(800, 600);
        window.show();
        return app.exec();
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    MapWatch watch;
    if (!watch.Ok()) {
        std::printf("startup_bench needs an X server: xvfb-run -a startup_bench\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        std::printf("note: PULSE_SERVER is not set; platterwise needs a sound server to show its window\n");

    QTemporaryDir dir;
    const QString freshHome = dir.filePath("fresh");
    const QString secondHome = dir.filePath("second");
    const std::string self = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath()).toStdString();
    const Run empty{{self, "--empty-window"}, dir.filePath("empty")};
    const Run fresh{{PW_PLATTERWISE}, freshHome};
    const Run second{{PW_PLATTERWISE}, secondHome};
    QDir().mkpath(empty.home);

    // The settings a second run finds: what the first run wrote, the welcome dialog answered.
    QDir().mkpath(secondHome);
    if (TimeToFirstWindow(watch, second) < 0) {
        std::printf("platterwise showed no window (no sound server?)\n");
        return 1;
    }
    settings::SetFlavour(settings::Flavour::Main);
    settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", SettingsFile(secondHome));
    ::usleep(50000);

    std::vector<double> tEmpty, tFresh, tSecond;
    for (int i = 0; i < runs; ++i) {
        QDir(freshHome).removeRecursively();
        QDir().mkpath(freshHome);
        const double e = TimeToFirstWindow(watch, empty);
        const double f = TimeToFirstWindow(watch, fresh);
        const double e2 = TimeToFirstWindow(watch, empty);
        const double s = TimeToFirstWindow(watch, second);
        if (e < 0 || f < 0 || e2 < 0 || s < 0) {
            std::printf("a run showed no window\n");
            return 1;
        }
        tEmpty.push_back(e);
        tEmpty.push_back(e2);
        tFresh.push_back(f);
        tSecond.push_back(s);
    }
    const double mEmpty = Median(tEmpty), mFresh = Median(tFresh), mSecond = Median(tSecond);
    std::printf("start to first window, median of %d alternated runs:\n", runs);
    std::printf("  empty Qt main window        %7.1f ms\n", mEmpty * 1000);
    std::printf("  platterwise, fresh settings %7.1f ms  (ratio %.2f)\n", mFresh * 1000, mFresh / mEmpty);
    std::printf("  platterwise, second run     %7.1f ms  (ratio %.2f)\n", mSecond * 1000, mSecond / mEmpty);
    std::printf("ratio %.2f (target <= 1.5)\n", std::max(mFresh, mSecond) / mEmpty);

    // Opens before the first window, counted under strace (slower, so timed apart).
    for (const bool isFresh : {true, false}) {
        const QString home = isFresh ? freshHome : secondHome;
        if (isFresh) {
            QDir(freshHome).removeRecursively();
            QDir().mkpath(freshHome);
        }
        const QString log = dir.filePath(isFresh ? "fresh.strace" : "second.strace");
        const Run traced{{"/usr/bin/strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o",
                          QFile::encodeName(log).toStdString(), PW_PLATTERWISE},
                         home};
        if (TimeToFirstWindow(watch, traced) < 0) {
            std::printf("opens: no window under strace\n");
            continue;
        }
        std::printf("opens before the first window, %s: settings.xml %d (target <= 3), profiles.xml %d\n",
                    isFresh ? "fresh settings" : "second run", OpensOf(log, "settings.xml"),
                    OpensOf(log, "profiles.xml"));
    }
    return 0;
}
