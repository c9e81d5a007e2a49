// Preloaded into a test's child process (LD_PRELOAD) to give it the answers of another
// file system, and to kill it at a chosen step. Steered by the environment:
//   FW_SHIM_LINK=ENOSYS|EPERM|EOPNOTSUPP   link(2) and linkat(2) fail so
//   FW_SHIM_RENAME_FLAGS=EINVAL            renameat2(2) with flags fails so
//   FW_SHIM_FLOCK=ENOLCK|EBADF             flock(2) fails so
//   FW_SHIM_WATCH=<folder>                 the calls that change something below it are steps:
//                                          creating (open with O_CREAT, mkdir), linking,
//                                          renaming and removing
//   FW_SHIM_LOG=<file>                     each step is appended there as "call path", before it runs
//   FW_SHIM_LOG_SYNCS=1                    fsync(2) and fdatasync(2) of what lies below the watched
//                                          folder are appended there too (they are not steps)
//   FW_SHIM_KILL_AT=<n>                    SIGKILL instead of the n-th step (from 1)
//   FW_SHIM_PAUSE_AT=<n>                   the n-th step waits until FW_SHIM_PAUSE_UNTIL
//   FW_SHIM_PAUSE_UNTIL=<file>             exists, then runs
//   FW_SHIM_FLOCK_WAIT_FOR=<file>          the first flock(2) waits until that file exists
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int errnoNamed(const char* variable) {
    const char* name = getenv(variable);
    if (!name || !*name) return 0;
    static const struct {
        const char* name;
        int value;
    } known[] = {{"ENOSYS", ENOSYS}, {"EPERM", EPERM},   {"EOPNOTSUPP", EOPNOTSUPP},
                 {"EINVAL", EINVAL}, {"ENOLCK", ENOLCK}, {"EBADF", EBADF}};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
        if (strcmp(name, known[i].name) == 0) return known[i].value;
    return atoi(name);
}

// The next definition of symbol (the C library's), as a function pointer of type T.
#define REAL(T, symbol) \
    __typeof__(T) real; \
    *(void**)(&real) = dlsym(RTLD_NEXT, symbol)

// The absolute form of path as seen from dirfd, as far as it can be told.
static void resolve(int dirfd, const char* path, char* out, size_t size) {
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        if (path[0] == '/') snprintf(out, size, "%s", path);
        else {
            char cwd[PATH_MAX];
            snprintf(out, size, "%s/%s", getcwd(cwd, sizeof cwd) ? cwd : ".", path);
        }
        return;
    }
    char link[64], folder[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t got = readlink(link, folder, sizeof folder - 1);
    folder[got > 0 ? got : 0] = '\0';
    snprintf(out, size, "%s/%s", folder, path);
}

static void waitUntilExists(const char* file) {
    struct stat info;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (stat(file, &info) != 0) nanosleep(&pause, NULL);
}

static void logLine(const char* call, const char* full) {
    const char* log = getenv("FW_SHIM_LOG");
    if (!log || !*log) return;
    REAL(int (*)(const char*, int, ...), "open");
    const int fd = real(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        dprintf(fd, "%s %s\n", call, full);
        close(fd);
    }
}

static int watched(const char* full) {
    const char* watch = getenv("FW_SHIM_WATCH");
    return watch && *watch && strncmp(full, watch, strlen(watch)) == 0;
}

static void step(const char* call, int dirfd, const char* path) {
    if (!path) return;
    char full[2 * PATH_MAX];
    resolve(dirfd, path, full, sizeof full);
    if (!watched(full)) return;
    static int count = 0;
    ++count;
    logLine(call, full);
    const char* killAt = getenv("FW_SHIM_KILL_AT");
    if (killAt && atoi(killAt) == count) raise(SIGKILL);
    const char* pauseAt = getenv("FW_SHIM_PAUSE_AT");
    const char* pauseUntil = getenv("FW_SHIM_PAUSE_UNTIL");
    if (pauseAt && atoi(pauseAt) == count && pauseUntil && *pauseUntil) waitUntilExists(pauseUntil);
}

static int creates(int flags) { return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE; }

