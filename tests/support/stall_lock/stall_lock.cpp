// Loaded with LD_PRELOAD into a process that a test runs, with PW_STALL_LOCK naming a folder: the
// process's first flock() on a work journal makes FOLDER/stalled and then waits until the test
// makes FOLDER/go, so that the test can act in the moment between opening a journal and locking
// it, which no scheduler can be relied on to show. With PW_STALL_CALL=write, the first write() to
// a work journal is held instead: the moment before a job's record of a file is in its journal.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsJournal(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, target, PATH_MAX);
    if (n <= 0) return false;
    target[n] = '\0';
    return std::strstr(target, "/Unfinished/") != nullptr;
}

void Stall(const char* folder) {
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s/stalled", folder);
    const int made = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (made >= 0) ::close(made);
    std::snprintf(path, sizeof path, "%s/go", folder);
    for (int waited = 0; waited < 120000 && ::access(path, F_OK) != 0; ++waited) ::usleep(1000);
}

// Holds the call when it is the one chosen and the first of its kind on a work journal.
void MaybeStall(const char* call, int fd) {
    static std::atomic<bool> stalled{false};
    const char* folder = std::getenv("PW_STALL_LOCK");
    const char* chosen = std::getenv("PW_STALL_CALL");
    if (!folder || std::strcmp(chosen ? chosen : "flock", call) != 0) return;
    if (!stalled.load() && IsJournal(fd) && !stalled.exchange(true)) Stall(folder);
}

}  // namespace

extern "C" int flock(int fd, int operation) {
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
    MaybeStall("flock", fd);
    return real(fd, operation);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Real = ssize_t (*)(int, const void*, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    MaybeStall("write", fd);
    return real(fd, data, size);
}
