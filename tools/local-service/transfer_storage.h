#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fw::local {

// The on-disk side of transfers: uploaded part files, incoming bodies and the
// assembled data file of each completed transfer.
class TransferStorage {
public:
    explicit TransferStorage(std::filesystem::path root);

    std::filesystem::path incomingFile(uint64_t number) const;
    std::filesystem::path partFile(const std::string &id, int n) const;
    std::filesystem::path dataFile(const std::string &id) const;

    // Moves an incoming body into place as part n of the transfer.
    void storePart(const std::filesystem::path &incoming, const std::string &id, int n);
    // Joins parts 1..partCount into the data file and removes the parts.
    void assemble(const std::string &id, int64_t partCount);
    void writeData(const std::string &id, const std::string &bytes);
    std::optional<std::string> readData(const std::string &id) const;
    void remove(const std::string &id);
    void removeAll();

private:
    std::filesystem::path transferFolder(const std::string &id) const;
    std::filesystem::path root_;
};

}  // namespace fw::local
