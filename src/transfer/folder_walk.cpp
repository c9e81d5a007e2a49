// The deep walk of one handed-over folder. Hidden files are included; symbolic links
// are listed but neither followed nor sent; anything unreadable is passed over, so a
// folder with one locked corner still sends the rest.

#include "service/errors.h"
#include "transfer/file_properties.h"
#include "transfer/send_plan.h"

#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace fw {

namespace {

struct PendingFolder {
    std::filesystem::path path;
    std::string relative;  // path inside the handed-over folder, "/"-separated; empty at the top
};

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

// Opens a folder without following a link that replaced it since it was examined.
OpenFolder openFolder(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) ::close(fd);
    return OpenFolder(dir);
}

}  // namespace

bool isSkippedFileName(const char* name) {
    return std::strcmp(name, ".DS_Store") == 0 || std::strcmp(name, "Thumbs.db") == 0;
}

QString itemNameFromBytes(const std::string& bytes) {
    const QByteArray raw = QByteArray::fromStdString(bytes);
    // A leading U+FEFF is part of the name, not a byte-order mark to drop.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString name = decode(raw);
    // Invalid sequences decode to U+FFFD and do not survive the way back; such a name
    // could not be written to the service's JSON or the archive as the user sees it.
    if (decode.hasError())
        throw AppError(QStringLiteral("“") + name + QStringLiteral("” has a name that isn't valid UTF-8."));
    return name;
}

std::vector<SendItem> walkFolder(const std::filesystem::path& folder) {
    const std::string base = folder.filename().native();

    std::vector<SendItem> items;
    // Depth first with an explicit stack: each folder is read to its end and closed
    // before the next is opened, so deep trees cost no file descriptors.
    std::vector<PendingFolder> pending{{folder, {}}};
    while (!pending.empty()) {
        PendingFolder current = std::move(pending.back());
        pending.pop_back();
        const OpenFolder dir = openFolder(current.path);
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            const char* fileName = entry->d_name;
            if (std::strcmp(fileName, ".") == 0 || std::strcmp(fileName, "..") == 0) continue;
            std::filesystem::path path = current.path / fileName;
            std::string relative = current.relative.empty() ? std::string(fileName)
                                                             : current.relative + '/' + fileName;
            std::error_code error;
            const auto properties = readFileProperties(::dirfd(dir.get()), fileName, error);
            if (!properties) continue;
            if (properties->isDirectory) {
                // A skipped name is still entered when it is a folder.
                pending.push_back({std::move(path), std::move(relative)});
                continue;
            }
            if (!properties->isRegularFile || isSkippedFileName(fileName)) continue;
            SendItem item;
            item.name = itemNameFromBytes(base + '/' + relative);
            item.url = std::move(path);
            item.size = properties->size;
            item.mtime = properties->mtime;
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace fw
