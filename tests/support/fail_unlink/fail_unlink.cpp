// Loaded with LD_PRELOAD into a process that a test runs, with PW_FAIL_JOURNAL_REMOVAL set: every
// removal of a work journal fails as on a file system gone read-only, so that the test can see
// what a job does when its journal stays behind. With PW_FAIL_UNLINK_NAME set, every removal of a
// file of that name (in any folder) fails as for a file marked immutable.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The errno a removal of `path` fails with, 0 when it may go on.
int Refused(const char* path) {
    if (!path) return 0;
    if (std::getenv("PW_FAIL_JOURNAL_REMOVAL") && std::strstr(path, "/Unfinished/job-")) return EROFS;
    const char* name = std::getenv("PW_FAIL_UNLINK_NAME");
    const char* slash = std::strrchr(path, '/');
    if (name && std::strcmp(slash ? slash + 1 : path, name) == 0) return EPERM;
    return 0;
}

}  // namespace

extern "C" int unlink(const char* path) {
    using Real = int (*)(const char*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "unlink"));
    if (const int error = Refused(path)) {
        errno = error;
        return -1;
    }
    return real(path);
}

extern "C" int unlinkat(int dirfd, const char* path, int flags) {
    using Real = int (*)(int, const char*, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (const int error = Refused(path)) {
        errno = error;
        return -1;
    }
    return real(dirfd, path, flags);
}
