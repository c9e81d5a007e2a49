// ZIP extraction for archives of unknown origin: libarchive reads and checks the
// archive, and we write its entries ourselves. libarchive's disk writer reads the
// umask by setting it, for the whole process, which races with every other thread
// that creates a file meanwhile (an upload that spills its parts, say).

#include "transfer/download/unzip.h"
#include "transfer/download/disk_sync.h"

#include "transfer/download/place_download.h"
#include "transfer/file_names.h"

#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fw {

namespace {

using Why = ExtractFailure::Kind;

// Records why extraction stopped (the errno of a file operation, taken at once) and
// says false.
bool stop(ExtractFailure* failure, Why why, int error = 0) {
    if (failure) *failure = ExtractFailure{why, error};
    return false;
}


namespace fs = std::filesystem;

// libarchive converts entry names to the current locale's character set, and in
// the C locale every non-ASCII name fails. A UTF-8 locale for this thread alone
// fixes that without changing the process locale that other threads read.
class Utf8LocaleScope {
public:
    Utf8LocaleScope() {
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
        locale_t base = duplocale(uselocale(locale_t(nullptr)));
        if (base == locale_t(nullptr)) return;
        locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
        if (locale_ == locale_t(nullptr)) {
            freelocale(base);
            return;
        }
        previous_ = uselocale(locale_);
    }
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;
    ~Utf8LocaleScope() {
        if (locale_ == locale_t(nullptr)) return;
        uselocale(previous_);
        freelocale(locale_);
    }

private:
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that a late write error that close reports is seen.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    void reset() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }
    int fd_;
};

// One component as a name a Linux file system holds: control characters (the
// bidirectional ones too) become "_" and a name too long for the file system is cut
// between characters. Nothing when what is left would not name something inside the
// folder: the check runs on the name as it will be created, since cutting "..X" to
// fit, X one character of hundreds of bytes, leaves "..".
std::optional<std::string> cleanedComponent(std::string_view component) {
    const QString name = QString::fromUtf8(component.data(), static_cast<qsizetype>(component.size()));
    std::string cleaned = fitNameToFileSystem(withControlCharactersReplaced(name)).toStdString();
    if (!isPlainFileName(cleaned)) return std::nullopt;
    return cleaned;
}

std::string joined(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& component : components) path += (path.empty() ? "" : "/") + component;
    return path;
}

// The last word on a path below the destination, taken as a whole.
bool liesInside(const std::vector<std::string>& components) {
    const fs::path relative = fs::path(joined(components)).lexically_normal();
    return relative.empty() || (relative.is_relative() && *relative.begin() != "..");
}

// The entry's path below the destination, one cleaned name per component (none for
// the destination itself), or nothing when it is absolute or would climb out.
std::optional<std::vector<std::string>> relativeEntryPath(const char* name) {
    if (name == nullptr || *name == '\0' || *name == '/') return std::nullopt;
    std::vector<std::string> components;
    std::string_view rest(name);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // "a//b" and "./a" are "a/b" and "a" as written; every other component ("..")
        // is judged by what it becomes.
        if (component.empty() || component == ".") continue;
        std::optional<std::string> cleaned = cleanedComponent(component);
        if (!cleaned) return std::nullopt;
        components.push_back(std::move(*cleaned));
    }
    if (!liesInside(components)) return std::nullopt;
    return components;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Where the file system refused name (exFAT refuses some characters Linux takes), the
// name it may take instead.
std::optional<std::string> nameTakenInstead(int answer, const std::string& name) {
    const std::optional<QString> other = nameTheFileSystemMayTake(answer, QString::fromStdString(name));
    if (!other) return std::nullopt;
    return other->toStdString();
}

// The folder `name` inside `parent`, made when missing and `make` is set; a link
// or a file in its place is refused, never followed. Where the file system refuses the
// name, the folder under the name it takes: the same one for every entry inside it.
FileDescriptor openFolder(int parent, const std::string& name, bool make) {
    int fd = ::openat(parent, name.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && make &&
        (::mkdirat(parent, name.c_str(), 0755) == 0 || errno == EEXIST))
        fd = ::openat(parent, name.c_str(), kFolderFlags);
    if (fd < 0) {
        if (const std::optional<std::string> other = nameTakenInstead(errno, name))
            return openFolder(parent, *other, make);
    }
    return FileDescriptor(fd);
}

