/*
 * Keeps transfer bytes in files below one root: bodies in incoming/body-N, and for each transfer a
 * folder with its part-N files and a data file. Uploaded bytes go through storePart and then
 * assemble; writeData fills the data file directly. The object remembers nothing but the root and
 * takes no lock, so callers must order their calls on the same transfer.
 */
#include "transfer_storage.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace fw::local {

namespace fs = std::filesystem;

// Folders that already exist are no error, so files from an earlier run stay in place.
TransferStorage::TransferStorage(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_ / "incoming");
    fs::create_directories(root_ / "transfers");
}

fs::path TransferStorage::incomingFile(uint64_t number) const {
    return root_ / "incoming" / ("body-" + std::to_string(number));
}

fs::path TransferStorage::transferFolder(const std::string &id) const {
    return root_ / "transfers" / id;
}

fs::path TransferStorage::partFile(const std::string &id, int n) const {
    return transferFolder(id) / ("part-" + std::to_string(n));
}

fs::path TransferStorage::dataFile(const std::string &id) const {
    return transferFolder(id) / "data";
}

// The folder must exist before the rename. A rename moves the file without copying its bytes,
// which needs both paths on one file system, and it replaces an earlier upload of the same part.
void TransferStorage::storePart(const fs::path &incoming, const std::string &id, int n) {
    fs::create_directories(transferFolder(id));
    fs::rename(incoming, partFile(id, n));
}

void TransferStorage::assemble(const std::string &id, int64_t partCount) {
    fs::create_directories(transferFolder(id));
    const auto target = dataFile(id);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 20);
    for (int64_t n = 1; n <= partCount; ++n) {
        const auto part = partFile(id, static_cast<int>(n));
        std::ifstream in(part, std::ios::binary);
        // The last read of a part comes up short and ends the loop, yet gcount() still tells how
        // much arrived: a part of 2.5 MiB is written as 1, 1 and 0.5 MiB.
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            out.write(buffer.data(), in.gcount());
        }
        std::error_code ignored;
        fs::remove(part, ignored);
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + target.string());
}

// Replaces whatever the data file held. A stream keeps its error state, so the one test after
// flush() also catches a failed open or write.
void TransferStorage::writeData(const std::string &id, const std::string &bytes) {
    fs::create_directories(transferFolder(id));
    std::ofstream out(dataFile(id), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + dataFile(id).string());
}

// Gives nullopt when the file cannot be opened, but an empty string for an empty file. The whole
// content is held in memory.
std::optional<std::string> TransferStorage::readData(const std::string &id) const {
    std::ifstream in(dataFile(id), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes parts and data file together; an id without a folder is no error.
void TransferStorage::remove(const std::string &id) {
    std::error_code ignored;
    fs::remove_all(transferFolder(id), ignored);
}

void TransferStorage::removeAll() {
    std::error_code ignored;
    // If the folder cannot be opened, the iterator starts at its end and the loop does nothing.
    // Incoming bodies are left alone.
    for (const auto &entry : fs::directory_iterator(root_ / "transfers", ignored))
        fs::remove_all(entry.path(), ignored);
}

}  // namespace fw::local
