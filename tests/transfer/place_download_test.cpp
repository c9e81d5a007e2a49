/*
 * Checks the way a finished download gets its final name, and the cleaning up after attempts that
 * died. A name from outside is cleaned and cut to fit, a free variant of it is chosen in the
 * target folder, and the partial file is renamed there or, across file systems, copied through a
 * hidden temporary. Later tests leave temporaries and claim records behind and check that the
 * sweep takes those no process holds and spares what belongs to the user. The tests work on real
 * folders, because the rules depend on links, inodes, locks and volume borders.
 */
#include "transfer/file_names.h"
#include "transfer/download/place_download.h"

#include "transfer/download/hidden_temporary.h"

#include "hostile_names.h"
#include "support/file_tree.h"
#include "support/killed_write.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace fw {
namespace {

namespace fs = std::filesystem;

// Repeats the whole piece, so a letter and its combining mark stay together: 150 times "e" with
// U+0301 is 300 code units but 150 visible characters.
QString repeated(const QString& piece, int times) { return piece.repeated(times); }

// Gives a test a folder of its own that is deleted with the object, contents included. It has to
// be declared before anything that still uses files in it.
class TempFolder {
public:
    // A constructor cannot use the ASSERT macros, since they return a value, so an unusable folder
    // is reported here without ending the test.
    TempFolder() { EXPECT_TRUE(dir_.isValid()); }
    fs::path path() const { return fs::path(dir_.path().toStdString()); }

private:
    QTemporaryDir dir_;
};

// --- name cleaning -----------------------------------------------------------

struct CleanCase {
    const char* label;
    QString name;
    QString expected;
};

TEST(CleanedFileName, Table) {
    // The rows fix the order of the steps. White space is trimmed first, so a line break at the
    // end vanishes while an inner one becomes "_". Then "../x" turns into ".._x" and its leading
    // dot into "_", giving "_._x". A name that is empty after trimming becomes "download", but a
    // lone control character becomes "_". Cutting comes last and counts visible characters: 246 +
    // 4 is cut to 196 + 4, and 199 letters plus one accented letter stay although they are 201
    // code units.
    const std::vector<CleanCase> cases = {
        {"slash and colon", "a/b:c.pdf", "a_b_c.pdf"},
        {"white space around", "  \t report.pdf \n", "report.pdf"},
        {"line breaks around", "\r\nnotes.txt\n\n", "notes.txt"},
        {"leading dot", ".profile", "_profile"},
        {"climbing up", "../x", "_._x"},
        {"only spaces", "    ", "download"},
        {"empty", "", "download"},
        {"inner line break", "line\nbreak.txt", "line_break.txt"},
        {"inner control characters", QString("a\tb") + QChar(0x01) + QChar(0x7f) + "c.txt", "a_b__c.txt"},
        {"NUL", QString("x") + QChar(0) + "y", "x_y"},
        {"only a control character", QString(QChar(0x1b)), "_"},
        {"250 characters keep 200, the extension among them", repeated("x", 246) + ".pdf", repeated("x", 196) + ".pdf"},
        {"200 user-perceived characters, not code units",
         repeated("a", 199) + QString("e") + QChar(0x0301) + "zzz", repeated("a", 199) + QString("e") + QChar(0x0301)},
        {"unicode kept", QString::fromUtf8("bé ✓.bin"), QString::fromUtf8("bé ✓.bin")},
        {"a right-to-left override that shows the name as reportexe.txt", QString("report") + QChar(0x202E) + "txt.exe",
         "report_txt.exe"},
        {"an isolate around the extension", QString("photo") + QChar(0x2067) + ".exe" + QChar(0x2069) + ".jpg",
         "photo_.exe_.jpg"},
        {"a leading mark is not white space", QString(QChar(0x200F)) + " notes.txt", "_ notes.txt"},
    };
    for (const CleanCase& c : cases) {
        EXPECT_EQ(cleanedFileName(c.name), c.expected) << c.label;
    }
}

// Replacement is one for one and does nothing else: the name keeps its length, and neighbours of
// the control ranges stay, which catches a range that is one too wide.
TEST(WithControlCharactersReplaced, EveryBidirectionalControlAndOnlyThose) {
    struct Case {
        char16_t c;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {0x202A, true},  {0x202B, true},  {0x202C, true},  {0x202D, true},  {0x202E, true},
        {0x2066, true},  {0x2067, true},  {0x2068, true},  {0x2069, true},  {0x200E, true},
        {0x200F, true},  {0x061C, true},  {0x0007, true},  {0x009B, true},
        // Neighbours that are ordinary text: joiners that emoji and scripts need, the
        // narrow no-break space, the Arabic semicolon.
        {0x200C, false}, {0x200D, false}, {0x202F, false}, {0x2065, false}, {0x061B, false},
        {0x2070, false},
    };
    for (const Case& c : cases) {
        // The character stands between two letters, so rules about the start or end of a name play
        // no part.
        const QString name = QString("a") + QChar(c.c) + "b";
        EXPECT_EQ(withControlCharactersReplaced(name), c.replaced ? QString("a_b") : name)
            << "U+" << std::hex << static_cast<int>(c.c);
    }
    // Characters outside the first plane pass whole.
    const QString emoji = QString::fromUtf8("👩‍💻.txt");
    // This emoji is two surrogate pairs with a zero-width joiner between them, so it would break
    // if halves of pairs or joiners were treated as controls.
    EXPECT_EQ(withControlCharactersReplaced(emoji), emoji);
}

// Names whose characters take several bytes each must still fit a Linux file
// name, with room for " (n)", cut between characters, keeping a short extension.
struct LongNameCase {
    const char* label;
    QString name;
    // Only the two ends are fixed, as the exact cut follows from how many whole characters fit
    // into the byte limit.
    QString expectedStart;
    QString expectedEnd;
};

// The limit here is bytes, not the 200 characters: 190 CJK characters of 3 bytes and ".pdf" are
// 194 characters but 574 bytes. The last row is a single visible character of 601 bytes, which
// cannot be kept whole and so has to be cut between its marks.
TEST(CleanedFileName, LongNamesFitALinuxFileName) {
    const std::vector<LongNameCase> cases = {
        {"190 CJK characters keep their extension", repeated(QString::fromUtf8("報"), 190) + ".pdf",
         QString::fromUtf8("報報"), ".pdf"},
        {"emoji are not split", repeated(QString::fromUtf8("👍"), 150) + ".txt", QString::fromUtf8("👍"), ".txt"},
        {"accented letters are not split", repeated(QString("e") + QChar(0x0301), 150), QString("e") + QChar(0x0301),
         QString("e") + QChar(0x0301)},
        {"a huge extension is cut with the name", "a." + repeated(QString::fromUtf8("報"), 150), "a.",
         QString::fromUtf8("報")},
        {"one character of many marks", QString("e") + repeated(QString(QChar(0x0301)), 300), "e", QString(QChar(0x0301))},
    };
    TempFolder folder;
    for (const LongNameCase& c : cases) {
        const QString cleaned = cleanedFileName(c.name);
        const QByteArray utf8 = cleaned.toUtf8();
        // Linux allows 255 bytes for a name and " (99999)" takes 8, so a cleaned name may have at
        // most 247.
        EXPECT_LE(utf8.size() + QByteArray(" (99999)").size(), 255) << c.label;
        EXPECT_TRUE(cleaned.startsWith(c.expectedStart)) << c.label;
        EXPECT_TRUE(cleaned.endsWith(c.expectedEnd)) << c.label;
        // Whatever precedes the expected end must be an unbroken start of the given name, so
        // characters may be dropped in one place only and none changed.
        EXPECT_TRUE(c.name.startsWith(cleaned.left(cleaned.size() - c.expectedEnd.size()))) << c.label;
        // Half a surrogate pair cannot be encoded in UTF-8, so a name cut inside an emoji would
        // not survive the way there and back.
        EXPECT_EQ(QString::fromUtf8(utf8), cleaned) << c.label << ": not valid UTF-8";

        // The name really can be created, twice.
        for (int copy = 0; copy < 2; ++copy) {
            const fs::path partial = folder.path() / "partial";
            test::writeWholeFile(partial, "x");
            // Gets the uncleaned name, since placing does the cleaning itself. The second round
            // finds the name taken and needs the longer form with " (2)", which is what the
            // reserved bytes are for.
            EXPECT_NO_THROW(placeDownloadedFile(partial, c.name, folder.path() / "dl")) << c.label;
        }
    }
}

// --- free names ---------------------------------------------------------------

struct FreeNameCase {
    const char* label;
    std::vector<std::string> existing;  // "d:" a folder, "l:" a dangling symbolic link, else a file
    QString name;
    std::string expected;
};

// Numbering starts at 2 and takes the first free number, so "a.txt" beside "a (3).txt" gives "a
// (2).txt". The number goes before the extension, and ".tar.gz" counts as one extension while
// ".zip.gz" does not.
TEST(UniqueURL, Table) {
    const std::vector<FreeNameCase> cases = {
        {"free name unchanged", {"other.pdf"}, "report.pdf", "report.pdf"},
        {"taken once", {"report.pdf"}, "report.pdf", "report (2).pdf"},
        {"taken twice", {"report.pdf", "report (2).pdf"}, "report.pdf", "report (3).pdf"},
        {"a tarball's pair is one extension", {"archive.tar.gz"}, "archive.tar.gz", "archive (2).tar.gz"},
        {"else the last extension only", {"archive.zip.gz"}, "archive.zip.gz", "archive.zip (2).gz"},
        {"no extension", {"README"}, "README", "README (2)"},
        {"a folder blocks a file name", {"d:report.pdf"}, "report.pdf", "report (2).pdf"},
        {"a file blocks a folder name", {"photos"}, "photos", "photos (2)"},
        {"a dangling link blocks a name", {"l:link.txt"}, "link.txt", "link (2).txt"},
        {"a gap is used", {"a.txt", "a (3).txt"}, "a.txt", "a (2).txt"},
    };
    for (const FreeNameCase& c : cases) {
        // A new folder for each row, because an entry left by an earlier row would change which
        // number is free.
        TempFolder folder;
        for (const std::string& entry : c.existing) {
            // The two-character prefix is cut off to get the name. The link's target does not
            // exist, so a test that follows links would call the name free although an entry
            // occupies it.
            if (entry.starts_with("d:")) fs::create_directory(folder.path() / entry.substr(2));
            else if (entry.starts_with("l:")) fs::create_symlink("missing-target", folder.path() / entry.substr(2));
            else test::writeWholeFile(folder.path() / entry, "taken");
        }
        EXPECT_EQ(uniqueURL(folder.path(), c.name), folder.path() / c.expected) << c.label;
    }
}

// --- placing ------------------------------------------------------------------

TEST(PlaceDownloadedFile, MovesUnderTheCleanedNameIntoANewFolder) {
    TempFolder base;
    const fs::path partial = base.path() / "abc.part";
    test::writeWholeFile(partial, "payload");
    // Neither of the two folder levels exists yet, so placing has to create both.
    const fs::path folder = base.path() / "Downloads" / "Ferrywell";

    const fs::path placed = placeDownloadedFile(partial, " a/b:c.pdf\n", folder);

    EXPECT_EQ(placed, folder / "a_b_c.pdf");
    EXPECT_EQ(test::readWholeFile(placed), "payload");
    EXPECT_FALSE(fs::exists(partial));
}

// The plain name holds a file and "(2)" a link to nothing, so the download must become "(3)". A
// plain rename would have replaced either of them without an error.
TEST(PlaceDownloadedFile, NeverReplacesWhatIsThere) {
    TempFolder base;
    const fs::path folder = base.path() / "dl";
    fs::create_directory(folder);
    test::writeWholeFile(folder / "report.pdf", "old");
    fs::create_symlink("nowhere", folder / "report (2).pdf");

    const fs::path partial = base.path() / "x.part";
    test::writeWholeFile(partial, "new");
    const fs::path placed = placeDownloadedFile(partial, "report.pdf", folder);

    EXPECT_EQ(placed, folder / "report (3).pdf");
    EXPECT_EQ(test::readWholeFile(placed), "new");
    EXPECT_EQ(test::readWholeFile(folder / "report.pdf"), "old");
    EXPECT_TRUE(fs::is_symlink(folder / "report (2).pdf"));
}

// /dev/shm is a tmpfs on Linux, a different file system from the temporary folder.
TEST(PlaceDownloadedFile, CopiesAcrossFileSystemsAndRemovesThePartialFile) {
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/fw-place-XXXXXX"));
    TempFolder disk;
    struct stat memoryInfo, diskInfo;
    // The conditions are checked from left to right, so the device numbers are compared only after
    // both stat calls have filled their structures. On a single device a rename would succeed and
    // the copy would go untested.
    if (!memoryDir.isValid() || ::stat(memoryDir.path().toLocal8Bit().constData(), &memoryInfo) != 0 ||
        ::stat(disk.path().c_str(), &diskInfo) != 0 || memoryInfo.st_dev == diskInfo.st_dev)
        GTEST_SKIP() << "no second file system to copy across";

    // The extra 17 bytes make the size no multiple of a usual buffer, so the copy has to handle a
    // short last piece.
    const std::string bytes(3 * 1024 * 1024 + 17, 'z');
    const fs::path partial = fs::path(memoryDir.path().toStdString()) / "t.part";
    test::writeWholeFile(partial, bytes);
    test::writeWholeFile(disk.path() / "movie.mp4", "taken");

    const fs::path placed = placeDownloadedFile(partial, "movie.mp4", disk.path());

    EXPECT_EQ(placed, disk.path() / "movie (2).mp4");
    EXPECT_EQ(test::readWholeFile(placed), bytes);
    EXPECT_EQ(test::readWholeFile(disk.path() / "movie.mp4"), "taken");
    EXPECT_FALSE(fs::exists(partial));
}

// What relies on the placing (the mark that a download was placed) is told as soon as
// the file is whole under its name, before the partial file of a copy is removed, which
// takes time that grows with the file.
TEST(PlaceDownloadedFile, TellsOnNamedOnceTheFileHasItsNameAndBeforeThePartialFileGoes) {
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/fw-place-XXXXXX"));
    TempFolder disk;
    // Decided once and used to skip only the second round, so the rename case is still tested on a
    // machine with one file system.
    const bool secondVolume = memoryDir.isValid() && test::memoryIsAnotherFileSystemThan(disk.path());
    for (const bool acrossVolumes : {false, true}) {
        if (acrossVolumes && !secondVolume) continue;
        SCOPED_TRACE(acrossVolumes ? "across volumes" : "on one volume");
        const std::string bytes(256 * 1024 + 5, 'q');
        const fs::path partial = disk.path() / "cache" / (acrossVolumes ? "b.part" : "a.part");
        fs::create_directories(partial.parent_path());
        test::writeWholeFile(partial, bytes);
        // The rounds use different "dl" folders, so "movie.mp4" is free both times and no number
        // is added.
        const fs::path folder = (acrossVolumes ? fs::path(memoryDir.path().toStdString()) : disk.path()) / "dl";
        int told = 0;
        const fs::path placed = placeDownloadedFile(partial, "movie.mp4", folder, [&](const fs::path& named) {
            ++told;
            EXPECT_EQ(named, folder / "movie.mp4");
            // Compares inside EXPECT_TRUE so that a failure does not print a quarter of a megabyte
            // of content.
            EXPECT_TRUE(test::readWholeFile(named) == bytes) << "whole under its name";
            // A rename takes the old name away in the same step that gives the new one, so the
            // partial file is already gone here. A copy still has both files at this point.
            EXPECT_EQ(fs::exists(partial), acrossVolumes) << "a copy's partial file goes after";
        });
        EXPECT_EQ(told, 1);
        EXPECT_EQ(placed, folder / "movie.mp4");
        EXPECT_FALSE(fs::exists(partial));
    }
}

// Sorted because a directory is listed in no particular order, and the callers compare the result
// with a fixed list.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A quit that outlasts the workers' grace, SIGTERM at logout or a kill, in the middle of
// a long copy onto another volume (a second disk, a network mount): nothing half-written
// carries the name, the partial file is whole, and the next start places one whole file
// under the name and leaves nothing else.
TEST(PlaceDownloadedFile, AKillWhileCopyingAcrossFileSystemsLeavesNoPartFileUnderTheName) {
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/fw-place-XXXXXX"));
    TempFolder disk;
    if (!memoryDir.isValid() || !test::memoryIsAnotherFileSystemThan(disk.path()))
        GTEST_SKIP() << "no second file system to copy across";
    const std::string bytes(3 * 1024 * 1024 + 17, 'z');
    const fs::path partial = disk.path() / "t.part";
    test::writeWholeFile(partial, bytes);
    const fs::path folder = fs::path(memoryDir.path().toStdString()) / "Downloads";
    fs::create_directory(folder);

    // The statement runs in a child process that dies of SIGXFSZ, the signal for writing past a
    // file size limit. With the limit at 1 MiB and a file of a little over 3 MiB the death falls
    // in the middle of the copy. A killed process runs no destructors, so both folders stay as the
    // kill left them for the checks here.
    EXPECT_EXIT(test::runUntilKilledWritingPast(1024 * 1024, [&] { placeDownloadedFile(partial, "movie.mp4", folder); }),
                testing::KilledBySignal(SIGXFSZ), "");

    const std::vector<std::string> left = namesIn(folder);
    // Exactly one entry, and fatal because left[0] is read next.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(kPlacingPrefix)) << left[0] << ": only a hidden temporary";
    EXPECT_TRUE(test::readWholeFile(partial) == bytes) << "the partial file is whole";

    // The next start, and the download taken up again.
    removeLeftoverTemporaries(folder);
    // The plain name without a number shows that the killed attempt had not taken it, not even
    // with an empty file.
    EXPECT_EQ(placeDownloadedFile(partial, "movie.mp4", folder), folder / "movie.mp4");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"movie.mp4"});
    EXPECT_TRUE(test::readWholeFile(folder / "movie.mp4") == bytes) << "the whole file";
    EXPECT_FALSE(fs::exists(partial));
}