// Walks from root, one component at a time, to the folder that holds the last one.
FileDescriptor openParent(int root, const std::vector<std::string>& components, bool make) {
    FileDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; current.valid() && i + 1 < components.size(); ++i)
        current = openFolder(current.get(), components[i], make);
    return current;
}

// A folder below the destination, by its components (none for the destination itself).
using FolderPath = std::vector<std::string>;

// What was extracted, folder by folder: the names of the files written in each, and
// every folder that holds something (each one's entries must reach the disk as its
// files do).
using Extracted = std::map<FolderPath, std::vector<std::string>>;

// Makes the folder at components known, with every folder above it.
void addFolderAndAbove(Extracted& extracted, FolderPath components) {
    while (extracted.try_emplace(components).second && !components.empty()) components.pop_back();
}

// The folder at components below root, as extracted (nothing is made).
FileDescriptor openExtractedFolder(int root, const FolderPath& components) {
    if (components.empty()) return FileDescriptor(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    const FileDescriptor parent = openParent(root, components, false);
    return parent.valid() ? openFolder(parent.get(), components.back(), false) : FileDescriptor();
}

// Puts everything extracted on the disk: each file, then the folder that holds it. The
// files' write-back began as each was closed, so only the first of these waits long:
// syncing each file as it was closed took ten times as long, and syncing the whole file
// system (syncfs) would wait for every other program's writes too, and never reach the
// process behind a FUSE file system.
bool syncExtracted(int root, const Extracted& extracted, ExtractFailure* failure) {
    for (const auto& [components, files] : extracted) {
        const FileDescriptor folder = openExtractedFolder(root, components);
        if (!folder.valid()) return stop(failure, Why::fileSystem, errno);
        for (const std::string& name : files) {
            const FileDescriptor file(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!file.valid() || !syncToDisk(file.get())) return stop(failure, Why::fileSystem, errno);
        }
        if (!syncToDisk(folder.get())) return stop(failure, Why::fileSystem, errno);
    }
    return true;
}

struct EntryTime {
    bool set = false;
    timespec times[2]{};  // access (left alone), modification
};

EntryTime timeOf(archive_entry* entry) {
    EntryTime result;
    if (!archive_entry_mtime_is_set(entry)) return result;
    result.set = true;
    result.times[0].tv_nsec = UTIME_OMIT;
    result.times[1].tv_sec = archive_entry_mtime(entry);
    result.times[1].tv_nsec = archive_entry_mtime_nsec(entry);
    return result;
}

bool writeAt(int fd, const char* data, size_t size, int64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Each attempt that fails finds the numbered name taken.
constexpr int kMaxNumberedNames = 1000;

// A new regular file, named as it is created (name changes with it). `earlier` is the
// name an earlier entry of the same spelling in this folder was written under (an archive
// that repeats an entry): that plain file is replaced, never a folder or a link. A plain
// file that the file system finds under the name otherwise is another entry's under
// another spelling (exFAT tells names apart without regard to case: "NOTES.txt" beside
// "notes.txt"): this one takes the first free "base (n).ext". Where the file system refuses the name, the name
// it takes.
FileDescriptor createFile(int parent, std::string& name, const std::string* earlier, mode_t mode) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.c_str(), flags, mode);
    if (fd >= 0) return FileDescriptor(fd);
    if (errno != EEXIST) {
        std::optional<std::string> other = nameTakenInstead(errno, name);
        if (!other) return FileDescriptor(fd);
        name = std::move(*other);
        return createFile(parent, name, earlier, mode);
    }
    struct stat info {};
    if (!earlier) {
        // Each plain file of the archive is known by its spelling: one found under the name
        // is another spelling's. A folder there is never written over.
        if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            errno = EEXIST;
            return FileDescriptor(-1);
        }
        for (int n = 2; n < kMaxNumberedNames + 2; ++n) {
            const std::string candidate =
                numberedFileName(QString::fromStdString(name), static_cast<unsigned long long>(n)).toStdString();
            fd = ::openat(parent, candidate.c_str(), flags, mode);
            if (fd >= 0) name = candidate;
            if (fd >= 0 || errno != EEXIST) break;
        }
        return FileDescriptor(fd);
    }
    name = *earlier;
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        ::unlinkat(parent, name.c_str(), 0) == 0)
        fd = ::openat(parent, name.c_str(), flags, mode);
    else
        errno = EEXIST;
    return FileDescriptor(fd);
}

