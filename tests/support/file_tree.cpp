/*
 * Creates a uniquely named directory, fills it on request and deletes it recursively in the
 * destructor. The member helpers join a relative name to root_, create the missing parents and
 * return the resulting path; the free functions work on any path. Failures surface as
 * filesystem_error, with fail() supplying errno for system calls and streams.
 */
#include "support/file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fw::test {

namespace {

void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

FileTree::FileTree() : FileTree(std::filesystem::temp_directory_path()) {}

FileTree::FileTree(const std::filesystem::path& parent) {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and afterwards it holds the real directory name.
    std::string pattern = (parent / "fw-test-XXXXXX").native();
    if (!::mkdtemp(pattern.data())) fail("mkdtemp", pattern);
    root_ = pattern;
}

FileTree::~FileTree() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which matters because an
    // exception leaving a destructor would end the process.
    std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path FileTree::file(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path target = path(relative);
    std::filesystem::create_directories(target.parent_path());
    writeWholeFile(target, bytes);
    return target;
}

std::filesystem::path FileTree::randomFile(const std::string& relative, size_t size, uint32_t seed) {
    return file(relative, randomBytes(size, seed));
}

std::filesystem::path FileTree::sparseFile(const std::string& relative, int64_t size) {
    const std::filesystem::path target = path(relative);
    std::filesystem::create_directories(target.parent_path());
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("open", target);
    // Extending an empty file this way writes no data; the whole range reads back as zeros.
    const int result = ::ftruncate(fd, size);
    ::close(fd);
    if (result != 0) fail("ftruncate", target);
    return target;
}

std::filesystem::path FileTree::folder(const std::string& relative) {
    const std::filesystem::path target = path(relative);
    std::filesystem::create_directories(target);
    return target;
}

std::filesystem::path FileTree::symlink(const std::string& relative, const std::filesystem::path& target) {
    const std::filesystem::path link = path(relative);
    std::filesystem::create_directories(link.parent_path());
    // The target is stored as given and need not exist; a relative one resolves from the link's
    // own folder.
    std::filesystem::create_symlink(target, link);
    return link;
}

std::string randomBytes(size_t size, uint32_t seed) {
    // The standard fixes this engine's output, so equal seeds repeat the same bytes, and a shorter
    // result is a prefix of a longer one.
    std::mt19937 engine(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(engine() & 0xFF);
    return bytes;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("open for reading", path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) fail("open for writing", path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("write", path);
}

void setModificationTime(const std::filesystem::path& path, const QDateTime& time) {
    const int64_t msecs = time.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time untouched; tv_sec is then ignored.
    times[0].tv_nsec = UTIME_OMIT;
    int64_t seconds = msecs / 1000;
    int64_t rest = msecs % 1000;
    // Division truncates toward zero, but tv_nsec may not be negative. For -1500 ms, -1 and -500
    // become -2 seconds and 500 ms, stored as 500000000 ns.
    if (rest < 0) seconds -= 1, rest += 1000;  // times before 1970
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(rest * 1000000);
    // For a symbolic link, the link itself gets the time, not its target.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail("utimensat", path);
}

}  // namespace fw::test
