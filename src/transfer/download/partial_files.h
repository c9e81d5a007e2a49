#pragma once
// Partial download files beyond one download: made ahead of a download whose start must
// be known after a crash, and removed when nothing has written to them for a long time
// (downloads never taken up again: after a kill, after a placing that failed on a full
// download folder, after the transfer expired), which would otherwise stay for ever.

#include <QSet>
#include <QString>

#include <chrono>
#include <filesystem>

namespace fw {

// Makes an empty partial file (and its folder) when there is none; one that exists is
// left as it is. The downloader starts an empty one from its first byte. Throws
// std::filesystem::filesystem_error.
void createPartialFileIfMissing(const std::filesystem::path& partial);

// How long a partial file may lie untouched before it is removed.
inline constexpr std::chrono::days kStalePartialAge{14};

// Blocking. Removes the "<id>.part" files in "<tempRoot>/downloads" (the partial files
// that partialDownloadPath names) whose contents were last written more than maxAge ago,
// except those of the ids in keep (downloads that are to resume) and those another
// instance holds (partial_hold.h), and with them the holds' lock files and placed marks
// as old as that. Only regular files are removed, never a link or a folder. Failures
// are ignored: the next start tries again. Returns how many partial files were removed.
int removeStalePartialDownloads(const std::filesystem::path& tempRoot, std::chrono::seconds maxAge,
                                const QSet<QString>& keep = {});

}  // namespace fw