// Writes the entry's file into parent as name, or the name it was given there (see
// createFile for `earlier`).
bool extractFile(archive* reader, archive_entry* entry, int parent, std::string& name, const std::string* earlier,
                 ExtractFailure* failure) {
    // A size the archive declared was counted against the free space; an entry that
    // writes more than it declared would get past that check.
    const int64_t declared =
        archive_entry_size_is_set(entry) ? archive_entry_size(entry) : std::numeric_limits<int64_t>::max();
    // The kernel applies the umask to these; set-id, sticky and group- or
    // world-writable bits from the archive never reach the disk.
    const bool executable = (archive_entry_perm(entry) & 0111) != 0;
    FileDescriptor file = createFile(parent, name, earlier, executable ? 0755 : 0644);
    if (!file.valid()) return stop(failure, Why::fileSystem, errno);
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) return stop(failure, Why::damaged);  // a bad CRC-32 comes as ARCHIVE_WARN
        if (offset + static_cast<int64_t>(size) > declared) return stop(failure, Why::damaged);
        if (!writeAt(file.get(), static_cast<const char*>(block), size, offset))
            return stop(failure, Why::fileSystem, errno);
    }
    const EntryTime time = timeOf(entry);
    if (time.set) ::futimens(file.get(), time.times);
    // Synced before the archive goes (after a power cut, a file that was only closed can
    // be empty while the archive's removal reached the disk); its write-back starts now.
    ::sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return file.close() || stop(failure, Why::fileSystem, errno);
}

// A reader of the archive: the seekable ZIP reader (only it trusts the central
// directory, which stored entries followed by data descriptors need), with names not
// marked UTF-8 read as CP437, the format's own default.
std::unique_ptr<archive, ReaderFree> openArchive(const fs::path& zip) {
    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    if (!reader) return nullptr;
    archive_read_support_format_zip_seekable(reader.get());
    archive_read_set_format_option(reader.get(), "zip", "hdrcharset", "CP437");
    if (archive_read_open_filename(reader.get(), zip.c_str(), 64 * 1024) != ARCHIVE_OK) return nullptr;
    return reader;
}

// An archive made of nothing but its end record: valid, and empty. libarchive does not
// recognise it as a ZIP at all.
bool isEmptyArchive(const fs::path& zip) {
    constexpr size_t kEndRecordSize = 22;
    std::error_code error;
    const auto size = fs::file_size(zip, error);
    if (error || size < kEndRecordSize || size > kEndRecordSize + 0xFFFF) return false;
    const FileDescriptor file(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
    unsigned char record[kEndRecordSize];
    if (!file.valid() || ::pread(file.get(), record, sizeof record, 0) != static_cast<ssize_t>(sizeof record))
        return false;
    const auto u16 = [&](size_t at) { return record[at] | (record[at + 1] << 8); };
    return std::memcmp(record, "PK\x05\x06", 4) == 0 && u16(8) == 0 && u16(10) == 0 &&
           kEndRecordSize + static_cast<size_t>(u16(20)) == size;
}

// What a first pass over the headers learns: the bytes the entries declare and every
// entry's path. Nothing when the archive cannot be read to its end, or when one of its
// entries would land outside the destination: such an archive is refused before
// anything is written.
struct Survey {
    uint64_t declaredBytes = 0;
    std::set<std::string> paths;
};

std::optional<Survey> survey(const fs::path& zip, ExtractFailure* failure) {
    auto reader = openArchive(zip);
    if (!reader) return stop(failure, Why::damaged), std::nullopt;
    Survey result;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) return result;
        if (status != ARCHIVE_OK) return stop(failure, Why::damaged), std::nullopt;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
            // Saturated: declared sizes that add up past 64 bits must not wrap to a small sum.
            const auto declared = static_cast<uint64_t>(archive_entry_size(entry));
            result.declaredBytes = declared > std::numeric_limits<uint64_t>::max() - result.declaredBytes
                                       ? std::numeric_limits<uint64_t>::max()
                                       : result.declaredBytes + declared;
        }
        const auto components = relativeEntryPath(archive_entry_pathname(entry));
        if (!components) return stop(failure, Why::outside), std::nullopt;
        result.paths.insert(joined(*components));
    }
}

