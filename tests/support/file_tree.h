#pragma once
// A private folder for one test, removed with everything in it when the test ends,
// and small helpers to lay out files in it.

#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <string>

namespace fw::test {

class FileTree {
public:
    FileTree();
    // Under another folder than the system's temporary one (a different file system).
    explicit FileTree(const std::filesystem::path& parent);
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

    // Each creates missing parent folders and returns the absolute path.
    std::filesystem::path file(const std::string& relative, const std::string& bytes);
    std::filesystem::path randomFile(const std::string& relative, size_t size, uint32_t seed = 1);
    // A file of the given size that occupies no disk blocks.
    std::filesystem::path sparseFile(const std::string& relative, int64_t size);
    std::filesystem::path folder(const std::string& relative);
    std::filesystem::path symlink(const std::string& relative, const std::filesystem::path& target);

private:
    std::filesystem::path root_;
};

std::string randomBytes(size_t size, uint32_t seed = 1);
std::string readWholeFile(const std::filesystem::path& path);
void writeWholeFile(const std::filesystem::path& path, const std::string& bytes);
void setModificationTime(const std::filesystem::path& path, const QDateTime& time);

}  // namespace fw::test
