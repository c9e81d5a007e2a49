#include "transfer/download/unzip.h"
#include "transfer/download/disk_sync.h"

#include "service/errors.h"
#include "text/isolated_text.h"
#include "transfer/file_names.h"
#include "transfer/download/hidden_temporary.h"
#include "transfer/download/place_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace fw {

namespace {

namespace fs = std::filesystem;

// Each EEXIST means the chosen name was taken in the meantime.
constexpr int kMaxPlacingAttempts = 1000;

QString nameOf(const fs::path& path) { return QString::fromStdString(path.filename().string()); }

bool sameName(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// The name of the one entry directly inside folder; nothing when there are
// none, several, or the folder cannot be listed.
std::optional<QString> loneEntry(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error || entries == fs::directory_iterator()) return std::nullopt;
    const QString name = nameOf(entries->path());
    entries.increment(error);
    if (error || entries != fs::directory_iterator()) return std::nullopt;
    return name;
}

// Moves the unzipped contents from staging to a free name beside the archive,
// lifting a lone entry named like that folder into its place. Returns where the
// contents now lie, or nothing when no move succeeds (they are still in staging, and
// failure holds the last move's errno value).
std::optional<fs::path> placeUnzipped(const fs::path& staging, const fs::path& parent, const QString& folderName,
                                      int& failure) {
    std::optional<QString> lone = loneEntry(staging);
    failure = EEXIST;
    for (int attempt = 0; attempt < kMaxPlacingAttempts; ++attempt) {
        const fs::path destination = uniqueURL(parent, folderName);
        const bool lift = lone && sameName(*lone, nameOf(destination));
        const fs::path source = lift ? staging / fs::path(lone->toStdString()) : staging;
        failure = renameNoReplace(source, destination);
        if (failure == 0) return destination;
        if (failure == EEXIST) continue;  // taken since uniqueURL looked: take the next free name
        if (!lift) break;
        lone.reset();  // the lift failed: keep the contents in a folder of their own
    }
    return std::nullopt;
}

// One sentence on why extraction stopped.
QString reasonOf(const ExtractFailure& failure) {
    switch (failure.kind) {
    case ExtractFailure::Kind::damaged:
        return QStringLiteral("The archive is damaged.");
    case ExtractFailure::Kind::outside:
        return QStringLiteral("An entry would land outside its folder.");
    case ExtractFailure::Kind::special:
        return QStringLiteral("It holds links or other special files.");
    case ExtractFailure::Kind::tooLarge:
        return QStringLiteral("Its contents would leave too little free space.");
    case ExtractFailure::Kind::fileSystem:
        break;
    }
    return errorText(fs::filesystem_error("unzip", std::error_code(failure.error, std::generic_category())));
}

}  // namespace

UnzipError::UnzipError(const QString& zipName, const QString& reason)
    : AppError(QStringLiteral("Couldn't unzip ") + isolated(displayedName(zipName)) + QStringLiteral(". ") + reason), reason_(reason) {}

fs::path unzip(const fs::path& zip, const VolumeSpaceQuery& space) {
    const QString zipName = nameOf(zip);
    const auto failure = [&zipName](ExtractFailure why) { return UnzipError(zipName, reasonOf(why)); };
    const fs::path parent = zip.has_parent_path() ? zip.parent_path() : fs::path(".");
    const QString folderName = splitFileName(zipName).base;

    // A hidden folder of our own, held while we work in it: nothing under the final name
    // until extraction succeeded, and nothing left behind when it fails. The archive is
    // deleted only once the contents have their name, so a quit or a kill at any moment
    // leaves the archive whole, and at most a hidden folder that nobody holds, which the
    // next start removes (the archive is then kept as it is, not unzipped).
    std::error_code error;
    HeldTemporary staging = HeldTemporary::createFolder(parent, kUnzipPrefix, error);
    if (error) throw failure({ExtractFailure::Kind::fileSystem, error.value()});
    const fs::path contents = staging.path() / kUnzipContentsName;
    // Made here, without parents: only inside the folder held above.
    if (::mkdir(contents.c_str(), 0755) != 0) {
        const int made = errno;
        staging.remove();
        throw failure({ExtractFailure::Kind::fileSystem, made});
    }
    ExtractFailure why;
    if (!extractZip(zip, contents, space, &why)) {
        staging.remove();
        throw failure(why);
    }

    // The archive still occupies its own name here, so an archive without an
    // extension unzips into "name (2)".
    int moveError = 0;
    const std::optional<fs::path> result = placeUnzipped(contents, parent, folderName, moveError);
    // What is left: the lock file, and the emptied folder of a lifted entry; and when
    // no name could be given to the contents, the contents (the archive stays).
    staging.remove();
    if (!result) throw failure({ExtractFailure::Kind::fileSystem, moveError});
    // The contents are on the disk; their new name must be too before the archive goes
    // (when it may not be, the archive stays beside them).
    if (syncFolder(parent)) ::unlink(zip.c_str());
    return *result;
}

}  // namespace fw
