// Loaded with LD_PRELOAD into a process that a test runs: the process sees a plainer file system
// than the test's own, as a user's files may well lie on one.
//   PW_NO_UNNAMED_FILES=FOLDER   FOLDER stands for where a FAT or exFAT stick is mounted (often
//                                through FUSE): an unnamed file (O_TMPFILE) made in it or in any
//                                folder below it is refused with EOPNOTSUPP, as such a stick
//                                refuses it
//   PW_NO_BIRTH_TIME=1           statx() answers without a birth time, as on ext2 or on ext4 with
//                                small inodes, which keep none
// Unset, every call goes through as it came.
//
// The library defines open() and its kin itself: the C library's inline checked wrappers and its
// renaming of open() to open64() must not stand in the way, so neither is asked for here.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool Unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

bool NeedsMode(int flags) { return (flags & O_CREAT) != 0 || Unnamed(flags); }

// Whether the folder `path` (relative to `dirfd`) is the stick's folder or one below it.
bool OnTheStick(int dirfd, const char* path) {
    const char* stick = std::getenv("PW_NO_UNNAMED_FILES");
    if (!stick || !*stick || !path) return false;
    char full[2 * PATH_MAX + 2];
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        std::snprintf(full, sizeof full, "%s", path);
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        char base[PATH_MAX];
        const ssize_t n = ::readlink(link, base, sizeof base - 1);
        if (n <= 0) return false;
        base[n] = '\0';
        std::snprintf(full, sizeof full, "%s/%s", base, path);
    }
    char folder[PATH_MAX];
    char mount[PATH_MAX];
    if (!::realpath(full, folder) || !::realpath(stick, mount)) return false;
    const size_t length = std::strlen(mount);
    return std::strncmp(folder, mount, length) == 0 && (folder[length] == '\0' || folder[length] == '/');
}

bool Refused(int dirfd, const char* path, int flags) {
    if (!Unnamed(flags) || !OnTheStick(dirfd, path)) return false;
    errno = EOPNOTSUPP;
    return true;
}

}  // namespace

#define PW_TAKE_MODE(flags)                       \
    mode_t mode = 0;                              \
    if (NeedsMode(flags)) {                       \
        va_list rest;                             \
        va_start(rest, flags);                    \
        mode = mode_t(va_arg(rest, unsigned int)); \
        va_end(rest);                             \
    }

extern "C" int open(const char* path, int flags, ...) {
    PW_TAKE_MODE(flags)
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    return Refused(AT_FDCWD, path, flags) ? -1 : real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    PW_TAKE_MODE(flags)
    static const auto real = Next<int (*)(const char*, int, ...)>("open64");
    return Refused(AT_FDCWD, path, flags) ? -1 : real(path, flags, mode);
}

extern "C" int openat(int dirfd, const char* path, int flags, ...) {
    PW_TAKE_MODE(flags)
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    return Refused(dirfd, path, flags) ? -1 : real(dirfd, path, flags, mode);
}

extern "C" int openat64(int dirfd, const char* path, int flags, ...) {
    PW_TAKE_MODE(flags)
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
    return Refused(dirfd, path, flags) ? -1 : real(dirfd, path, flags, mode);
}

// What a checked build calls when the flags are not known as it compiles.
extern "C" int __open_2(const char* path, int flags) {
    static const auto real = Next<int (*)(const char*, int)>("__open_2");
    return Refused(AT_FDCWD, path, flags) ? -1 : real(path, flags);
}

extern "C" int __open64_2(const char* path, int flags) {
    static const auto real = Next<int (*)(const char*, int)>("__open64_2");
    return Refused(AT_FDCWD, path, flags) ? -1 : real(path, flags);
}

extern "C" int __openat_2(int dirfd, const char* path, int flags) {
    static const auto real = Next<int (*)(int, const char*, int)>("__openat_2");
    return Refused(dirfd, path, flags) ? -1 : real(dirfd, path, flags);
}

extern "C" int __openat64_2(int dirfd, const char* path, int flags) {
    static const auto real = Next<int (*)(int, const char*, int)>("__openat64_2");
    return Refused(dirfd, path, flags) ? -1 : real(dirfd, path, flags);
}

extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* info) {
    static const auto real = Next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    const int result = real(dirfd, path, flags, mask, info);
    if (result == 0 && std::getenv("PW_NO_BIRTH_TIME")) {
        info->stx_mask &= ~unsigned(STATX_BTIME);
        info->stx_btime = {};
    }
    return result;
}
