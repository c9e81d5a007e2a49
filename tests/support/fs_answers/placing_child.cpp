// The placing steps of a download as a process of their own, for tests that give it
// another file system's answers (fs_answers_shim.c) and kill it at a chosen step:
//   placing_child place PARTIAL NAME FOLDER MARK   places PARTIAL; once the file has its
//                                                  name, MARK records where (the record
//                                                  that a download was placed)
//   placing_child unzip ZIP                        unzips ZIP beside itself
//   placing_child sweep FOLDER                     the start's sweep of leftovers
//   placing_child keep-copy FROM TO                the history's private second name
//   placing_child hold PARTIAL GO                  takes the hold of PARTIAL and keeps it
//                                                  until GO exists; exits 3 when it is held
// Prints where the result lies; exits 0 on success, 1 on failure.
#include "model/private_file.h"
#include "transfer/download/hidden_temporary.h"
#include "transfer/download/partial_hold.h"
#include "transfer/download/place_download.h"
#include "transfer/download/unzip.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

namespace {

void writeMark(const std::filesystem::path& mark, const std::filesystem::path& placed) {
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = placed.string();
    if (::write(fd, text.data(), text.size()) < 0) std::perror("mark");
    ::fsync(fd);
    ::close(fd);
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
        } else if (command == "sweep" && argc == 3) {
            fw::removeLeftoverTemporaries(argv[2]);
        } else if (command == "hold" && argc == 4) {
            const auto hold = fw::PartialFileHold::take(argv[2]);
            if (!hold) return 3;
            while (!std::filesystem::exists(argv[3])) ::usleep(5000);
        } else if (command == "keep-copy" && argc == 4) {
            if (const int error = fw::keepPrivateCopy(argv[2], argv[3])) {
                std::fprintf(stderr, "%s\n", std::strerror(error));
                return 1;
            }
        } else {
            std::fprintf(stderr, "usage: placing_child place|unzip|sweep|keep-copy|hold ...\n");
            return 2;
        }
        std::printf("%s\n", result.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
