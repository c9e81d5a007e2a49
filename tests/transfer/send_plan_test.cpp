/*
 * Checks how files and folders on disk become a send plan: which entries it holds and in what
 * order, its name, size and MIME type, and what is refused. Two tables drive the basic cases: lay
 * creates a row's Layout in a fresh FileTree, handOver turns its relative names into paths, and
 * SendPlan::build walks them. The plan is then compared field by field, or buildError turns the
 * refusal into its message. Separate tests cover big folders, modification times and the exact
 * limits on file count and archive size.
 */
#include "text/byte_count.h"
#include "service/errors.h"
#include "support/file_tree.h"
#include "transfer/upload/send_plan.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace fw {
namespace {

using test::FileTree;

// What a table row wants on disk. All paths, link targets included, are relative to the tree,
// because its root is only known when the test runs.
struct Layout {
    using Files = std::vector<std::pair<std::string, size_t>>;   // relative path, size
    using Links = std::vector<std::pair<std::string, std::string>>;  // link, target (relative to the tree)
    // The defaults let a row leave out the lists at the end: {{{"report.pdf", 10}}} is a layout
    // with one file and no empty folders or links.
    Layout(Files files = {}, std::vector<std::string> emptyFolders = {}, Links links = {})
        : files(std::move(files)), emptyFolders(std::move(emptyFolders)), links(std::move(links)) {}

    Files files;
    std::vector<std::string> emptyFolders;
    Links links;
};

void lay(FileTree& tree, const Layout& layout) {
    // Each file gets its own seed, counted up from 1 in the order of the layout, so no two files
    // of a row share one.
    uint32_t seed = 1;
    for (const auto& [path, size] : layout.files) tree.randomFile(path, size, seed++);
    for (const auto& folder : layout.emptyFolders) tree.folder(folder);
    for (const auto& [link, target] : layout.links) tree.symlink(link, tree.path(target));
}

// Keeps the order given, because the order of the plan's entries depends on it.
std::vector<std::filesystem::path> handOver(const FileTree& tree, const std::vector<std::string>& relative) {
    std::vector<std::filesystem::path> urls;
    for (const auto& path : relative) urls.push_back(tree.path(path));
    return urls;
}

std::vector<std::string> entryNames(const SendPlan& plan) {
    std::vector<std::string> names;
    for (const SendItem& item : plan.items) names.push_back(item.name.toStdString());
    return names;
}

// Returns the refusal's message, or a text that no case expects if the plan was built. Only
// AppError is caught; a filesystem_error passes through and fails the test that called.
QString buildError(const std::vector<std::filesystem::path>& urls) {
    try {
        SendPlan::build(urls);
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

// Stands in a row for a name that depends on the clock.
constexpr const char* kDated = "<dated>";

struct PlanCase {
    const char* label;
    Layout layout;
    std::vector<std::string> handedOver;
    bool isZip;
    std::string name;  // kDated for "Ferrywell-<yyyyMMdd-HHmm>.zip"
    std::vector<std::string> entries;
};

// GoogleTest finds this by the argument's type and prints the label in place of the raw bytes of
// the struct.
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.label; }

class SendPlanCases : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SendPlanCases, PlansTheEntriesInOrder) {
    const PlanCase& c = GetParam();
    FileTree tree;
    lay(tree, c.layout);
    const SendPlan plan = SendPlan::build(handOver(tree, c.handedOver));