// What the start-up sweep takes: our temporaries that no process holds, whole trees
// included, and the placeholder a dead claim left under a user's name; never one in use,
// a name of the user's that only looks like ours, anything but a plain file with one
// name or a real folder, or what a link of our name points to.
TEST(RemoveLeftoverTemporaries, TakesOnlyWhatNoRunningProcessHolds) {
    TempFolder base;
    const fs::path folder = base.path() / "dl";
    const fs::path outside = base.path() / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    // Reachable from the swept folder through the link row and the hard link row, so its content
    // shows at the end whether the sweep went through either.
    test::writeWholeFile(outside / "mine.txt", "mine");
    const std::string uuid = "0b7f1f0e-6a3c-4f55-9a71-2d4e8c1b9f30";
    const std::string upperUuid = "0B7F1F0E-6A3C-4F55-9A71-2D4E8C1B9F30";
    struct Case {
        const char* label;
        // A lockedTree has the lock file inside but nobody holds it, as after a kill; a plain tree
        // has no lock file. The two held kinds are made through HeldTemporary, so they carry a
        // real hold.
        enum { file, tree, lockedTree, emptyTree, heldFile, heldTree, link, fifo, hardLink } kind;
        // Empty for the held kinds, whose names are chosen when they are created.
        std::string name;
        bool kept;
    };
    // A name counts as ours only with the prefix followed by exactly a lower-case UUID. The row
    // with braces keeps 34 characters and adds two, so it has the 36 of a real UUID and a check of
    // the length alone would accept it. A folder without a lock file goes only when it is empty,
    // since nothing proves whose contents it has.
    const std::vector<Case> cases = {
        {"a copy a kill left", Case::file, std::string(kPlacingPrefix) + uuid, false},
        {"an unzip a kill left", Case::lockedTree, std::string(kUnzipPrefix) + uuid, false},
        {"a copy in progress", Case::heldFile, "", true},
        {"an unzip in progress", Case::heldTree, "", true},
        {"an unzip folder a kill left before its lock file", Case::emptyTree,
         std::string(kUnzipPrefix) + "1b7f1f0e-6a3c-4f55-9a71-2d4e8c1b9f30", false},
        {"a folder of our name with contents but no lock file", Case::tree,
         std::string(kUnzipPrefix) + "5b7f1f0e-6a3c-4f55-9a71-2d4e8c1b9f30", true},
        {"a user's file", Case::file, ".fw-place-notes", true},
        {"a user's folder", Case::lockedTree, ".fw-unzip-" + uuid + "-old", true},
        {"a user's name with an upper-case UUID", Case::file, std::string(kPlacingPrefix) + upperUuid, true},
        {"a user's folder with an upper-case UUID", Case::lockedTree, std::string(kUnzipPrefix) + upperUuid, true},
        {"a UUID in braces", Case::file, std::string(kPlacingPrefix) + "{" + uuid.substr(0, 34) + "}", true},
        {"a link of our name", Case::link, std::string(kUnzipPrefix) + "2b7f1f0e-6a3c-4f55-9a71-2d4e8c1b9f30", true},
        {"a FIFO of our name", Case::fifo, std::string(kPlacingPrefix) + "3b7f1f0e-6a3c-4f55-9a71-2d4e8c1b9f30", true},
        {"a second name of a user's file", Case::hardLink,
         std::string(kPlacingPrefix) + "4b7f1f0e-6a3c-4f55-9a71-2d4e8c1b9f30", true},
        {"a plain download", Case::file, "report.pdf", true},
    };
    // Has to live until after the sweep: letting go of a holder would turn its row into a
    // leftover.
    std::vector<HeldTemporary> holders;
    std::vector<std::string> names;
    for (const Case& c : cases) {
        std::string name = c.name;
        std::error_code error;
        if (c.kind == Case::heldFile) {
            holders.push_back(HeldTemporary::createFile(folder, kPlacingPrefix, 0600, error));
            name = holders.back().path().filename();
        }
        if (c.kind == Case::heldTree) {
            holders.push_back(HeldTemporary::createFolder(folder, kUnzipPrefix, error));
            name = holders.back().path().filename();
            // Gives the held folder contents, so that it is the hold that saves it and not some
            // rule about empty folders.
            test::writeWholeFile(holders.back().path() / std::string(kUnzipContentsName), "part");
        }
        ASSERT_FALSE(error) << c.label;
        const fs::path path = folder / name;
        if (c.kind == Case::file) test::writeWholeFile(path, "part");
        if (c.kind == Case::emptyTree) fs::create_directory(path);
        if (c.kind == Case::tree || c.kind == Case::lockedTree) {
            fs::create_directories(path / "a" / "b");
            test::writeWholeFile(path / "a" / "b" / "c.txt", "part");
        }
        if (c.kind == Case::lockedTree) test::writeWholeFile(path / std::string(kFolderLockName), "");
        // The link leads to a real folder with a file in it, so a sweep that followed links would
        // delete mine.txt.
        if (c.kind == Case::link) fs::create_directory_symlink(outside, path);
        if (c.kind == Case::fifo) {
            // Opening a FIFO for reading normally blocks until a writer appears, so a sweep that
            // opened it that way would hang here instead of failing.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        // The file now has two names and a link count of 2, which is how a user's file under a
        // name like ours can be told from a temporary with a single name.
        if (c.kind == Case::hardLink) fs::create_hard_link(outside / "mine.txt", path);
        // Kept in the order of cases, so that index i means the same row in both lists below.
        names.push_back(name);
    }

    removeLeftoverTemporaries(folder);

    // Uses symlink_status so that the link row is judged by the link itself and not by the folder
    // it points to.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / names[i])), cases[i].kept) << cases[i].label;
    EXPECT_EQ(test::readWholeFile(outside / "mine.txt"), "mine");
}

// A claim record proves which placeholder it made by the placeholder's device and inode.
// Records that prove none (another process's forgeries, an earlier version's records that
// named only a source) remove nothing, even with their time set to the item's; one that
// names an item's identity removes it only while it is still an empty file with no other
// name, or an empty folder.
TEST(RemoveLeftoverTemporaries, AClaimRemovesOnlyTheEmptyPlaceholderItProvesItMade) {
    const std::string mark = "fw-claim/2";
    const auto record = [&](const std::string& name, const std::string& identity) {
        // The separators are added as single characters, because a "\0" literal would append
        // nothing. A record is the mark, the item's name and an empty field, each ended by a NUL,
        // then optionally "placeholder", the device and the inode.
        std::string text = mark + '\0' + name + '\0' + '\0';
        if (!identity.empty()) text += "placeholder " + identity + '\0';
        return text;
    };
    // Device and inode together identify one item on the machine whatever its name. lstat takes
    // them from the entry itself, without following a link.
    const auto identityOf = [](const fs::path& item) {
        struct stat info {};
        EXPECT_EQ(::lstat(item.c_str(), &info), 0);
        return std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
    };
    struct Case {
        const char* label;
        std::string item;  // what the record names: "empty.txt", "Empty folder", "notes.txt" (5 bytes)
        // From weakest to strongest: a record without the mark, one with the mark but no identity,
        // one whose identity belongs to something else, and one whose identity matches the item it
        // names.
        enum { earlierForm, noIdentity, anotherItemsIdentity, itsIdentity } proof;
        bool removed;
    };
    // Only the last two rows remove anything. The row with notes.txt shows that a matching
    // identity is not enough: its 5 bytes mean that it is no longer an empty placeholder.
    const std::vector<Case> cases = {
        {"an earlier version's record naming an empty file", "empty.txt", Case::earlierForm, false},
        {"an earlier version's record naming an empty folder", "Empty folder", Case::earlierForm, false},
        {"a record without the placeholder's identity", "empty.txt", Case::noIdentity, false},
        {"a record without the identity, naming a folder", "Empty folder", Case::noIdentity, false},
        {"a record with another file's identity", "empty.txt", Case::anotherItemsIdentity, false},
        {"a record with another folder's identity", "Empty folder", Case::anotherItemsIdentity, false},
        {"a record with the identity of a file that holds bytes", "notes.txt", Case::itsIdentity, false},
        {"a record with the identity of its empty file", "empty.txt", Case::itsIdentity, true},
        {"a record with the identity of its empty folder", "Empty folder", Case::itsIdentity, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder base;
        const fs::path folder = base.path() / "dl";
        fs::create_directories(folder / "Empty folder");
        fs::create_directories(folder / "Other folder");
        test::writeWholeFile(folder / "empty.txt", "");
        test::writeWholeFile(folder / "other.txt", "");
        test::writeWholeFile(folder / "notes.txt", "notes");
        const fs::path item = folder / c.item;
        // Picks a stranger of the same kind for the wrong identity, so a file is compared with a
        // file and a folder with a folder, and only the identity can decide.
        const bool isFolder = fs::is_directory(item);
        std::string text;
        switch (c.proof) {
        case Case::earlierForm:
            // other.txt exists, so the record is not passed over because of a source that is gone.
            text = c.item + '\0' + (folder / "other.txt").string();
            break;
        case Case::noIdentity:
            text = record(c.item, "");
            break;
        case Case::anotherItemsIdentity:
            text = record(c.item, identityOf(folder / (isFolder ? "Other folder" : "other.txt")));
            break;
        case Case::itsIdentity:
            text = record(c.item, identityOf(item));
            break;
        }
        const fs::path claim = folder / (std::string(kClaimPrefix) + "7c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f");
        test::writeWholeFile(claim, text);
        const QDateTime itemTime = QFileInfo(QString::fromStdString(item.string())).lastModified();
        // Must come after the record is written, since writing sets a new time. With equal times
        // the age of the item gives no reason to spare it, and the identity alone decides.
        test::setModificationTime(claim, itemTime);

        removeLeftoverTemporaries(folder);

        EXPECT_EQ(fs::exists(item), !c.removed);
        EXPECT_FALSE(fs::exists(claim)) << "a record nobody holds goes";
        // Goes through the five entries and leaves out only an item that was meant to be removed,
        // so in the other rows the named item is checked again together with its neighbours.
        for (const char* other : {"Other folder", "other.txt", "notes.txt", "empty.txt", "Empty folder"})
            if (other != c.item || !c.removed) {
                EXPECT_TRUE(fs::exists(folder / other)) << other;
            }
    }
}

// A plain file stands where a parent folder is needed, so creating the folder fails. This must
// happen before the partial file is touched, or the downloaded bytes would be lost.
TEST(PlaceDownloadedFile, FolderThatCannotBeMadeFailsAndKeepsThePartialFile) {
    TempFolder base;
    test::writeWholeFile(base.path() / "plain-file", "in the way");
    const fs::path partial = base.path() / "x.part";
    test::writeWholeFile(partial, "keep me");

    EXPECT_THROW(placeDownloadedFile(partial, "a.txt", base.path() / "plain-file" / "dl"), fs::filesystem_error);
    EXPECT_EQ(test::readWholeFile(partial), "keep me");
}

TEST(PlaceDownloadedFile, MissingPartialFileFailsWithTheFileSystemsError) {
    TempFolder base;
    try {
        placeDownloadedFile(base.path() / "missing.part", "a.txt", base.path() / "dl");
        FAIL() << "placing a missing file succeeded";
    } catch (const fs::filesystem_error& error) {
        // The cause has to reach the caller unchanged, so that a missing source can be told from
        // other failures.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    // A name claimed before the failure must not stay behind as an empty file.
    EXPECT_FALSE(fs::exists(base.path() / "dl" / "a.txt"));
}

// Names that turn into "", "." or ".." only once cleaned and cut, alone and as a path
// onto the file beside the download folder: each is placed inside the folder under a
// name of its own that does not begin with a dot, and nothing else changes.
TEST(PlaceDownloadedFile, NoNameLeavesTheFolderOrBecomesADotName) {
    for (const test::HostileName& hostile : test::hostileNames()) {
        const std::string& c = hostile.component;
        // Three shapes: the bare component, the component twice as a path that climbs towards
        // victim.txt, and a padded form with a colon and a line break that turns dangerous only
        // after trimming and replacing.
        for (const std::string& name : {c, c + "/" + c + "/victim.txt", "  " + c + ":" + c + "\n"}) {
            // Shows the size rather than the name, which may contain bytes that do not print.
            SCOPED_TRACE(std::string(hostile.label) + " as " + std::to_string(name.size()) + " bytes");
            const test::HostileScene scene;
            // Kept apart from the scene, so the partial file's coming and going does not count as
            // a change in the tree compared below.
            const TempFolder cache;
            const fs::path partial = cache.path() / "x.part";
            test::writeWholeFile(partial, "payload");
            const auto outside = test::treeOutside(scene.top, scene.downloads);

            // The length is passed along because a conversion from a bare pointer would stop at
            // the first NUL and test a shorter name.
            const fs::path placed =
                placeDownloadedFile(partial, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), scene.downloads);

            const std::string placedName = placed.filename().string();
            EXPECT_EQ(placed.parent_path(), scene.downloads);
            for (const char* dotName : {"", ".", ".."}) EXPECT_NE(placedName, dotName);
            EXPECT_FALSE(placedName.starts_with('.'));
            EXPECT_EQ(std::count(placedName.begin(), placedName.end(), '\0'), 0);
            EXPECT_LE(placedName.size() + std::string(" (99999)").size(), 255u);
            EXPECT_EQ(test::readWholeFile(placed), "payload");
            std::vector<std::string> inFolder;
            for (const auto& entry : fs::directory_iterator(scene.downloads)) inFolder.push_back(entry.path().filename());
            // One entry and no more: no folder made from part of the name, and no temporary left
            // over.
            EXPECT_EQ(inFolder, std::vector<std::string>{placedName});
            // Compared with the picture taken before placing, so a file that was added, changed or
            // removed beside the download folder shows up.
            EXPECT_EQ(test::treeOutside(scene.top, scene.downloads), outside);
        }
    }
}

// --- moving without replacing, also where the file system cannot refuse it -------

TEST(RenameByClaimingTheName, MovesOnlyToAFreeName) {
    struct Case {
        const char* label;
        bool folder;                // what is moved: a folder holding "inside", else a file
        const char* existing;       // at the target: "", "file" or "empty folder"
        // The errno value the call should return, with 0 for success.
        int expected;
    };
    // The existing targets matter because plain rename replaces a file, and also an empty folder
    // when a folder is moved onto it. Here both must give EEXIST.
    const std::vector<Case> cases = {
        {"file to a free name", false, "", 0},
        {"file onto a file", false, "file", EEXIST},
        {"folder to a free name", true, "", 0},
        {"folder onto an empty folder", true, "empty folder", EEXIST},
        {"folder onto a file", true, "file", EEXIST},
    };
    for (const Case& c : cases) {
        TempFolder base;
        const fs::path from = base.path() / "from";
        const fs::path to = base.path() / "to";
        if (c.folder) {
            fs::create_directory(from);
            test::writeWholeFile(from / "inside", "moved");
        } else {
            test::writeWholeFile(from, "moved");
        }
        if (std::string(c.existing) == "file") test::writeWholeFile(to, "kept");
        if (std::string(c.existing) == "empty folder") fs::create_directory(to);

        EXPECT_EQ(renameByClaimingTheName(from, to), c.expected) << c.label;
        // For a folder the file inside is read, which shows that the contents came along and not
        // just an empty folder made to claim the name.
        const fs::path movedFile = c.folder ? to / "inside" : to;
        if (c.expected == 0) {
            EXPECT_FALSE(fs::exists(from)) << c.label;
            EXPECT_EQ(test::readWholeFile(movedFile), "moved") << c.label;
        } else {
            // After a refusal both sides must be as before: the source still under its old name,
            // the target with its old content or still empty.
            EXPECT_TRUE(fs::exists(from)) << c.label;
            if (std::string(c.existing) == "file") EXPECT_EQ(test::readWholeFile(to), "kept") << c.label;
            else EXPECT_TRUE(fs::is_empty(to)) << c.label;
        }
    }
}

}  // namespace
}  // namespace fw
