#pragma once
// Unzips a downloaded ZIP archive next to itself, safely: entries from an
// archive of unknown origin never reach outside the folder they are unzipped into.

#include "service/errors.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace fw {

// The space of the file system that holds a path, in bytes.
struct VolumeSpace {
    uint64_t available = 0;  // to an unprivileged user
    uint64_t total = 0;
};
using VolumeSpaceQuery = std::function<std::optional<VolumeSpace>(const std::filesystem::path&)>;
// statvfs(3); none when it fails.
std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& path);

// What an archive may fill: it must leave at least 1 GiB, or 5 % of the volume when
// that is less, free.
bool fitsWithMargin(uint64_t declaredBytes, const VolumeSpace& space);

// Why an archive was not extracted.
struct ExtractFailure {
    enum class Kind {
        damaged,     // cannot be read to its end, or data that fails its check
        outside,     // an entry that would land outside the destination
        special,     // a link, a device or another special entry
        tooLarge,    // more than the volume can take with the margin
        fileSystem,  // a file operation failed: error is its errno value
    };
    Kind kind = Kind::damaged;
    int error = 0;
};

// Extracts the ZIP archive zip into destination, creating destination (and its
// parents) when missing. True exactly when every entry was extracted and is on the
// disk (each file and each folder synced, so that the archive may go). Refuses
// (returns false) an archive with an absolute path or one that climbs out with "..",
// as written or once its names are cleaned and cut (before anything is written); a
// link, a device or other special entry, or data that fails its CRC-32; an archive
// whose declared sizes do not fit the destination's volume with the margin above, or
// an entry that writes more than it declared. Set-id bits are never restored (files
// 0644, or 0755 when executable, folders 0755, minus the umask). Names that are not
// marked UTF-8 are read as CP437; control characters (bidirectional ones too) become
// "_" and long names are cut. The Mac's metadata (a top-level "__MACOSX" folder,
// "._name" beside "name") is not extracted. An archive without entries gives an empty
// folder. Whatever was written before a failure stays; failure (when given) receives
// why it stopped.
bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination,
                const VolumeSpaceQuery& space = volumeSpace, ExtractFailure* failure = nullptr);

// An archive that was not unzipped: "Couldn't unzip <name>." (the name shown as the file
// manager shows it, isolated) and the reason, which reason() holds alone.
class UnzipError : public AppError {
public:
    UnzipError(const QString& zipName, const QString& reason);
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// Unzips zip into a folder beside it named like the archive without its
// extension (made free with a " (n)" suffix), deletes the archive once the contents
// and their name are on the disk, and returns the folder. A lone top-level entry named
// like that folder takes the folder's place. Unzipping happens in a hidden ".fw-unzip-" folder (see hidden_temporary.h),
// so on failure, also when no free name can be given to the contents, nothing but the
// archive stays: throws UnzipError.
std::filesystem::path unzip(const std::filesystem::path& zip, const VolumeSpaceQuery& space = volumeSpace);

}  // namespace fw