    EXPECT_EQ(plan.isZip, c.isZip);
    EXPECT_EQ(entryNames(plan), c.entries);
    // One side is a std::string, so this compares the text and not two pointers.
    if (c.name == kDated) {
        // Only the shape is checked here, as the digits depend on when the test runs;
        // DatedNameIsTheLocalMinuteOfPlanning checks their value.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ferrywell-\\d{8}-\\d{4}\\.zip$")).match(plan.name).hasMatch())
            << plan.name.toStdString();
    } else {
        EXPECT_EQ(plan.name.toStdString(), c.name);
    }
    if (plan.isZip) {
        // Shows only that the plan and predictedZipSize agree. The formula itself is checked with
        // numbers in the test on the ZIP size.
        EXPECT_EQ(plan.size, predictedZipSize(plan.items));
        EXPECT_EQ(plan.mime, QStringLiteral("application/zip"));
    } else {
        // Must stop the test on a mismatch, since front() on an empty list is undefined.
        ASSERT_EQ(plan.items.size(), 1u);
        EXPECT_EQ(plan.size, plan.items.front().size);
    }
}

// A lone file handed over goes as it is, even next to an empty folder or a link, while a folder is
// zipped even with one file. One folder names the archive; several entries from several items get
// a dated name. Skipped names are matched with case, so "thumbs.db" stays, and only as files, so a
// folder called .DS_Store is entered. The literal is split before "F" because F is a hex digit and
// would be read as part of the \xBF escape. Labels become test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Walk, SendPlanCases,
    ::testing::Values(
        PlanCase{"folder_named_after_itself",
                 {{{"Trip/a.bin", 3000}, {"Trip/Sub/bé ✓.bin", 5123}}},
                 {"Trip"}, true, "Trip.zip", {"Trip/a.bin", "Trip/Sub/bé ✓.bin"}},
        PlanCase{"folder_with_one_file_is_still_zipped",
                 {{{"Solo/only.txt", 5}}}, {"Solo"}, true, "Solo.zip", {"Solo/only.txt"}},
        PlanCase{"one_file_is_sent_as_is", {{{"report.pdf", 10}}}, {"report.pdf"}, false, "report.pdf", {"report.pdf"}},
        PlanCase{"two_files_keep_hand_over_order",
                 {{{"b.txt", 1}, {"a.txt", 1}}}, {"b.txt", "a.txt"}, true, kDated, {"b.txt", "a.txt"}},
        PlanCase{"same_name_from_two_folders",
                 {{{"x/same.txt", 1}, {"y/same.txt", 2}}}, {"x/same.txt", "y/same.txt"}, true, kDated,
                 {"same.txt", "same.txt"}},
        PlanCase{"file_and_folder",
                 {{{"top.txt", 1}, {"F/in.txt", 1}}}, {"top.txt", "F"}, true, kDated, {"top.txt", "F/in.txt"}},
        PlanCase{"empty_folder_and_a_file_send_the_file",
                 {{{"solo.txt", 3}}, {"Empty"}}, {"Empty", "solo.txt"}, false, "solo.txt", {"solo.txt"}},
        PlanCase{"empty_file_inside_a_folder_is_an_entry",
                 {{{"F/empty", 0}, {"F/full", 1}}}, {"F"}, true, "F.zip", {"F/empty", "F/full"}},
        PlanCase{"ds_store_handed_over_directly_is_sent",
                 {{{".DS_Store", 4}}}, {".DS_Store"}, false, ".DS_Store", {".DS_Store"}},
        PlanCase{"skipped_names_left_out_at_any_depth_but_entered_as_folders",
                 {{{"F/.DS_Store", 1}, {"F/Thumbs.db", 1}, {"F/a/b/.DS_Store", 1}, {"F/a/b/Thumbs.db", 1},
                   {"F/a/b/keep", 1}, {"F/x/.DS_Store/inside", 1}, {"F/thumbs.db", 1}}},
                 {"F"}, true, "F.zip", {"F/a/b/keep", "F/thumbs.db", "F/x/.DS_Store/inside"}},
        PlanCase{"hidden_files_and_packages_are_included",
                 {{{"F/.hidden", 1}, {"F/.git/config", 1}, {"F/App.app/Contents/Info.plist", 1}}},
                 {"F"}, true, "F.zip", {"F/.git/config", "F/.hidden", "F/App.app/Contents/Info.plist"}},
        PlanCase{"links_inside_a_folder_are_neither_sent_nor_followed",
                 {{{"F/real.txt", 1}, {"Elsewhere/secret.txt", 1}}, {}, {{"F/dir-link", "Elsewhere"}, {"F/file-link", "F/real.txt"}}},
                 {"F"}, true, "F.zip", {"F/real.txt"}},
        PlanCase{"a_link_handed_over_is_left_out",
                 {{{"real.txt", 1}, {"other.txt", 1}}, {}, {{"link.txt", "real.txt"}}},
                 {"link.txt", "other.txt"}, false, "other.txt", {"other.txt"}},
        PlanCase{"names_sort_numeric_aware_and_without_case",
                 {{{"F/file10.txt", 1}, {"F/file9.txt", 1}, {"F/File1.txt", 1}, {"F/b.txt", 1}, {"F/A.txt", 1}}},
                 {"F"}, true, "F.zip", {"F/A.txt", "F/b.txt", "F/File1.txt", "F/file9.txt", "F/file10.txt"}},
        PlanCase{"folders_are_never_interleaved",
                 {{{"B/2.txt", 1}, {"B/1.txt", 1}, {"A/1.txt", 1}}}, {"B", "A"}, true, kDated,
                 {"B/1.txt", "B/2.txt", "A/1.txt"}},
        PlanCase{"byte_order_mark_at_the_start_of_names_is_kept",
                 {{{"\xEF\xBB\xBF" "F/\xEF\xBB\xBFin.txt", 1}}}, {"\xEF\xBB\xBF" "F"}, true, "\xEF\xBB\xBF" "F.zip",
                 {"\xEF\xBB\xBF" "F/\xEF\xBB\xBFin.txt"}},
        PlanCase{"byte_order_mark_in_a_handed_over_file_name_is_kept",
                 {{{"\xEF\xBB\xBFnote.txt", 2}}}, {"\xEF\xBB\xBFnote.txt"}, false, "\xEF\xBB\xBFnote.txt",
                 {"\xEF\xBB\xBFnote.txt"}},
        PlanCase{"dot_segments_and_trailing_slash_are_standardized",
                 {{{"Trip/a.bin", 1}}}, {"Trip/../Trip/./"}, true, "Trip.zip", {"Trip/a.bin"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A layout that must be refused, with the whole message expected, not just a part of it.
struct RefusalCase {
    const char* label;
    Layout layout;
    std::vector<std::string> handedOver;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class SendPlanRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SendPlanRefusals, RefusesWithTheSentence) {
    const RefusalCase& c = GetParam();
    FileTree tree;
    lay(tree, c.layout);
    // If the plan is built after all, buildError returns "(no error)", which differs from every
    // message in the table.
    EXPECT_EQ(buildError(handOver(tree, c.handedOver)).toStdString(), c.message);
}

// Bytes that aren't valid UTF-8 appear in the message as U+FFFD, written here as EF BF BD. The cut
// sequence E2 82 gives two of them, one per byte, and in "x\xC3(" the bracket after the bad byte
// survives. A file inside a folder is named with its path from that folder, a file handed over by
// its name alone. An empty file handed over alone has its own sentence; an empty folder, a lone
// link and an empty list share another.
INSTANTIATE_TEST_SUITE_P(
    Walk, SendPlanRefusals,
    ::testing::Values(
        RefusalCase{"empty_single_file", {{{"empty.txt", 0}}}, {"empty.txt"}, "empty.txt is empty."},
        RefusalCase{"empty_folder", {{}, {"Nothing"}}, {"Nothing"}, "Nothing to send (empty folder?)."},
        RefusalCase{"folder_with_only_ds_store", {{{"F/.DS_Store", 10}}}, {"F"}, "Nothing to send (empty folder?)."},
        RefusalCase{"only_a_link", {{{"real.txt", 1}}, {}, {{"link", "real.txt"}}}, {"link"},
                    "Nothing to send (empty folder?)."},
        RefusalCase{"no_urls", {}, {}, "Nothing to send (empty folder?)."},
        RefusalCase{"name_not_utf8_inside_folder", {{{"F/bad\xff.bin", 1}}}, {"F"},
                    "“F/bad\xEF\xBF\xBD.bin” has a name that isn't valid UTF-8."},
        RefusalCase{"name_not_utf8_handed_over", {{{"x\xC3(.txt", 1}}}, {"x\xC3(.txt"},
                    "“x\xEF\xBF\xBD(.txt” has a name that isn't valid UTF-8."},
        // A sequence cut short at the very end is as invalid as one cut short inside.
        RefusalCase{"name_ending_in_a_cut_sequence_handed_over", {{{"x\xC3", 1}}}, {"x\xC3"},
                    "“x\xEF\xBF\xBD” has a name that isn't valid UTF-8."},
        RefusalCase{"name_ending_in_a_cut_sequence_inside_folder", {{{"F/ok", 1}, {"F/x\xE2\x82", 1}}}, {"F"},
                    "“F/x\xEF\xBF\xBD\xEF\xBF\xBD” has a name that isn't valid UTF-8."},
        RefusalCase{"folder_name_not_utf8_with_a_file_inside", {{{"F/ok", 1}, {"F/d\xFF/in", 1}}}, {"F"},
                    "“F/d\xEF\xBF\xBD/in” has a name that isn't valid UTF-8."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SendPlan, FolderNameNotUtf8WithNoFileInsideIsPassedOver) {
    FileTree tree;
    tree.randomFile("F/ok", 1);
    // Only files become entries, so the bad folder name never gets into the plan. With a file
    // inside, the same kind of name is refused, as the last row above shows.
    tree.folder("F/empty\xFF");
    EXPECT_EQ(entryNames(SendPlan::build({tree.path("F")})), std::vector<std::string>{"F/ok"});
}

// The order of a big folder, sorted while it is walked, in batches on several threads,
// is the order of one plain sort by the same comparison of whole names.
TEST(SendPlan, BigFolderHasTheOrderOfOneSortOverAllNames) {
    FileTree tree;
    // The stems differ in case, accents, spaces and punctuation, so that many names lie close
    // together in the collation.
    const char* stems[] = {"Photo ", "photo-é ", "IMG_", "img_", "Ärger ", "a b", "a", "A-"};
    for (int i = 0; i < 3000; ++i) {
        // Every fifth file lies directly in Big, the others in folders such as "d1" and "d1 x".
        // One folder name begins with the other, so comparing whole names can give another order
        // than comparing folder by folder.
        const std::string folder = i % 5 == 0 ? "" : "d" + std::to_string(i % 4) + (i % 3 ? "/" : " x/");
        // The running number at the end makes all 3000 names different, though stems and middle
        // numbers repeat.
        test::writeWholeFile(tree.folder("Big/" + folder) / (stems[i % 8] + std::to_string(i % 700) + "." +
                                                             std::to_string(i)), {});
    }
    const SendPlan plan = SendPlan::build({tree.path("Big")});
    ASSERT_EQ(plan.items.size(), 3000u);

    // Starts from the plan's own names, which is enough because this test is about order; the
    // count was checked above.
    std::vector<QString> expected;
    for (const SendItem& item : plan.items) expected.push_back(item.name);
    QLocale locale;
    // Under the C locale the expected order is that of US English, so the test also holds on a
    // machine with no language set.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // Names that the collator takes as equal, such as two that differ only in case, are
        // ordered by plain comparison. So different names never tie, and the order the sort starts
        // from can't show in the result.
        return order != 0 ? order < 0 : a < b;
    });
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(plan.items[i].name, expected[i]) << i;
}

TEST(SendPlan, NameNotUtf8DeepInABigFolderIsStillRefused) {
    FileTree tree;
    for (int i = 0; i < 2000; ++i) test::writeWholeFile(tree.folder("Big/d" + std::to_string(i % 3)) / std::to_string(i), {});
    // One bad name among 2001, in one of three folders, must still end the whole plan and be
    // reported with its full path.
    test::writeWholeFile(tree.path("Big/d1/bad\xFF"), {});
    EXPECT_EQ(buildError({tree.path("Big")}).toStdString(), "“Big/d1/bad\xEF\xBF\xBD” has a name that isn't valid UTF-8.");
}

TEST(SendPlan, MissingItemFailsWithTheSystemError) {
    FileTree tree;
    tree.randomFile("there.txt", 4);
    // The missing file gives the system's own error and not an AppError, so buildError could not
    // be used here. The file that does exist doesn't save the plan.
    EXPECT_THROW(SendPlan::build({tree.path("there.txt"), tree.path("gone.txt")}), std::filesystem::filesystem_error);
}

TEST(SendPlan, SingleFileCarriesSizeMtimeAndMime) {
    FileTree tree;
    const auto path = tree.randomFile("photo.jpg", 1234);
    // Whole seconds, so the comparison below doesn't depend on how finely the file system stores
    // times.
    const QDateTime when(QDate(2021, 6, 15), QTime(13, 45, 58));
    test::setModificationTime(path, when);

    const SendPlan plan = SendPlan::build({path});
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items.front().url, path);
    EXPECT_EQ(plan.items.front().size, 1234);
    EXPECT_EQ(plan.items.front().mtime, when);
    EXPECT_EQ(plan.mime, QStringLiteral("image/jpeg"));

    tree.randomFile("README", 3);
    // A name without an extension has no MIME type, and the plan leaves it unset instead of
    // filling in a general one.
    EXPECT_EQ(SendPlan::build({tree.path("README")}).mime, std::nullopt);
}

TEST(SendPlan, ModificationTimesFarFromNowKeepTheirSide) {
    // tmpfs keeps any 64-bit time; the file systems of most homes clamp it.
    if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no tmpfs at /dev/shm";
    FileTree tree("/dev/shm");
    const auto path = tree.file("far.txt", "x");
    // 10^16 seconds are 10^19 milliseconds, more than the roughly 9.22 × 10^18 that a signed
    // 64-bit count holds. A plain conversion could wrap and turn a far future into a past.
    for (const int64_t seconds : {int64_t{10'000'000'000'000'000}, int64_t{-10'000'000'000'000'000}}) {
        // UTIME_OMIT leaves the access time alone; only the modification time is set.
        timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Reads the time back, because a file system may store a clamped value without reporting
        // an error, and then the test would prove nothing.
        if (st.st_mtim.tv_sec != seconds) GTEST_SKIP() << "this tmpfs clamps times";

        const QDateTime mtime = SendPlan::build({path}).items.front().mtime;
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        // The exact time can't be kept, so only the side of 1970 it falls on is compared.
        EXPECT_EQ(mtime > epoch, seconds > 0) << seconds << " became " << mtime.toString().toStdString();
    }
}

TEST(SendPlan, DatedNameIsTheLocalMinuteOfPlanning) {
    FileTree tree;
    tree.randomFile("a", 1);
    tree.randomFile("b", 1);
    // Uses the C locale for plain digits, whatever the user's locale is.
    const auto stamp = [](const QDateTime& t) {
        return QStringLiteral("Ferrywell-") + QLocale::c().toString(t, QStringLiteral("yyyyMMdd-HHmm")) +
               QStringLiteral(".zip");
    };
    // The minute may change while the plan is built, so the name may match the time before or the
    // time after.
    const QDateTime before = QDateTime::currentDateTime();
    const QString name = SendPlan::build({tree.path("a"), tree.path("b")}).name;
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(name == stamp(before) || name == stamp(after)) << name.toStdString();
}

TEST(SendPlan, ZipSizeExceedsTheFilesBy22Plus92PerFilePlusTwiceTheNames) {
    FileTree tree;
    tree.randomFile("Ünï/ça.bin", 700);
    tree.randomFile("Ünï/deep/ø.txt", 33);
    const SendPlan plan = SendPlan::build({tree.path("Ünï")});
    int64_t expected = 22;
    // The 92 bytes are a local header of 30, a data descriptor of 16 and a central record of 46.
    // The name is stored in both the local header and the central record, and counts in UTF-8
    // bytes, not characters: "Ünï/ça.bin" has 13, so its entry takes 700 + 92 + 26 = 818.
    for (const SendItem& item : plan.items) expected += item.size + 92 + 2 * item.name.toUtf8().size();
    EXPECT_EQ(plan.size, expected);
    // An archive without entries is just the end record.
    EXPECT_EQ(predictedZipSize({}), 22);
}

TEST(SendPlan, FileCountLimit) {
    FileTree tree;
    const auto folder = tree.folder("Many");
    // The files are empty, which is enough to fill the count: inside a folder an empty file is an
    // entry too.
    for (int i = 0; i < 65000; ++i) test::writeWholeFile(folder / std::to_string(i), {});
    EXPECT_EQ(SendPlan::build({folder}).items.size(), 65000u);

    // File 65001 is the first one over the limit, and the message gives the number found.
    test::writeWholeFile(folder / "one-more", {});
    EXPECT_EQ(buildError({folder}), QStringLiteral("Too many files (65001). Zip the folder first."));
}

TEST(SendPlan, ArchiveSizeLimit) {
    // One entry "F/a": 22 + 30 + 3 + 16 + 46 + 3 bytes around its data.
    constexpr int64_t overhead = 120;
    FileTree tree;
    // A sparse file has the size without the data being written, so the test doesn't need 4 GB of
    // disk.
    tree.sparseFile("F/a", 4'294'967'294 - overhead);
    // This is 2^32 - 2, the largest archive accepted. The next value, 2^32 - 1, is the one that
    // ZIP's 32-bit size fields reserve to point to ZIP64.
    EXPECT_EQ(SendPlan::build({tree.path("F")}).size, 4'294'967'294);

    // One byte more in the same file brings the whole archive to the first refused size.
    tree.sparseFile("F/a", 4'294'967'295 - overhead);
    EXPECT_EQ(buildError({tree.path("F")}),
              QStringLiteral("Zipped folders are limited to 4 GB (this one is ") + formatByteCount(4'294'967'295) +
                  QStringLiteral("). Send the files one by one."));
}

TEST(SendPlan, SizesThatOverflowAreRefusedNotWrapped) {
    // Made by hand, as no real file has this size. Only 10 bytes are left below the 64-bit
    // maximum, while the entry needs 92 + 2 and the end record 22, so a plain sum would overflow.
    SendItem huge{"/x", QStringLiteral("x"), std::numeric_limits<int64_t>::max() - 10, QDateTime::currentDateTime()};
    EXPECT_THROW(predictedZipSize({huge}), AppError);
}

// The extension is given without its dot.
struct MimeCase {
    const char* extension;
    std::optional<QString> mime;
};

// An empty extension and an unknown one both give no type, which lets a caller tell "not known"
// from a real type.
TEST(MimeType, ByExtension) {
    const MimeCase cases[] = {
        {"txt", QStringLiteral("text/plain")},
        {"jpg", QStringLiteral("image/jpeg")},
        {"pdf", QStringLiteral("application/pdf")},
        {"zip", QStringLiteral("application/zip")},
        {"", std::nullopt},
        {"no-such-extension-anywhere", std::nullopt},
    };
    for (const MimeCase& c : cases) EXPECT_EQ(mimeType(QString::fromUtf8(c.extension)), c.mime) << c.extension;
}

}  // namespace
}  // namespace fw
