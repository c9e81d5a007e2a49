// Preloaded into a test's child process (LD_PRELOAD) to give it the answers of another
// file system, to kill it at a chosen step, and to let another process move things at a
// chosen step. Steered by the environment:
//   FW_SHIM_LINK=ENOSYS|EPERM|EOPNOTSUPP   link(2) and linkat(2) fail so
//   FW_SHIM_RENAME_FLAGS=EINVAL            renameat2(2) with flags fails so
//                                          (both answer EXDEV first, as the kernel does, where
//                                          the two parents lie on different devices, and
//                                          RENAME_NOREPLACE over an existing name EEXIST)
//   FW_SHIM_FLOCK=ENOLCK|EBADF             flock(2) fails so
//   FW_SHIM_WATCH=<folder>                 the calls that change something below it are steps:
//                                          creating (open with O_CREAT, mkdir), linking,
//                                          renaming, removing, and syncing (fsync, fdatasync,
//                                          syncfs of a descriptor open below it)
//   FW_SHIM_LOG=<file>                     each step is appended there as "call path", before it runs
//   FW_SHIM_KILL_AT=<n>                    SIGKILL instead of the n-th step (from 1)
//   FW_SHIM_PAUSE_AT=<n>                   the n-th step waits until FW_SHIM_PAUSE_UNTIL
//   FW_SHIM_PAUSE_UNTIL=<file>             exists, then runs
//   FW_SHIM_SHUFFLE_AT=<n>                 before the n-th step, FW_SHIM_SHUFFLE is done, as
//   FW_SHIM_SHUFFLE=<lines>                another process would: lines "mv\tFROM\tTO" (a
//                                          rename) and "ln\tTARGET\tPATH" (a symbolic link);
//                                          a "*" in the folders of FROM, TO or PATH stands for
//                                          the first name glob(3) finds there
//   FW_SHIM_FLOCK_WAIT_FOR=<file>          the first flock(2) waits until that file exists
//   FW_SHIM_FLOCK_WAITING=<file>           made when that wait begins: all before the lock is done
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// A path whose folders may hold "*" (a name made afresh by each run): the first folder
// glob(3) finds there, then the last name as written.
static void expanded(const char* pattern, char* out, size_t size) {
    snprintf(out, size, "%s", pattern);
    const char* last = strrchr(pattern, '/');
    if (!last || !memchr(pattern, '*', (size_t)(last - pattern))) return;
    char folders[PATH_MAX];
    snprintf(folders, sizeof folders, "%.*s", (int)(last - pattern), pattern);
    glob_t found = {0};
    if (glob(folders, 0, NULL, &found) == 0 && found.gl_pathc > 0) snprintf(out, size, "%s%s", found.gl_pathv[0], last);
    globfree(&found);
}

// What FW_SHIM_SHUFFLE says, done with the kernel's calls (not this shim's).
static void shuffle(void) {
    const char* lines = getenv("FW_SHIM_SHUFFLE");
    if (!lines) return;
    char* copy = strdup(lines);
    char* save = NULL;
    for (char* line = strtok_r(copy, "\n", &save); line; line = strtok_r(NULL, "\n", &save)) {
        char* fields[3] = {NULL, NULL, NULL};
        char* rest = line;
        for (int i = 0; i < 3; ++i) fields[i] = strsep(&rest, "\t");
        if (!fields[1] || !fields[2]) continue;
        char from[PATH_MAX], to[PATH_MAX];
        expanded(fields[1], from, sizeof from);
        expanded(fields[2], to, sizeof to);
        if (strcmp(fields[0], "mv") == 0) syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
        else if (strcmp(fields[0], "ln") == 0) symlink(fields[1], to);
    }
    free(copy);
}

static void waitUntilExists(const char* file) {
    struct stat info;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (stat(file, &info) != 0) nanosleep(&pause, NULL);
}

