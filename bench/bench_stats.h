#pragma once
// What the benchmarks measure with: the median of their runs, the process's peak resident size,
// and a message service that answers every box with OK (counting them) so nothing waits.
#include "common/message_box.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// VmHWM in kB; -1 when it cannot be read.
inline long VmHwmKb() {
    long kb = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
        std::fclose(f);
    }
    return kb;
}

// The folder the benchmarks keep their generated recordings in: the first argument, else
// "platterwise-bench" in the user's cache folder.
inline QString BenchCacheFolder(int argc, char** argv) {
    if (argc > 1) {
        const QString given = QString::fromLocal8Bit(argv[1]);
        if (!given.isEmpty()) return given;
    }
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    return (xdg.isEmpty() ? QDir::homePath() + "/.cache" : xdg) + "/platterwise-bench";
}

class QuietMessages : public common::MessageService {
public:
    int Show(const common::MessageRequest&) override {
        ++shown;
        return common::vbOK;
    }
    int shown = 0;
};