// The Mac keeps resource forks and Finder data in a top-level "__MACOSX" folder and in
// "._name" files beside "name"; on Linux they are clutter.
bool isMacMetadata(const std::vector<std::string>& components, const std::set<std::string>& paths) {
    if (components.front() == "__MACOSX") return true;
    const std::string& last = components.back();
    if (last.size() <= 2 || last.compare(0, 2, "._") != 0) return false;
    std::vector<std::string> partner = components;
    partner.back() = last.substr(2);
    return paths.count(joined(partner)) > 0;
}

}  // namespace

std::optional<VolumeSpace> volumeSpace(const fs::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return VolumeSpace{static_cast<uint64_t>(info.f_bavail) * info.f_frsize,
                       static_cast<uint64_t>(info.f_blocks) * info.f_frsize};
}

bool fitsWithMargin(uint64_t declaredBytes, const VolumeSpace& space) {
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    const uint64_t margin = std::min(kGiB, space.total / 20);
    return space.available >= margin && declaredBytes <= space.available - margin;
}

bool extractZip(const fs::path& zip, const fs::path& destination, const VolumeSpaceQuery& space,
                ExtractFailure* failure) {
    std::error_code error;
    fs::create_directories(destination, error);
    if (error) return stop(failure, Why::fileSystem, error.value());
    // The destination itself may be reached through links (a Downloads folder on
    // another disk); below it, nothing is.
    const FileDescriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return stop(failure, Why::fileSystem, errno);

    const Utf8LocaleScope utf8Names;
    const std::optional<Survey> contents = survey(zip, failure);
    if (!contents) return isEmptyArchive(zip);
    const std::optional<VolumeSpace> room = space(destination);
    if (!room || !fitsWithMargin(contents->declaredBytes, *room)) return stop(failure, Why::tooLarge);

    auto reader = openArchive(zip);
    if (!reader) return stop(failure, Why::damaged);
    // A folder's time is set last, once nothing more is created inside it.
    std::vector<std::pair<FolderPath, EntryTime>> folderTimes;
    Extracted extracted{{FolderPath{}, {}}};
    // In each folder, the name each entry's spelling was written under.
    std::map<FolderPath, std::map<std::string, std::string>> writtenAs;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) return stop(failure, Why::damaged);
        const std::optional<std::vector<std::string>> components = relativeEntryPath(archive_entry_pathname(entry));
        if (!components) return stop(failure, Why::outside);
        if (!components->empty() && isMacMetadata(*components, contents->paths)) continue;
        if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr)
            return stop(failure, Why::special);
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR) return stop(failure, Why::special);
        if (components->empty()) {
            if (type == AE_IFDIR) continue;  // "./", the destination itself
            return stop(failure, Why::damaged);
        }

        const FileDescriptor parent = openParent(root.get(), *components, true);
        if (!parent.valid()) return stop(failure, Why::fileSystem, errno);
        const FolderPath holder(components->begin(), components->end() - 1);
        addFolderAndAbove(extracted, type == AE_IFDIR ? *components : holder);
        if (type == AE_IFDIR) {
            if (!openFolder(parent.get(), components->back(), true).valid())
                return stop(failure, Why::fileSystem, errno);
            const EntryTime time = timeOf(entry);
            if (time.set) folderTimes.emplace_back(*components, time);
        } else {
            // Kept by spelling: a listing of the folder at each taken name would cost a
            // hostile archive's every repeat the whole folder.
            const std::string& spelled = components->back();
            const auto earlier = writtenAs[holder].find(spelled);
            std::string name = spelled;
            if (!extractFile(reader.get(), entry, parent.get(), name,
                             earlier == writtenAs[holder].end() ? nullptr : &earlier->second, failure))
                return false;
            if (earlier == writtenAs[holder].end()) {
                writtenAs[holder].emplace(spelled, name);
                extracted[holder].push_back(name);
            }
        }
    }

    for (const auto& [components, time] : folderTimes) {
        const FileDescriptor folder = openExtractedFolder(root.get(), components);
        if (folder.valid()) ::futimens(folder.get(), time.times);
    }
    return syncExtracted(root.get(), extracted, failure);
}

}  // namespace fw
