// ZIP extraction with libarchive, for archives of unknown origin.

#include "transfer/unzip.h"

#include <archive.h>
#include <archive_entry.h>

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace fw {

namespace {

namespace fs = std::filesystem;

// What libarchive may do on disk: regular files and folders at the paths we
// hand it, never through a symbolic link and never up with "..". Owners, set-id
// bits, ACLs, extended attributes and file flags are not restored.
constexpr int kExtractFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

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
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// The entry's path below the destination ("" for the destination itself), or
// nothing when it is absolute or climbs out with "..".
std::optional<fs::path> relativeEntryPath(const char* name) {
    if (name == nullptr || *name == '\0' || *name == '/') return std::nullopt;
    fs::path relative;
    std::string_view rest(name);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component == "..") return std::nullopt;
        if (component.empty() || component == ".") continue;
        relative /= fs::path(component);
    }
    return relative;
}

enum class EntryPlan { refuse, skip, extract };

// Rewrites the entry to land under root with sane permissions, or refuses it.
EntryPlan prepareEntry(archive_entry* entry, const fs::path& root) {
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) return EntryPlan::refuse;
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) return EntryPlan::refuse;
    const std::optional<fs::path> relative = relativeEntryPath(archive_entry_pathname(entry));
    if (!relative) return EntryPlan::refuse;
    if (relative->empty()) return type == AE_IFDIR ? EntryPlan::skip : EntryPlan::refuse;  // "./" itself

    archive_entry_set_pathname(entry, (root / *relative).c_str());
    const bool executable = (archive_entry_perm(entry) & 0111) != 0;
    archive_entry_set_perm(entry, type == AE_IFDIR || executable ? 0755 : 0644);
    return EntryPlan::extract;
}

bool copyData(archive* reader, archive* writer) {
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return true;
        if (status != ARCHIVE_OK) return false;  // a bad CRC-32 comes as ARCHIVE_WARN
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) return false;
    }
}

}  // namespace

bool extractZip(const fs::path& zip, const fs::path& destination) {
    std::error_code error;
    fs::create_directories(destination, error);
    if (error) return false;
    // libarchive's symlink check walks the whole path, so the destination's own
    // ancestors (a Downloads folder that is a link) must not be links.
    const fs::path root = fs::canonical(destination, error);
    if (error || !fs::is_directory(root, error)) return false;

    const Utf8LocaleScope utf8Names;
    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
    if (!reader || !writer) return false;
    // Only the seekable reader trusts the central directory, which stored
    // entries followed by data descriptors need.
    archive_read_support_format_zip_seekable(reader.get());
    archive_write_disk_set_options(writer.get(), kExtractFlags);
    if (archive_read_open_filename(reader.get(), zip.c_str(), 64 * 1024) != ARCHIVE_OK) return false;

    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) return false;
        const EntryPlan plan = prepareEntry(entry, root);
        if (plan == EntryPlan::refuse) return false;
        if (plan == EntryPlan::skip) continue;
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) return false;
        if (archive_entry_filetype(entry) == AE_IFREG && !copyData(reader.get(), writer.get())) return false;
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return false;
    }
    return archive_write_close(writer.get()) >= ARCHIVE_WARN;
}

}  // namespace fw
