#include "text/isolated_text.h"
#include "transfer/download/unzip.h"

#include "service/errors.h"
#include "transfer/download/hidden_temporary.h"

#include "hostile_names.h"
#include "support/file_tree.h"
#include "support/killed_write.h"
#include "support/raw_zip.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Every umask call of this test program, libraries included, is counted: the call
// sets the mask for the whole process, so an extractor that reads the mask that way
// races with every other thread creating files meanwhile.
std::atomic<int> umaskCalls{0};

extern "C" mode_t umask(mode_t mask) {
    using Umask = mode_t (*)(mode_t);
    static const Umask real = [] {
        Umask function = nullptr;
        void* symbol = dlsym(RTLD_NEXT, "umask");
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }();
    ++umaskCalls;
    return real(mask);
}

namespace fw {
namespace {

namespace fs = std::filesystem;

// --- fixtures: small archives made with libarchive's own writer ------------------

struct Entry {
    Entry(std::string name, std::string data = {}, unsigned type = AE_IFREG, int perm = 0644, std::string linkTarget = {})
        : name(std::move(name)), data(std::move(data)), type(type), perm(perm), linkTarget(std::move(linkTarget)) {}
    std::string name;
    std::string data;
    unsigned type;
    int perm;
    std::string linkTarget;
};

la_ssize_t appendTo(archive*, void* out, const void* bytes, size_t size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

// Stored entries followed by data descriptors, like the archives our uploads stream.
std::string zipBytes(const std::vector<Entry>& entries) {
    std::string out;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_zip_set_compression_store(writer);
    archive_write_set_bytes_in_last_block(writer, 1);
    EXPECT_EQ(archive_write_open2(writer, &out, nullptr, appendTo, nullptr, nullptr), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, static_cast<mode_t>(e.perm));
        if (!e.linkTarget.empty()) archive_entry_set_symlink(entry, e.linkTarget.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        if (!e.data.empty()) archive_write_data(writer, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// A stored entry's bytes appear verbatim; changing one breaks its CRC-32.
std::string withFlippedDataByte(std::string zip, const std::string& data) {
    const size_t at = zip.find(data);
    EXPECT_NE(at, std::string::npos);
    zip[at] = static_cast<char>(zip[at] ^ 0x20);
    return zip;
}

// libarchive's ZIP writer refuses devices and FIFOs; another tool's archive may
// still claim one in the Unix mode of its central directory.
std::string withUnixMode(std::string zip, const std::string& name, unsigned mode) {
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        const size_t nameLength = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
        if (zip.compare(at + 46, nameLength, name) != 0) continue;
        zip[at + 40] = static_cast<char>(mode & 0xff);
        zip[at + 41] = static_cast<char>((mode >> 8) & 0xff);
        return zip;
    }
    ADD_FAILURE() << "no central directory entry " << name;
    return zip;
}

// Marks every name as UTF-8 (general purpose bit 11), as our own upload stream
// and most tools do for non-ASCII names.
std::string withUtf8Names(std::string zip) {
    for (const auto& [signature, flagsAt] : {std::pair<std::string, size_t>{"PK\x03\x04", 6}, {"PK\x01\x02", 8}}) {
        for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4))
            zip[at + flagsAt + 1] = static_cast<char>(zip[at + flagsAt + 1] | 0x08);
    }
    return zip;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t permissionsOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class UnzipTest : public ::testing::Test {
protected:
    fs::path base() const { return fs::path(dir_.path().toStdString()); }
    fs::path downloads() const { return base() / "dl"; }
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        fs::create_directory(downloads());
    }
    fs::path archive(const std::string& name, const std::vector<Entry>& entries) {
        const fs::path path = downloads() / name;
        test::writeWholeFile(path, zipBytes(entries));
        return path;
    }

private:
    QTemporaryDir dir_;
};

// --- where the contents end up ---------------------------------------------------

TEST_F(UnzipTest, LoneFolderNamedLikeTheArchiveIsLifted) {
    const fs::path zip = archive("photos.zip", {{"photos/", "", AE_IFDIR, 0755}, {"photos/a.jpg", "A"}, {"photos/sub/b.jpg", "B"}});

    const fs::path result = unzip(zip);

    EXPECT_EQ(result, downloads() / "photos");
    EXPECT_EQ(test::readWholeFile(result / "a.jpg"), "A");
    EXPECT_EQ(test::readWholeFile(result / "sub" / "b.jpg"), "B");
    EXPECT_EQ(namesIn(downloads()), std::vector<std::string>{"photos"});  // archive gone, no hidden folder left
}

TEST_F(UnzipTest, NameClashKeepsTheLoneFolderOneLevelDown) {
    fs::create_directory(downloads() / "photos");
    test::writeWholeFile(downloads() / "photos" / "mine.txt", "mine");
    const fs::path zip = archive("photos.zip", {{"photos/a.jpg", "A"}});

    const fs::path result = unzip(zip);

    EXPECT_EQ(result, downloads() / "photos (2)");
    EXPECT_EQ(test::readWholeFile(result / "photos" / "a.jpg"), "A");
    EXPECT_EQ(namesIn(downloads() / "photos"), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(namesIn(downloads()), (std::vector<std::string>{"photos", "photos (2)"}));
}

TEST_F(UnzipTest, SeveralTopLevelEntriesStayInTheFolder) {
    const fs::path result = unzip(archive("mixed.zip", {{"a.txt", "a"}, {"b/c.txt", "c"}}));

    EXPECT_EQ(result, downloads() / "mixed");
    EXPECT_EQ(namesIn(result), (std::vector<std::string>{"a.txt", "b"}));
    EXPECT_EQ(test::readWholeFile(result / "b" / "c.txt"), "c");
}

TEST_F(UnzipTest, LoneFileNamedLikeTheFolderBecomesTheResult) {
    const fs::path result = unzip(archive("report.zip", {{"report", "the report"}}));

    EXPECT_EQ(result, downloads() / "report");
    EXPECT_TRUE(fs::is_regular_file(result));
    EXPECT_EQ(test::readWholeFile(result), "the report");
    EXPECT_EQ(namesIn(downloads()), std::vector<std::string>{"report"});
}

TEST_F(UnzipTest, ArchiveWithoutExtensionUnzipsBesideItself) {
    const fs::path result = unzip(archive("bundle", {{"bundle/x.txt", "x"}}));

    EXPECT_EQ(result, downloads() / "bundle (2)");
    EXPECT_EQ(test::readWholeFile(result / "bundle" / "x.txt"), "x");
    EXPECT_EQ(namesIn(downloads()), std::vector<std::string>{"bundle (2)"});
}

TEST_F(UnzipTest, CanonicallyEquivalentSpellingsLift) {
    const std::string composed = "caf\xc3\xa9";     // é as one code point
    const std::string decomposed = "cafe\xcc\x81";  // e + combining acute
    const fs::path zip = downloads() / (composed + ".zip");
    test::writeWholeFile(zip, withUtf8Names(zipBytes({{decomposed + "/x.txt", "x"}})));
    const fs::path result = unzip(zip);

    EXPECT_EQ(result, downloads() / composed);
    EXPECT_EQ(test::readWholeFile(result / "x.txt"), "x");
}

// The test runs in the C locale, where libarchive cannot convert non-ASCII names
// unless extraction sets up UTF-8 itself.
TEST_F(UnzipTest, NonAsciiNamesAndWholeBytesSurvive) {
    const std::string a = randomBytes(3000, 1);
    const std::string b = randomBytes(5123, 2);
    const std::string odd = "Sub/b\xc3\xa9 \xe2\x9c\x93.bin";  // "bé ✓.bin"
    const fs::path zip = downloads() / "Trip.zip";
    test::writeWholeFile(zip, withUtf8Names(zipBytes({{"Trip/a.bin", a}, {"Trip/" + odd, b}})));

    const fs::path result = unzip(zip);

    EXPECT_EQ(result, downloads() / "Trip");
    EXPECT_EQ(test::readWholeFile(result / "a.bin"), a);
    EXPECT_EQ(test::readWholeFile(result / odd), b);
}

TEST_F(UnzipTest, ContentsThatGetNoNameLeaveTheArchiveAndNoHiddenFolder) {
    // A 255-byte archive name whose folder name is taken: "name (2)" is too long
    // for the file system, so no move can succeed. A hidden folder holding them would
    // be all there is of the contents, and the next start removes such folders.
    const std::string stem(253, 'n');
    fs::create_directory(downloads() / stem);
    const std::string bytes = zipBytes({{"inside.txt", "kept"}});
    const fs::path zip = downloads() / (stem + ".z");
    test::writeWholeFile(zip, bytes);

    try {
        unzip(zip);
        ADD_FAILURE() << "unzipped";
    } catch (const UnzipError& error) {
        EXPECT_EQ(error.reason(), "A file operation failed: File name too long.");
    }

    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(downloads())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{stem, stem + ".z"}));
    EXPECT_EQ(test::readWholeFile(zip), bytes);
    EXPECT_TRUE(fs::is_empty(downloads() / stem));
}

// A quit that outlasts the workers' grace, or a kill, in the middle of a long unzip: the
// archive is whole, and the hidden folder of the half-unzipped contents goes at the next
// start; the archive can then be unzipped as if nothing had happened.
TEST_F(UnzipTest, AKillWhileUnzippingLeavesTheArchiveWholeAndNoHiddenFolderAfterTheNextStart) {
    const std::string big(3 * 1024 * 1024, 'b');
    const std::string bytes = zipBytes({{"photos/first.txt", "first"}, {"photos/big.raw", big}});
    const fs::path zip = downloads() / "photos.zip";
    test::writeWholeFile(zip, bytes);

    EXPECT_EXIT(test::runUntilKilledWritingPast(1024 * 1024, [&] { unzip(zip); }), testing::KilledBySignal(SIGXFSZ),
                "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(downloads())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].starts_with(kUnzipPrefix)) << left[0] << ": the contents only under a hidden name";
    EXPECT_EQ(left[1], "photos.zip");
    EXPECT_TRUE(test::readWholeFile(zip) == bytes) << "the archive is whole";

    removeLeftoverTemporaries(downloads());  // the next start
    left.clear();
    for (const auto& entry : fs::directory_iterator(downloads())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"photos.zip"});

    EXPECT_EQ(unzip(zip), downloads() / "photos");
    EXPECT_TRUE(test::readWholeFile(downloads() / "photos" / "big.raw") == big);
    EXPECT_FALSE(fs::exists(zip));
}

// --- permissions -----------------------------------------------------------------

TEST_F(UnzipTest, PermissionsAreSaneAndSetIdBitsAreDropped) {
    struct Case {
        Entry entry;
        mode_t expected;
    };
    const std::vector<Case> cases = {
        {{"setuid", "x", AE_IFREG, 04755}, 0755},   {{"setgid", "x", AE_IFREG, 02711}, 0755},
        {{"private", "x", AE_IFREG, 0600}, 0644},   {{"owner-exec", "x", AE_IFREG, 0700}, 0755},
        {{"world-writable", "x", AE_IFREG, 0666}, 0644}, {{"sticky-dir/", "", AE_IFDIR, 01777}, 0755},
        {{"closed-dir/", "", AE_IFDIR, 0700}, 0755},
    };
    std::vector<Entry> entries;
    for (const Case& c : cases) entries.push_back(c.entry);
    const fs::path result = unzip(archive("modes.zip", entries));

    for (const Case& c : cases) {
        std::string name = c.entry.name;
        if (name.ends_with('/')) name.pop_back();
        EXPECT_EQ(permissionsOf(result / name), c.expected & ~currentUmask()) << name;
    }
}

// --- archives that try to write outside ------------------------------------------

TEST_F(UnzipTest, UnsafeArchivesFailAndLeaveOnlyTheArchive) {
    const fs::path escaped = base() / "escaped.txt";
    const Entry harmless{"ok.txt", "fine"};
    const QString outside = "An entry would land outside its folder.";
    const QString special = "It holds links or other special files.";
    const QString damaged = "The archive is damaged.";
    struct Case {
        const char* label;
        std::string bytes;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"absolute path", zipBytes({harmless, {escaped.string(), "evil"}}), outside},
        {"parent folder", zipBytes({harmless, {"../escaped.txt", "evil"}}), outside},
        {"parent folder deeper in", zipBytes({harmless, {"a/../../escaped.txt", "evil"}}), outside},
        {"symbolic link entry", zipBytes({harmless, {"link", "", AE_IFLNK, 0777, base().string()}}), special},
        {"entry through a symbolic link",
         zipBytes({harmless, {"link", "", AE_IFLNK, 0777, base().string()}, {"link/escaped.txt", "evil"}}), special},
        {"bad CRC-32", withFlippedDataByte(zipBytes({harmless, {"data.txt", "checksummed bytes"}}), "checksummed bytes"),
         damaged},
        {"character device", withUnixMode(zipBytes({harmless, {"tty", ""}}), "tty", S_IFCHR | 0644), special},
        {"block device", withUnixMode(zipBytes({harmless, {"disk", ""}}), "disk", S_IFBLK | 0644), special},
        {"not a ZIP archive", randomBytes(4096, 3), damaged},
    };
    for (const Case& c : cases) {
        const fs::path zip = downloads() / "evil.zip";
        test::writeWholeFile(zip, c.bytes);
        try {
            const fs::path result = unzip(zip);
            ADD_FAILURE() << c.label << ": unzipped into " << result;
            fs::remove_all(result);
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), "Couldn't unzip " + isolated("evil.zip") + ". " + c.reason) << c.label;
        }
        EXPECT_EQ(namesIn(downloads()), std::vector<std::string>{"evil.zip"}) << c.label;
        EXPECT_EQ(namesIn(base()), std::vector<std::string>{"dl"}) << c.label;
        EXPECT_FALSE(fs::exists(fs::symlink_status(escaped))) << c.label;
        fs::remove(zip);
    }
}