static void step(const char* call, int dirfd, const char* path) {
    const char* watch = getenv("FW_SHIM_WATCH");
    if (!watch || !*watch || !path) return;
    char full[2 * PATH_MAX];
    resolve(dirfd, path, full, sizeof full);
    if (strncmp(full, watch, strlen(watch)) != 0) return;
    static int count = 0;
    ++count;
    const char* log = getenv("FW_SHIM_LOG");
    if (log && *log) {
        REAL(int (*)(const char*, int, ...), "open");
        const int fd = real(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            dprintf(fd, "%s %s\n", call, full);
            close(fd);
        }
    }
    const char* shuffleAt = getenv("FW_SHIM_SHUFFLE_AT");
    if (shuffleAt && atoi(shuffleAt) == count) shuffle();
    const char* killAt = getenv("FW_SHIM_KILL_AT");
    if (killAt && atoi(killAt) == count) raise(SIGKILL);
    const char* pauseAt = getenv("FW_SHIM_PAUSE_AT");
    const char* pauseUntil = getenv("FW_SHIM_PAUSE_UNTIL");
    if (pauseAt && atoi(pauseAt) == count && pauseUntil && *pauseUntil) waitUntilExists(pauseUntil);
}

// A step on what the descriptor fd is open at.
static void stepOn(const char* call, int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, path, sizeof path - 1);
    if (got <= 0) return;
    path[got] = '\0';
    step(call, AT_FDCWD, path);
}

// The device of the folder that holds path (as seen from dirfd); 0 when it cannot be told.
static dev_t parentDevice(int dirfd, const char* path) {
    char full[2 * PATH_MAX];
    resolve(dirfd, path, full, sizeof full);
    size_t end = strlen(full);
    while (end > 1 && full[end - 1] == '/') full[--end] = '\0';
    char* slash = strrchr(full, '/');
    if (slash == full) slash[1] = '\0';
    else if (slash) *slash = '\0';
    struct stat info;
    return stat(full, &info) == 0 ? info.st_dev : 0;
}

// The kernel refuses a link or a rename between two mounts before the file system is
// asked, so a file system's own answer is never seen there.
static int acrossDevices(int fromfd, const char* from, int tofd, const char* to) {
    const dev_t a = parentDevice(fromfd, from), b = parentDevice(tofd, to);
    return a != 0 && b != 0 && a != b;
}

// The answer an injected failure gives: EXDEV across devices, else the one asked for.
static int injected(int answer, int fromfd, const char* from, int tofd, const char* to) {
    if (!answer) return 0;
    return acrossDevices(fromfd, from, tofd, to) ? EXDEV : answer;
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
    const int answer = injected(errnoNamed("FW_SHIM_LINK"), AT_FDCWD, from, AT_FDCWD, to);
    if (answer) {
        errno = answer;
        return -1;
    }
    REAL(int (*)(const char*, const char*), "link");
    return real(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
    step("linkat", tofd, to);
    const int answer = injected(errnoNamed("FW_SHIM_LINK"), fromfd, from, tofd, to);
    if (answer) {
        errno = answer;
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
    int answer = flags != 0 ? injected(errnoNamed("FW_SHIM_RENAME_FLAGS"), fromfd, from, tofd, to) : 0;
    // The kernel itself refuses RENAME_NOREPLACE over a name that exists before it asks the
    // file system (exfat-fuse answers so): only a free target gets the file system's answer.
    struct stat taken;
    if (answer && answer != EXDEV && (flags & RENAME_NOREPLACE) && fstatat(tofd, to, &taken, AT_SYMLINK_NOFOLLOW) == 0)
        answer = EEXIST;
    if (answer) {
        errno = answer;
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

int fsync(int fd) {
    stepOn("fsync", fd);
    REAL(int (*)(int), "fsync");
    return real(fd);
}

int fdatasync(int fd) {
    stepOn("fdatasync", fd);
    REAL(int (*)(int), "fdatasync");
    return real(fd);
}

int syncfs(int fd) {
    stepOn("syncfs", fd);
    REAL(int (*)(int), "syncfs");
    return real(fd);
}

int flock(int fd, int operation) {
    static int waited = 0;
    const char* waitFor = getenv("FW_SHIM_FLOCK_WAIT_FOR");
    if (waitFor && *waitFor && !waited) {
        waited = 1;
        const char* waiting = getenv("FW_SHIM_FLOCK_WAITING");
        if (waiting && *waiting) {
            const int made = open(waiting, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (made >= 0) close(made);
        }
        waitUntilExists(waitFor);
    }
    if (errnoNamed("FW_SHIM_FLOCK")) {
        errno = errnoNamed("FW_SHIM_FLOCK");
        return -1;
    }
    REAL(int (*)(int, int), "flock");
    return real(fd, operation);
}
