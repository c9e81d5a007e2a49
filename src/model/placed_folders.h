#pragma once
// The folders this installation has placed downloads into, kept in the settings (newest
// first, at most kMaxPlacedFolders), so that the start's sweep of leftovers
// (hidden_temporary.h) reaches what a kill left in any of them, also once the download
// folder has been changed. A folder is added by the worker that is about to place into
// it, before anything of ours is made there, and written through at once.
//
// The program's own data folder cannot take the place of the list: a copy and an unzip
// must be made in the download folder itself (a rename does not cross volumes), and so
// are the claims of names there.

#include "platform/settings.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace fw {

inline constexpr int kMaxPlacedFolders = 16;

class PlacedFolders {
public:
    explicit PlacedFolders(Settings& settings) : settings_(settings) {}

    std::vector<std::filesystem::path> folders() const;
    // Puts folder first; the oldest beyond the limit are forgotten.
    void add(const std::filesystem::path& folder);
    // What the start sweeps: the download folder, then every folder placed into.
    std::vector<std::filesystem::path> toSweep() const;

    // add from any thread, through a Settings of its own on settingsFile (the fileName()
    // of the application's settings).
    static void addIn(const QString& settingsFile, const std::filesystem::path& folder);

private:
    Settings& settings_;
};

}  // namespace fw
