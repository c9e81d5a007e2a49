// The placing steps of a download as a process of their own, for tests that give it
// another file system's answers (fs_answers_shim.c) and kill it at a chosen step:
//   placing_child place PARTIAL NAME FOLDER MARK   places PARTIAL; once the file has its
//                                                  name, MARK records where (the record
//                                                  that a download was placed)
//   placing_child unzip ZIP                        unzips ZIP beside itself
//   placing_child sweep FOLDER...                  the start's sweep of leftovers
//   placing_child keep-copy FROM TO                the history's private second name
//   placing_child hold PARTIAL GO [TOLD]           takes the hold of PARTIAL, writes TOLD once
//                                                  it has it, and keeps it until GO exists;
//                                                  exits 3 when it is held
//   placing_child hold-folder FOLDER TOLD GO       makes a held unzip folder in FOLDER,
//                                                  writes TOLD once it has it, and when GO
//                                                  exists, exits 0 only if it still holds
//                                                  that folder under its name (3 if not)
//   placing_child abandon-folder FOLDER PREFIX     makes a held folder, then ends as a
//   placing_child abandon-claim TO                 kill would, leaving it (or a claim of
//                                                  TO with its empty placeholder) behind
// Prints where the result lies; exits 0 on success, 1 on failure.
#include "model/private_file.h"
#include "transfer/download/hidden_temporary.h"
#include "transfer/download/partial_hold.h"
#include "transfer/download/place_download.h"
#include "transfer/download/unzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void writeMark(const std::filesystem::path& mark, const std::filesystem::path& placed) {
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = placed.string();
    if (::write(fd, text.data(), text.size()) < 0) std::perror("mark");
    ::fsync(fd);
    ::close(fd);
}

void waitUntilExists(const std::filesystem::path& file) {
    while (!std::filesystem::exists(file)) ::usleep(10'000);
}

bool stillHeld(const fw::HeldTemporary& held) {
    struct stat open {}, named {};
    const std::filesystem::path lock = held.path() / fw::kFolderLockName;
    return ::fstat(held.fd(), &open) == 0 && ::lstat(lock.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Makes the claim's empty placeholder as the claim does, and is killed before the rename.
[[noreturn]] void abandonClaim(const std::filesystem::path& to) {
    std::error_code error;
    fw::ClaimRecord record(to, error);
    const int placeholder = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat made {};
    if (error || placeholder < 0 || ::fstat(placeholder, &made) != 0 || record.notePlaceholder(made)) std::_Exit(1);
    std::raise(SIGKILL);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        std::filesystem::path result;
        if (command == "place" && argc == 6) {
            const std::filesystem::path mark = argv[5];
            result = fw::placeDownloadedFile(argv[2], QString::fromUtf8(argv[3]), argv[4],
                                             [&](const std::filesystem::path& placed) { writeMark(mark, placed); });
        } else if (command == "unzip" && argc == 3) {
            result = fw::unzip(argv[2]);
        } else if (command == "sweep" && argc >= 3) {
            fw::removeLeftoverTemporaries(std::vector<std::filesystem::path>(argv + 2, argv + argc));
        } else if (command == "hold-folder" && argc == 5) {
            std::error_code error;
            const fw::HeldTemporary held = fw::HeldTemporary::createFolder(argv[2], fw::kUnzipPrefix, error);
            if (error) return 1;
            writeMark(argv[3], held.path());
            waitUntilExists(argv[4]);
            return stillHeld(held) ? 0 : 3;
        } else if (command == "abandon-folder" && argc == 4) {
            std::error_code error;
            const fw::HeldTemporary held = fw::HeldTemporary::createFolder(argv[2], argv[3], error);
            if (error) return 1;
            std::raise(SIGKILL);
        } else if (command == "abandon-claim" && argc == 3) {
            abandonClaim(argv[2]);
        } else if (command == "hold" && (argc == 4 || argc == 5)) {
            const auto hold = fw::PartialFileHold::take(argv[2]);
            if (!hold) return 3;
            if (argc == 5) writeMark(argv[4], argv[2]);
            waitUntilExists(argv[3]);
        } else if (command == "keep-copy" && argc == 4) {
            if (const int error = fw::keepPrivateCopy(argv[2], argv[3])) {
                std::fprintf(stderr, "%s\n", std::strerror(error));
                return 1;
            }
        } else {
            std::fprintf(stderr, "usage: placing_child place|unzip|sweep|keep-copy|hold|hold-folder|abandon-folder|"
                                 "abandon-claim ...\n");
            return 2;
        }
        std::printf("%s\n", result.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
