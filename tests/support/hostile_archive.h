#pragma once
// The archive an attacker sends to be unzipped into the download folder: beside a
// harmless file, entries whose names climb out of it only once each name is cut to fit
// a Linux file name ("..a" with 150 accents is cut to ".."), aimed at a file of the
// user's beside the download folder and at the autostart folders two and three levels up.

#include <filesystem>
#include <string>

namespace fw::test {

std::string climbingArchive();

// The user's file beside the download folder that the archive aims to replace.
void plantFileBeside(const std::filesystem::path& downloads);
// Nothing beside the download folder or above it was written: the user's file as it was,
// no marker, no autostart entry, and beside the folder only that file.
void expectNothingWrittenOutside(const std::filesystem::path& downloads);

}  // namespace fw::test
