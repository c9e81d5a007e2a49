#pragma once
// Opening and revealing received files. A received file that could run (an executable
// bit, a desktop entry, a script) is never handed to the system opener: it is revealed
// in its folder instead.

#include <filesystem>

namespace fw {

// Shows the item selected in the file manager (org.freedesktop.FileManager1.ShowItems),
// else opens its folder.
void revealInFileManager(const std::filesystem::path& item);

// Opens a received file or folder with its default application; a file that could run
// is revealed instead. Returns false when nothing could be opened.
bool openReceivedItem(const std::filesystem::path& item);

// True for files the desktop would run rather than open: an executable bit, a
// ".desktop" entry, or a script type.
bool couldRun(const std::filesystem::path& item);

}  // namespace fw
