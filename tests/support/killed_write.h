#pragma once
// A process killed in the middle of a long write, at a chosen byte, the way `kill -9`,
// a crash or a power cut leaves the disk: for death-test children. And a second file
// system beside the test's own folders, for the moves that become copies.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace fw::test {

// Runs fn with no file to be written beyond its first `bytes` bytes: the first write past
// them kills the process with SIGXFSZ (without a core file). Never returns.
template <class Fn>
[[noreturn]] void runUntilKilledWritingPast(rlim_t bytes, Fn fn) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    rlimit tight{};
    ::getrlimit(RLIMIT_FSIZE, &tight);
    tight.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    std::signal(SIGXFSZ, SIG_DFL);
    fn();
    std::_Exit(0);
}

// /dev/shm is a tmpfs on Linux; whether it is another file system than `here` (and so a
// place that a rename from here cannot reach).
inline bool memoryIsAnotherFileSystemThan(const std::filesystem::path& here) {
    struct stat memory {}, disk {};
    return ::stat("/dev/shm", &memory) == 0 && ::stat(here.c_str(), &disk) == 0 && memory.st_dev != disk.st_dev &&
           ::access("/dev/shm", W_OK) == 0;
}

}  // namespace fw::test
