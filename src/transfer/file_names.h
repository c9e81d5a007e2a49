#pragma once
// Names from outside (a transfer's name, an archive's entries) as the file names they
// become and as every view, menu and notification shows them: one set of rules, so
// that a name never reads differently on screen than on disk. Placing and unzipping
// use these; so do the model, the views and the tray, which only show names.

#include <QString>

#include <string_view>

namespace fw {

// The transfer's name as a file name that stays inside its folder and that a
// Linux file system can hold, with room left for a " (n)" suffix: at most 200 whole
// characters, counted as every view counts them. A cut keeps the extension (a dot
// followed by up to 16 characters without white space, ".tar.gz" and its kind as one)
// and shortens the stem, so that the file still opens with its program; what a cut
// leaves ends in no white space. Cleaning a cleaned name changes nothing.
QString cleanedFileName(const QString& name);

// A name from outside with every character that hides what it says made "_": control
// characters, and the bidirectional controls that reorder the text on screen
// ("report\u202Etxt.exe" shows as "reportexe.txt"). Every name from outside that
// becomes a file name goes through this.
QString withControlCharactersReplaced(QString name);

// A name from outside as every view, menu and notification shows it: with the same
// replacement as the file it becomes, so that it never reads differently on screen.
QString displayedName(const QString& name);

// Whether name, as the bytes given to the file system, names something inside its
// folder: not empty, not "." or "..", no "/" and no NUL.
bool isPlainFileName(std::string_view name);

// A single name cut (between characters, the extension kept and the cut's end trimmed
// as cleanedFileName does) to fit a Linux file name, with room left for a " (n)" suffix.
QString fitNameToFileSystem(const QString& name);

// Splits a single file name into base and extension the way uniqueURL numbers
// it: the extension follows the last "." that is neither first nor last, or the "."
// of ".tar" when a compressed tarball's pair (".tar.gz", ".tar.xz", ".tar.zst",
// ".tar.bz2", in any case) ends the name, which is one extension for people and file
// managers. The base ends in no white space, so that "spaced .txt" numbers as
// "spaced (2).txt".
struct NameParts {
    QString base;
    QString extension;  // without the dot; empty when there is none
};
NameParts splitFileName(const QString& name);

}  // namespace fw
