// Loaded with LD_PRELOAD into a process that a test runs, with PW_FAIL_JOURNAL_REMOVAL set: every
// removal of a work journal fails as on a file system gone read-only, so that the test can see
// what a job does when its journal stays behind.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool Refused(const char* path) {
    return std::getenv("PW_FAIL_JOURNAL_REMOVAL") && path && std::strstr(path, "/Unfinished/job-");
}

}  // namespace

extern "C" int unlink(const char* path) {
    using Real = int (*)(const char*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "unlink"));
    if (Refused(path)) {
        errno = EROFS;
        return -1;
    }
    return real(path);
}

extern "C" int unlinkat(int dirfd, const char* path, int flags) {
    using Real = int (*)(int, const char*, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (Refused(path)) {
        errno = EROFS;
        return -1;
    }
    return real(dirfd, path, flags);
}
