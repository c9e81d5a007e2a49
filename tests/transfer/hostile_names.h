#pragma once
// Names from outside that look harmless as written and turn into "", "." or ".." (or
// keep only what comes before a NUL) once they are cleaned and cut to fit a Linux file
// name, and a picture of a folder tree to show that nothing outside a destination
// changed. Shared by the tests of unzipping and of placing a single file.

#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_tree.h"

namespace fw::test {

inline std::string repeatedText(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct HostileName {
    const char* label;
    std::string component;  // the UTF-8 bytes of one name (one path component)
    bool refusedInArchive;  // an archive with an entry through it must not be unzipped
};

inline const std::vector<HostileName>& hostileNames() {
    static const std::string acute = "\xCC\x81";                             // U+0301, a combining mark
    static const std::string longA = "a" + repeatedText(acute, 150);         // one character, 301 bytes
    static const std::string joiners = repeatedText("\xE2\x80\x8D", 100);    // U+200D, joins the dot before it
    static const std::string longKanji = "\xE5\xA0\xB1" + repeatedText(acute, 150);  // one character, 303 bytes
    static const std::vector<HostileName> names = {
        {"two dots and one long character", ".." + longA, true},
        {"one dot and one long character", "." + longA, true},
        {"marks on the second dot", ".." + repeatedText(acute, 150), true},
        {"joiners on the second dot", ".." + joiners, true},
        {"dots, a control character and marks on it", "..\x01" + repeatedText(acute, 150), true},
        {"dots, a right-to-left override and marks on it", "..\xE2\x80\xAE" + repeatedText(acute, 150), true},
        {"a dot, an isolate and marks on it", ".\xE2\x81\xA7" + repeatedText(acute, 150), true},
        {"dots and a long CJK character", ".." + longKanji, true},
        {"dots then a NUL", std::string("..\0", 3) + longA, true},
        // The archive's reader reads a name up to its first NUL, and refuses a spelling
        // that is not UTF-8.
        {"a NUL hiding the climb", std::string("x\0/../..", 8), false},
        {"an overlong UTF-8 spelling of dots", "\xC0\xAE\xC0\xAE", true},
        // Harmless once cleaned: what they become is an ordinary name.
        {"three dots and one long character", "..." + longA, false},
        {"dots then control characters", "..\x01\x7f", false},
        {"dots then a right-to-left override", "..\xE2\x80\xAE", false},
        {"dots then many CJK characters", ".." + repeatedText("\xE5\xA0\xB1", 100), false},
        // A kept extension never makes room for a dot name: what stands before it is
        // judged as any cut name is.
        {"two dots and one long character before an extension", ".." + longA + ".txt", false},
        {"two dots and one long character before too long an extension",
         ".." + longA + "." + repeatedText("x", 17), true},
    };
    return names;
}

// A download folder two levels down in a temporary folder of its own, with a file beside
// it and one at the top that nothing may replace.
struct HostileScene {
    HostileScene() {
        std::filesystem::create_directories(downloads);
        writeWholeFile(top / "victim.txt", "top victim");
        writeWholeFile(top / "home" / "victim.txt", "home victim");
    }
    QTemporaryDir dir;
    const std::filesystem::path top{dir.path().toStdString()};
    const std::filesystem::path downloads = top / "home" / "Received";
};

// Every file, folder and link under root, except below skip, with what it holds.
inline std::map<std::string, std::string> treeOutside(const std::filesystem::path& root,
                                                      const std::filesystem::path& skip) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string relative = path.lexically_relative(root).string();
        if (path == skip) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink()) tree[relative] = "link to " + fs::read_symlink(path).string();
        else if (it->is_directory()) tree[relative] = "folder";
        else tree[relative] = "file: " + readWholeFile(path);
    }
    return tree;
}

}  // namespace fw::test