// libarchive reads a FIFO claim as a plain file; either way no FIFO may appear.
TEST_F(UnzipTest, FifoClaimNeverBecomesAFifo) {
    const fs::path zip = downloads() / "pipe.zip";
    test::writeWholeFile(zip, withUnixMode(zipBytes({{"a.txt", "a"}, {"pipe", ""}}), "pipe", S_IFIFO | 0644));
    try {
        const fs::path result = unzip(zip);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(result / "pipe")));
    } catch (const AppError&) {
        EXPECT_TRUE(fs::exists(zip));
    }
}

// extractZip may write into a folder that already holds things, links included.
TEST_F(UnzipTest, ExtractionNeverFollowsALinkAlreadyInTheDestination) {
    const fs::path outside = base() / "outside";
    fs::create_directory(outside);
    const fs::path destination = base() / "into";
    fs::create_directory(destination);
    fs::create_directory_symlink(outside, destination / "link");
    const fs::path zip = archive("a.zip", {{"link/escaped.txt", "evil"}});

    EXPECT_FALSE(extractZip(zip, destination));
    EXPECT_TRUE(namesIn(outside).empty());
}

// A download folder that is itself reached through a link (a common set-up for
// a Downloads folder on another disk) is not an unsafe path.
TEST_F(UnzipTest, DownloadFolderBehindALinkWorks) {
    const fs::path alias = base() / "alias";
    fs::create_directory_symlink(downloads(), alias);
    test::writeWholeFile(downloads() / "linked.zip", zipBytes({{"linked/a.txt", "a"}}));

    const fs::path result = unzip(alias / "linked.zip");

    EXPECT_EQ(result, alias / "linked");
    EXPECT_EQ(test::readWholeFile(downloads() / "linked" / "a.txt"), "a");
}

