// The deep walk of one handed-over folder. Hidden files are included; symbolic links
// are listed but neither followed nor sent; anything unreadable is passed over, so a
// folder with one locked corner still sends the rest.
//
// A big folder is tens of thousands of entries, so the walking thread does as little per
// entry as it can: the kind of an entry comes from the folder listing where the file
// system gives it (only regular files need their metadata read), each folder's item-name
// prefix is decoded once, and in a sorted walk the items themselves (names, paths, sort
// keys) are made in batches on helper threads while the walk goes on.

#include "service/errors.h"
#include "transfer/upload/file_properties.h"
#include "transfer/upload/display_order.h"
#include "transfer/upload/send_plan.h"

#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fw {

namespace {

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

// Opens a folder without following a link that replaced it since it was examined.
OpenFolder openFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) ::close(fd);
    return OpenFolder(dir);
}

bool isAscii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Appends decoded file-name bytes to `name`; false when they are not valid UTF-8. Names
// are decoded one component at a time: UTF-8 resynchronises at every "/", so this is the
// same text the whole path would decode to.
bool appendDecoded(QString& name, std::string_view bytes) {
    if (isAscii(bytes)) {
        name.append(QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return true;
    }
    // Stateless: a sequence cut short at the end of the name is an error, not bytes kept
    // back for a continuation that never comes. A leading U+FEFF is part of the name.
    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    name.append(decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    return !decode.hasError();
}

// What a directory entry's type from the listing says about it.
enum class ListedKind { Folder, MaybeFile, Other };

ListedKind listedKind(const dirent* entry) {
    switch (entry->d_type) {
    case DT_DIR: return ListedKind::Folder;
    case DT_REG:
    case DT_UNKNOWN: return ListedKind::MaybeFile;  // the metadata read decides
    default: return ListedKind::Other;              // links, devices, FIFOs, sockets
    }
}

}  // namespace

bool isSkippedFileName(const char* name) {
    return std::strcmp(name, ".DS_Store") == 0 || std::strcmp(name, "Thumbs.db") == 0;
}

QString itemNameFromBytes(const std::string& bytes) {
    QString name;
    // Invalid sequences decode to U+FFFD and do not survive the way back; such a name
    // could not be written to the service's JSON or the archive as the user sees it.
    if (!appendDecoded(name, bytes))
        throw AppError(QStringLiteral("“") + name + QStringLiteral("” has a name that isn't valid UTF-8."));
    return name;
}

namespace {

// A folder the walk has read: what every item inside it starts with.
struct FoundFolder {
    std::string path;       // native path, the way the items' paths start
    std::string nameBytes;  // the item-name prefix as bytes: the folder's name and "/" after each level
    QString name;           // the same prefix decoded; meaningful only when nameIsUtf8
    bool nameIsUtf8 = true;

    std::string childPath(std::string_view fileName) const {
        std::string child;
        child.reserve(path.size() + 1 + fileName.size());
        child.append(path);
        // "/" between, unless the path ends in one: "/" itself.
        if (path.empty() || path.back() != '/') child.push_back('/');
        child.append(fileName);
        return child;
    }
};

// A regular file the walk found; its item is made later, off the walking thread.
struct FoundFile {
    const FoundFolder* folder;
    size_t nameStart;  // the file's name in its batch's `names`
    size_t nameLength;
    int64_t size;
    struct timespec mtime;
};

// Makes an item out of what was found. A name that is not UTF-8 throws, naming the whole
// entry.
SendItem makeItem(const FoundFolder& folder, std::string_view fileName, int64_t size, const struct timespec& mtime) {
    SendItem item;
    item.name.reserve(folder.name.size() + static_cast<qsizetype>(fileName.size()));
    item.name.append(folder.name);
    if (!folder.nameIsUtf8 || !appendDecoded(item.name, fileName))
        item.name = itemNameFromBytes(folder.nameBytes + std::string(fileName));
    item.url = std::filesystem::path(folder.childPath(fileName));
    item.size = size;
    item.mtime = modificationTime(mtime);
    return item;
}

// Found files whose items are made where the batch's keys are, on a helper. The first
// name that is not UTF-8 is kept to be thrown once the walk is over; with the batches in
// walk order, it is the one the walk met first.
class FoundBatch final : public SortBatch {
public:
    FoundBatch() {
        found.reserve(kSortBatchSize);
        names.reserve(kSortBatchSize * 24);
    }

    bool full() const { return found.size() == kSortBatchSize; }

    // One allocation-free step for the walking thread: the names share one buffer.
    void add(const FoundFolder& folder, std::string_view fileName, const struct stat& st) {
        found.push_back({&folder, names.size(), fileName.size(), static_cast<int64_t>(st.st_size), st.st_mtim});
        names.append(fileName);
    }

    void prepare(const QCollator& collator) override {
        items.reserve(found.size());
        for (const FoundFile& file : found) {
            try {
                items.push_back(makeItem(*file.folder, std::string_view(names).substr(file.nameStart, file.nameLength),
                                         file.size, file.mtime));
            } catch (const AppError&) {
                if (!refusal) refusal = std::current_exception();
            }
        }
        found = {};
        names = {};
        if (!refusal) SortBatch::prepare(collator);
    }

    std::exception_ptr refusal;

private:
    std::vector<FoundFile> found;
    std::string names;
};

// The depth-first walk. Each regular file found goes to `onFile` (the folder, the file's
// name, its lstat), in walk order.
template <class OnFile>
void walk(const std::filesystem::path& folder, std::deque<FoundFolder>& folders, OnFile&& onFile) {
    FoundFolder top;
    top.path = folder.native();
    top.nameBytes = folder.filename().native() + '/';
    top.nameIsUtf8 = appendDecoded(top.name, top.nameBytes);
    folders.push_back(std::move(top));

    // An explicit stack: each folder is read to its end and closed before the next is
    // opened, so deep trees cost no file descriptors.
    std::vector<const FoundFolder*> pending{&folders.back()};
    while (!pending.empty()) {
        const FoundFolder& current = *pending.back();
        pending.pop_back();
        const OpenFolder dir = openFolder(current.path);
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            const char* fileName = entry->d_name;
            if (std::strcmp(fileName, ".") == 0 || std::strcmp(fileName, "..") == 0) continue;
            const std::string_view fileNameView(fileName);

            ListedKind kind = listedKind(entry);
            if (kind == ListedKind::Other) continue;
            if (entry->d_type == DT_REG && isSkippedFileName(fileName)) continue;
            struct stat st {};
            if (kind == ListedKind::MaybeFile) {
                // Symbolic links are examined themselves, never followed.
                if (::fstatat(::dirfd(dir.get()), fileName, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISDIR(st.st_mode)) kind = ListedKind::Folder;
            }
            if (kind == ListedKind::Folder) {
                // A skipped name is still entered when it is a folder.
                FoundFolder child;
                child.path = current.childPath(fileNameView);
                child.nameBytes.reserve(current.nameBytes.size() + fileNameView.size() + 1);
                child.nameBytes.append(current.nameBytes).append(fileNameView).push_back('/');
                child.name = current.name;
                child.nameIsUtf8 = current.nameIsUtf8 && appendDecoded(child.name, fileNameView);
                child.name.append(QLatin1Char('/'));
                folders.push_back(std::move(child));
                pending.push_back(&folders.back());
                continue;
            }
            if (!S_ISREG(st.st_mode) || isSkippedFileName(fileName)) continue;
            onFile(current, fileNameView, st);
        }
    }
}

}  // namespace

std::vector<SendItem> walkFolder(const std::filesystem::path& folder) {
    std::deque<FoundFolder> folders;
    std::vector<SendItem> items;
    walk(folder, folders, [&](const FoundFolder& in, std::string_view fileName, const struct stat& st) {
        items.push_back(makeItem(in, fileName, static_cast<int64_t>(st.st_size), st.st_mtim));
    });
    return items;
}

std::vector<SendItem> walkFolderInDisplayOrder(const std::filesystem::path& folder) {
    // Declared so that the sorter's helpers stop before the folders they read go.
    std::deque<FoundFolder> folders;
    DisplayOrderSorter sorter;
    auto filling = std::make_unique<FoundBatch>();
    walk(folder, folders, [&](const FoundFolder& in, std::string_view fileName, const struct stat& st) {
        filling->add(in, fileName, st);
        if (filling->full()) {
            sorter.add(std::move(filling));
            filling = std::make_unique<FoundBatch>();
        }
    });
    sorter.add(std::move(filling));
    std::vector<SendItem> items = sorter.finish();
    for (const auto& batch : sorter.batches())
        if (const auto& refusal = static_cast<const FoundBatch&>(*batch).refusal) std::rethrow_exception(refusal);
    return items;
}

}  // namespace fw
