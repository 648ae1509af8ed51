/*
 * Runs a test body in a forked child and brings its bytes back over a pipe, and caps a child's
 * address space at its present size plus a margin.
 */
#include "support/child_run.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ChildOutcome RunInChild(const std::function<QByteArray()>& body) {
    ChildOutcome outcome;
    int report[2];
    // A status of -1 with an empty report means no child ran.
    if (::pipe(report) != 0) return {-1, {}};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return {-1, {}};
    }
    if (child == 0) {
        ::close(report[0]);
        const QByteArray text = body();
        (void)!::write(report[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    char buffer[512];
    // The loop ends at end of file, once the child's write end is closed by its exit or death, so
    // waitpid is reached only after the child stops writing.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) outcome.report.append(buffer, n);
    ::close(report[0]);
    if (::waitpid(child, &outcome.status, 0) != child) outcome.status = -1;
    return outcome;
}

bool LimitAddressSpaceToCurrentPlus(rlim_t extraBytes) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages <= 0) return false;
    // The first field of statm counts pages: 25600 pages of 4096 bytes plus 64 MiB extra gives
    // 104857600 + 67108864 = 171966464 bytes.
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + extraBytes;
    const struct rlimit r{limit, limit};
    return ::setrlimit(RLIMIT_AS, &r) == 0;
}

}  // namespace testsupport