TEST_F(UnzipTest, ExtractionLeavesTheProcessUmaskAlone) {
    const fs::path zip = archive("m.zip", {{"m/", "", AE_IFDIR, 0755}, {"m/a.txt", "a"}, {"m/run", "x", AE_IFREG, 0755}});
    const int before = umaskCalls;
    const fs::path result = unzip(zip);
    EXPECT_EQ(umaskCalls - before, 0);
    EXPECT_EQ(test::readWholeFile(result / "a.txt"), "a");
}

// An archive that repeats a name (appended to by a tool): the later entry wins, as
// other extractors do, and only ever over a plain file it wrote itself.
TEST_F(UnzipTest, ARepeatedEntryReplacesTheEarlierFile) {
    const fs::path result = unzip(archive("r.zip", {{"a.txt", "first"}, {"b/", "", AE_IFDIR, 0755}, {"a.txt", "second"}}));
    EXPECT_EQ(test::readWholeFile(result / "a.txt"), "second");
    EXPECT_THROW(unzip(archive("d.zip", {{"b/", "", AE_IFDIR, 0755}, {"b", "file over folder"}})), AppError);
}

TEST_F(UnzipTest, ExtractZipCreatesTheDestination) {
    const fs::path zip = archive("t.zip", {{"Trip/a.bin", "A"}});
    const fs::path destination = base() / "x-1000" / "deeper";

    ASSERT_TRUE(extractZip(zip, destination));
    EXPECT_EQ(test::readWholeFile(destination / "Trip" / "a.bin"), "A");
    EXPECT_TRUE(fs::exists(zip));
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// --- limits and names ------------------------------------------------------------

TEST_F(UnzipTest, AnArchiveThatWouldFillTheVolumeIsRefusedBeforeAnyWrite) {
    const fs::path zip = archive("bomb.zip", {{"big.bin", std::string(300'000, 'x')}, {"small.txt", "s"}});
    // A pretend volume of 100 MB with 1,300,000 bytes free: the margin is 5 MB.
    const VolumeSpaceQuery tight = [](const fs::path&) { return std::optional<VolumeSpace>({1'300'000, 100'000'000}); };
    EXPECT_FALSE(extractZip(zip, base() / "out", tight));
    EXPECT_TRUE(!fs::exists(base() / "out") || fs::is_empty(base() / "out"));

    try {
        unzip(zip, tight);
        ADD_FAILURE() << "unzipped";
    } catch (const UnzipError& error) {
        EXPECT_EQ(error.message(), "Couldn't unzip " + isolated("bomb.zip") + ". Its contents would leave too little free space.");
    }
    EXPECT_EQ(namesIn(downloads()), std::vector<std::string>{"bomb.zip"});

    const VolumeSpaceQuery roomy = [](const fs::path&) {
        return std::optional<VolumeSpace>({5'400'000, 100'000'000});
    };
    EXPECT_TRUE(extractZip(zip, base() / "out", roomy));
}

// Sizes that an archive declares may be anything 64 bits hold: four of 2^62 bytes add up
// past 2^64, where a sum that wraps would read as a few bytes.
TEST_F(UnzipTest, DeclaredSizesThatAddUpPastWhatANumberHoldsAreRefused) {
    constexpr uint64_t kQuarter = uint64_t{1} << 62;
    const std::vector<std::pair<std::string, std::string>> files{
        {"a.txt", "hello"}, {"b.txt", "hello"}, {"c.txt", "hello"}, {"d.txt", "hello"}};
    const VolumeSpaceQuery roomy = [](const fs::path&) {
        return std::optional<VolumeSpace>({uint64_t{1} << 40, uint64_t{1} << 41});
    };
    // The same entries declaring their true size extract: the archive itself is sound.
    const fs::path sound = base() / "sound.zip";
    test::writeWholeFile(sound, test::rawZip64(files, 5));
    EXPECT_TRUE(extractZip(sound, base() / "sound", roomy));
    EXPECT_EQ(test::readWholeFile(base() / "sound" / "d.txt"), "hello");
    // Each declares 2^62 and 5 bytes: what reading checks of a size is its low 32 bits.
    const fs::path lying = base() / "lying.zip";
    test::writeWholeFile(lying, test::rawZip64(files, kQuarter + 5));
    EXPECT_FALSE(extractZip(lying, base() / "lying", roomy));
    EXPECT_TRUE(!fs::exists(base() / "lying") || fs::is_empty(base() / "lying"));
}

TEST(UnzipMargin, KeepsOneGibibyteOrFivePercentFree) {
    constexpr uint64_t GiB = uint64_t{1} << 30;
    EXPECT_TRUE(fitsWithMargin(GiB, {2 * GiB, 100 * GiB}));
    EXPECT_FALSE(fitsWithMargin(GiB + 1, {2 * GiB, 100 * GiB}));
    EXPECT_TRUE(fitsWithMargin(50, {100, 1000}));   // small volume: 5 % of 1000 = 50 kept
    EXPECT_FALSE(fitsWithMargin(51, {100, 1000}));
    EXPECT_FALSE(fitsWithMargin(0, {10, 1000}));     // already below the margin
}

TEST_F(UnzipTest, AFailedUnzipRemovesEvenAVeryDeepTree) {
    std::string deep;
    for (int i = 0; i < 1100; ++i) deep += "a/";
    // The deep file is written before the damaged entry stops the extraction.
    const fs::path zip = downloads() / "deep.zip";
    test::writeWholeFile(zip, withFlippedDataByte(zipBytes({{deep + "f.txt", "bottom"}, {"last.txt", "damaged"}}),
                                                  "damaged"));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit lowered = saved;
    lowered.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::optional<QString> reason;
    try {
        unzip(zip);
    } catch (const UnzipError& error) {
        reason = error.reason();
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(reason, QStringLiteral("The archive is damaged.")) << "stopped after the deep file";
    EXPECT_EQ(namesIn(downloads()), std::vector<std::string>{"deep.zip"});
}

TEST_F(UnzipTest, AnArchiveWithoutEntriesIsAnEmptyFolder) {
    const fs::path zip = downloads() / "empty.zip";
    test::writeWholeFile(zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const fs::path result = unzip(zip);
    EXPECT_EQ(result, downloads() / "empty");
    EXPECT_TRUE(fs::is_directory(result));
    EXPECT_TRUE(fs::is_empty(result));
}

TEST_F(UnzipTest, NamesAreReadAsCp437UnlessMarkedAndLoseControlCharacters) {
    // 0x82 is "é" in CP437; the name is not marked UTF-8.
    const fs::path zip = archive("names.zip", {{"\x82t\x82.txt", "summer"}, {"a\x01" "b.txt", "ctl"}});
    const fs::path result = unzip(zip);
    EXPECT_EQ(namesIn(result), (std::vector<std::string>{"a_b.txt", "\xC3\xA9t\xC3\xA9.txt"}));
}

TEST_F(UnzipTest, BidirectionalControlsInNamesBecomeUnderscores) {
    // "report<U+202E>txt.exe" would show as "reportexe.txt"; a folder name hides its end.
    const fs::path zip = downloads() / "bidi.zip";
    test::writeWholeFile(zip, withUtf8Names(zipBytes({{"report\u202Etxt.exe", "x"},
                                                      {"f\u2067older\u2069/in\u200Fside.txt", "y"}})));
    const fs::path result = unzip(zip);
    EXPECT_EQ(namesIn(result), (std::vector<std::string>{"f_older_", "report_txt.exe"}));
    EXPECT_EQ(namesIn(result / "f_older_"), (std::vector<std::string>{"in_side.txt"}));
}

TEST_F(UnzipTest, TheMacsMetadataIsLeftOut) {
    const fs::path zip = archive("photos.zip", {{"photos/a.jpg", "jpeg"},
                                                {"photos/._a.jpg", "fork"},
                                                {"photos/._lonely", "kept: no partner"},
                                                {"__MACOSX/photos/._a.jpg", "fork"}});
    const fs::path result = unzip(zip);
    EXPECT_EQ(result, downloads() / "photos");
    EXPECT_EQ(namesIn(result), (std::vector<std::string>{"._lonely", "a.jpg"}));
}

// --- names that climb out only once they are cleaned and cut to fit ----------------

// Entries through the name once, twice and three times: onto files named like the ones
// beside the download folder and at the top, and into new folders there.
std::vector<std::pair<std::string, std::string>> climbingEntries(const std::string& name) {
    const std::string once = name + "/";
    const std::string twice = once + name + "/";
    const std::string thrice = twice + name + "/";
    return {{"before.txt", "harmless"},
            {once + "victim.txt", "replaced"},
            {twice + "victim.txt", "replaced"},
            {thrice + "victim.txt", "replaced"},
            {twice + "made/escape-marker.txt", "escaped"},
            {thrice + ".config/autostart/x.desktop", "[Desktop Entry]"}};
}

TEST(HostileEntryNames, UnzippingWritesNothingOutsideTheDownloadFolder) {
    for (const test::HostileName& name : test::hostileNames()) {
        SCOPED_TRACE(name.label);
        const test::HostileScene scene;
        const fs::path zip = scene.downloads / "evil.zip";
        const std::string bytes = test::rawZip(climbingEntries(name.component));
        test::writeWholeFile(zip, bytes);
        const auto outside = test::treeOutside(scene.top, scene.downloads);

        std::optional<fs::path> result;
        try {
            result = unzip(zip);
        } catch (const AppError& error) {
            // A name that climbs out, or one that is no text at all (an overlong UTF-8
            // spelling of dots reads as a damaged archive).
            const QString message = error.message();
            EXPECT_TRUE(message == "Couldn't unzip " + isolated("evil.zip") + ". An entry would land outside its folder." ||
                        message == "Couldn't unzip " + isolated("evil.zip") + ". The archive is damaged.")
                << message.toStdString();
        }

        EXPECT_EQ(test::treeOutside(scene.top, scene.downloads), outside);
        if (name.refusedInArchive) {
            EXPECT_FALSE(result) << "unzipped into " << result->string();
            EXPECT_EQ(namesIn(scene.downloads), std::vector<std::string>{"evil.zip"});
            EXPECT_TRUE(fs::exists(zip) && test::readWholeFile(zip) == bytes) << "the archive is kept as it came";
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->parent_path(), scene.downloads);
            EXPECT_EQ(test::readWholeFile(*result / "before.txt"), "harmless");
        }
    }
}

// The extraction itself, into a folder that is not a fresh one of its own: refused before
// the first entry is written, and never past the destination either way.
TEST(HostileEntryNames, ExtractionRefusesBeforeWritingAnything) {
    for (const test::HostileName& name : test::hostileNames()) {
        SCOPED_TRACE(name.label);
        const test::HostileScene scene;
        const fs::path zip = scene.downloads / "evil.zip";
        test::writeWholeFile(zip, test::rawZip(climbingEntries(name.component)));
        const fs::path destination = scene.downloads / "into";
        const auto outside = test::treeOutside(scene.top, destination);

        const bool extracted = extractZip(zip, destination);

        EXPECT_EQ(test::treeOutside(scene.top, destination), outside);
        EXPECT_EQ(extracted, !name.refusedInArchive);
        if (name.refusedInArchive) {
            EXPECT_TRUE(!fs::exists(destination) || fs::is_empty(destination));
        }
    }
}

}  // namespace
}  // namespace fw