// The mode argument, which comes only with a file to create.
#define MODE_AFTER(flags, mode)              \
    if (creates(flags)) {                    \
        va_list args;                        \
        va_start(args, flags);               \
        mode = va_arg(args, mode_t);         \
        va_end(args);                        \
    }

#define OPENAT_LIKE(name)                                       \
    int name(int dirfd, const char* path, int flags, ...) {     \
        mode_t mode = 0;                                        \
        MODE_AFTER(flags, mode)                                 \
        if (creates(flags)) step(#name, dirfd, path);           \
        REAL(int (*)(int, const char*, int, ...), #name);       \
        return real(dirfd, path, flags, mode);                  \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

#define OPEN_LIKE(name, at)                          \
    int name(const char* path, int flags, ...) {     \
        mode_t mode = 0;                             \
        MODE_AFTER(flags, mode)                      \
        return at(AT_FDCWD, path, flags, mode);      \
    }
OPEN_LIKE(open, openat)
OPEN_LIKE(open64, openat64)

int mkdir(const char* path, mode_t mode) {
    step("mkdir", AT_FDCWD, path);
    REAL(int (*)(const char*, mode_t), "mkdir");
    return real(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    step("mkdirat", dirfd, path);
    REAL(int (*)(int, const char*, mode_t), "mkdirat");
    return real(dirfd, path, mode);
}

int link(const char* from, const char* to) {
    step("link", AT_FDCWD, to);
    if (errnoNamed("FW_SHIM_LINK")) {
        errno = errnoNamed("FW_SHIM_LINK");
        return -1;
    }
    REAL(int (*)(const char*, const char*), "link");
    return real(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
    step("linkat", tofd, to);
    if (errnoNamed("FW_SHIM_LINK")) {
        errno = errnoNamed("FW_SHIM_LINK");
        return -1;
    }
    REAL(int (*)(int, const char*, int, const char*, int), "linkat");
    return real(fromfd, from, tofd, to, flags);
}

int rename(const char* from, const char* to) {
    step("rename", AT_FDCWD, to);
    REAL(int (*)(const char*, const char*), "rename");
    return real(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
    step("renameat", tofd, to);
    REAL(int (*)(int, const char*, int, const char*), "renameat");
    return real(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags) {
    step("renameat2", tofd, to);
    if (flags != 0 && errnoNamed("FW_SHIM_RENAME_FLAGS")) {
        errno = errnoNamed("FW_SHIM_RENAME_FLAGS");
        return -1;
    }
    REAL(int (*)(int, const char*, int, const char*, unsigned int), "renameat2");
    return real(fromfd, from, tofd, to, flags);
}

int unlink(const char* path) {
    step("unlink", AT_FDCWD, path);
    REAL(int (*)(const char*), "unlink");
    return real(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    step("unlinkat", dirfd, path);
    REAL(int (*)(int, const char*, int), "unlinkat");
    return real(dirfd, path, flags);
}

int rmdir(const char* path) {
    step("rmdir", AT_FDCWD, path);
    REAL(int (*)(const char*), "rmdir");
    return real(path);
}

int flock(int fd, int operation) {
    static int waited = 0;
    const char* waitFor = getenv("FW_SHIM_FLOCK_WAIT_FOR");
    if (waitFor && *waitFor && !waited) {
        waited = 1;
        waitUntilExists(waitFor);
    }
    if (errnoNamed("FW_SHIM_FLOCK")) {
        errno = errnoNamed("FW_SHIM_FLOCK");
        return -1;
    }
    REAL(int (*)(int, int), "flock");
    return real(fd, operation);
}

static void synced(const char* call, int fd) {
    const char* wanted = getenv("FW_SHIM_LOG_SYNCS");
    if (!wanted || !*wanted) return;
    char link[64], full[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, full, sizeof full - 1);
    full[got > 0 ? got : 0] = '\0';
    if (watched(full)) logLine(call, full);
}

int fsync(int fd) {
    synced("fsync", fd);
    REAL(int (*)(int), "fsync");
    return real(fd);
}

int fdatasync(int fd) {
    synced("fdatasync", fd);
    REAL(int (*)(int), "fdatasync");
    return real(fd);
}
