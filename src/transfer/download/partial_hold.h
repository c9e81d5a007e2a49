#pragma once
// One writer per partial download file. Two instances of the program can share one home
// (two logins of the same user each have a session bus, so each its own "single"
// instance; a home on a network share used from two machines): both would take the same
// inbox item and write the same partial file. Whoever writes a partial file, and places
// it, holds it from before the first byte until the file is placed: an exclusive
// flock(2) on the lock file "<id>.lock" beside it. The kernel lets the lock go when the
// holder ends, however it ends, so a download that a kill cut short is free to be taken
// up again.
//
// A placed download leaves the mark "<id>.placed" beside it, written while held: the
// partial file is gone then, and another instance that finds the hold free must still
// not fetch the same item a second time on its own.
//
// Where the file system cannot answer a lock (no lock daemon on a network share), the
// holder writes its owner (machine, boot, process) into the lock file and clears it when
// it lets go: a lock file that names an owner not proved gone is held (a process on
// another machine cannot be asked), one that names none or a dead one is free. Two
// takers in the same instant can both read it free there; the downloader writes at the
// byte it asked for, so two writers of one transfer still write the same bytes at the
// same places.

#include <filesystem>
#include <memory>
#include <string>

namespace fw {

// "<id>.lock" and "<id>.placed" beside the partial file "<id>.part".
std::filesystem::path partialLockPath(const std::filesystem::path& partial);
std::filesystem::path placedMarkPath(const std::filesystem::path& partial);

class PartialFileHold {
public:
    // Takes the hold of `partial` without waiting; null when another holder has it (in
    // this process or another). Makes the partial file's folder. Throws
    // std::filesystem::filesystem_error when the lock file cannot be made.
    static std::unique_ptr<PartialFileHold> take(const std::filesystem::path& partial);

    PartialFileHold(const PartialFileHold&) = delete;
    PartialFileHold& operator=(const PartialFileHold&) = delete;
    ~PartialFileHold();  // lets go; the lock file stays

    // A download of this partial file was placed (by any instance).
    bool wasPlaced() const;
    // Marks it placed, on the disk when it returns. Failures are ignored: the mark only
    // spares a second fetch.
    void markPlaced();

private:
    PartialFileHold(std::filesystem::path partial, int fd, bool ownerWritten)
        : partial_(std::move(partial)), fd_(fd), ownerWritten_(ownerWritten) {}
    std::filesystem::path partial_;
    int fd_ = -1;
    bool ownerWritten_ = false;  // held by the owner record, where no lock could be had
};

}  // namespace fw
