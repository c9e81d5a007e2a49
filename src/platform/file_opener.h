#pragma once
// Opening and revealing received files. A received file that could run (a program or a
// script with an executable bit, a desktop entry, a type the desktop runs) is never
// handed to the system opener: it is revealed in its folder instead.

#include <filesystem>

namespace fw {

// Shows the item selected in the file manager (org.freedesktop.FileManager1.ShowItems),
// else opens its folder.
void revealInFileManager(const std::filesystem::path& item);

// Opens a received file or folder with its default application; a file that could run
// is revealed instead. Returns false when nothing could be opened.
bool openReceivedItem(const std::filesystem::path& item);

// True for files the desktop would run rather than open, judged by what the file is
// (its first bytes and its name) together with its mode: an ELF program or a script
// beginning "#!" with an executable bit; a desktop entry, by its name or its content,
// whatever its bits; a type the desktop hands to an interpreter or a launcher (a shell,
// Python or Windows program, an AppImage, ...). A document with the executable bits,
// as every file on exFAT or FAT has them, is not. A file that cannot be read counts
// as one that could run.
bool couldRun(const std::filesystem::path& item);

}  // namespace fw
