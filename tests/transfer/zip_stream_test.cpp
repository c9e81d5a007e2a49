/*
 * Streams send plans built from real files into zip archives held in memory, then checks the bytes
 * against what the plan promised. The usual path is a file tree, a plan built from one of its
 * folders, the chunks joined into one string, and that string read at computed offsets or written
 * to disk for unzip and libarchive. Tests about files that change build the plan first and alter
 * the file afterwards, because the gap between plan and disk is what they examine. The last test
 * covers the packing of DOS date and time by itself.
 */
#include "service/errors.h"
#include "support/file_tree.h"
#include "transfer/upload/send_plan.h"
#include "transfer/upload/zip_stream.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <clocale>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace fw {
namespace {

using test::FileTree;

struct Streamed {
    std::string bytes;
    // One element per non-empty chunk, in stream order, so that tests can check where the chunk
    // boundaries fall as well as the joined bytes.
    std::vector<size_t> chunkSizes;
};

// An empty chunk is the end signal, so an empty one in the middle would cut the archive short
// here. The bytes are copied out before next() is called again. Errors thrown by next() pass
// through to the caller.
Streamed streamAll(ZipStream& stream) {
    Streamed out;
    for (auto chunk = stream.next(); !chunk.empty(); chunk = stream.next()) {
        out.bytes.append(chunk.data(), chunk.size());
        out.chunkSizes.push_back(chunk.size());
    }
    return out;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. An AppError from the
// stream leaves this function uncaught, which lets messageOf() wrap a whole run.
Streamed streamPlan(const SendPlan& plan) {
    ZipStream stream(plan.items);
    Streamed out = streamAll(stream);
    EXPECT_TRUE(stream.next().empty()) << "a complete stream stays complete";
    return out;
}

// Runs Info-ZIP unzip with an argument vector, never through a shell.
int runUnzip(const QStringList& arguments) {
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/unzip"));
    // unzip writes UTF-8 names as such only under a UTF-8 locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // A failed start, a run of more than 60 seconds and a crash all give -1, which can't be
    // mistaken for unzip's success code 0.
    if (!process.waitForStarted() || !process.waitForFinished(60000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Every entry's UTF-8 name and bytes, as libarchive reads them; a CRC mismatch (which
// libarchive reports only as a warning) or any other complaint fails the test.
std::map<std::string, std::string> entriesOf(const std::filesystem::path& zipPath) {
    // libarchive converts UTF-8 names through the C library's locale.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::map<std::string, std::string> entries;
    archive* reader = archive_read_new();
    // The seekable reader works from the central directory, which holds the sizes and CRCs that
    // the local headers leave at zero.
    archive_read_support_format_zip_seekable(reader);
    EXPECT_EQ(archive_read_open_filename(reader, zipPath.c_str(), 1 << 16), ARCHIVE_OK);
    archive_entry* entry = nullptr;
    int header = ARCHIVE_OK;
    while ((header = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        // Looking up the name creates its element before any data is read, so an empty file still
        // appears, with an empty string. Two entries of the same name would have their bytes
        // joined and so show up as a difference.
        std::string& bytes = entries[archive_entry_pathname_utf8(entry)];
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int result = ARCHIVE_OK;
        while ((result = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK)
            bytes.append(static_cast<const char*>(block), size);
        EXPECT_EQ(result, ARCHIVE_EOF) << archive_error_string(reader);
    }
    EXPECT_EQ(header, ARCHIVE_EOF) << archive_error_string(reader);
    archive_read_free(reader);
    return entries;
}

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.native()); }

// Each byte goes through uint8_t first: where char is signed, a low byte such as 0x88 would
// otherwise be sign-extended and overwrite the high byte. The index isn't checked, so at + 1 must
// lie inside the string.
uint16_t le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The bytes 50 4B 03 04 give the halves 0x4B50 and 0x0403, hence 0x04034B50. The high half is
// widened to 32 bits unsigned before the shift, since shifting it as an int could reach the sign
// bit.
uint32_t le32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(le16(bytes, at)) | static_cast<uint32_t>(le16(bytes, at + 2)) << 16;
}

// Starts from 0, zlib's initial value, so empty data gives 0, the value the empty entry's
// descriptor is checked for.
uint32_t crcOf(const std::string& bytes) {
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Only AppError is turned into text; another exception type escapes and fails the test. When
// nothing is thrown, the placeholder makes the comparison fail with a readable message.
QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

class TripArchive : public ::testing::Test {
protected:
    void SetUp() override {
        a = tree.randomFile("Trip/a.bin", 3000, 11);
        b = tree.randomFile("Trip/Sub/bé ✓.bin", 5123, 12);
        // Set before the plan is built, because the header test expects this time in the DOS
        // fields. The odd second, 59, shows the rounding down to two-second steps.
        test::setModificationTime(a, QDateTime(QDate(2021, 6, 15), QTime(13, 45, 59)));
        plan = SendPlan::build({tree.path("Trip")});
    }

    FileTree tree;
    std::filesystem::path a, b;
    SendPlan plan;
};

TEST_F(TripArchive, HasThePredictedLengthPassesUnzipAndExtractsIdenticalBytes) {
    const Streamed archive = streamPlan(plan);
    // Two separate promises: the stream has exactly the length the plan announced, and the plan's
    // figure agrees with predictedZipSize() for the same items.
    ASSERT_EQ(static_cast<int64_t>(archive.bytes.size()), plan.size);
    ASSERT_EQ(plan.size, predictedZipSize(plan.items));

    const auto zipPath = tree.path("trip.zip");
    test::writeWholeFile(zipPath, archive.bytes);
    EXPECT_EQ(runUnzip({QStringLiteral("-tq"), q(zipPath)}), 0);

    // Info-ZIP's unzip recodes the names of entries made on MS-DOS from CP437 even when
    // they are flagged UTF-8, so the bytes are compared through libarchive, the
    // extractor the downloads use.
    const std::map<std::string, std::string> expected{
        {"Trip/a.bin", test::readWholeFile(a)}, {"Trip/Sub/bé ✓.bin", test::readWholeFile(b)}};
    EXPECT_TRUE(entriesOf(zipPath) == expected);
}

// Walks the archive from both ends. Forward, the first entry takes 30 header bytes, 10 of name,
// 3000 of data and 16 of descriptor, so the second header starts at 3056. Backward, the end record
// leads to the central directory, whose offsets must point at the same places.
TEST_F(TripArchive, HeadersHoldTheRecordedFields) {
    const std::string zip = streamPlan(plan).bytes;
    const std::string dataA = test::readWholeFile(a);
    const std::string dataB = test::readWholeFile(b);
    const std::string nameB = "Trip/Sub/bé ✓.bin";

    // Local header of the first entry, at offset 0.
    EXPECT_EQ(le32(zip, 0), 0x04034B50u);
    EXPECT_EQ(le16(zip, 4), 20);
    // 0x0808 is bit 3 (0x0008), sizes and CRC follow the data, plus bit 11 (0x0800), the name is
    // UTF-8.
    EXPECT_EQ(le16(zip, 6), 0x0808) << "data descriptor and UTF-8 flags";
    EXPECT_EQ(le16(zip, 8), 0) << "stored";
    // Hours start at bit 11, minutes at bit 5, and seconds are halved: 59 / 2 gives 29.
    EXPECT_EQ(le16(zip, 10), 13 * 2048 + 45 * 32 + 29) << "13:45:59 in two-second steps";
    EXPECT_EQ(le16(zip, 12), (2021 - 1980) * 512 + 6 * 32 + 15);
    // CRC and both sizes stay zero in the local header, as bit 3 announces; the real values are in
    // the descriptor after the data and in the central entry.
    EXPECT_EQ(le32(zip, 14), 0u);
    EXPECT_EQ(le32(zip, 18), 0u);
    EXPECT_EQ(le32(zip, 22), 0u);
    EXPECT_EQ(le16(zip, 26), 10);
    EXPECT_EQ(le16(zip, 28), 0);
    EXPECT_EQ(zip.substr(30, 10), "Trip/a.bin");
    EXPECT_EQ(zip.substr(40, 3000), dataA);

    // Its data descriptor follows the data.
    const size_t descriptorA = 40 + 3000;
    EXPECT_EQ(le32(zip, descriptorA), 0x08074B50u);
    EXPECT_EQ(le32(zip, descriptorA + 4), crcOf(dataA));
    EXPECT_EQ(le32(zip, descriptorA + 8), 3000u);
    EXPECT_EQ(le32(zip, descriptorA + 12), 3000u);

    // The second entry's local header: the non-ASCII name as UTF-8 with bit 11.
    const size_t headerB = descriptorA + 16;
    EXPECT_EQ(le32(zip, headerB), 0x04034B50u);
    EXPECT_EQ(le16(zip, headerB + 6), 0x0808);
    // The length counts UTF-8 bytes, not characters, and std::string's size() does the same.
    EXPECT_EQ(le16(zip, headerB + 26), nameB.size());
    EXPECT_EQ(zip.substr(headerB + 30, nameB.size()), nameB);

    // End record, then the central entry of the second item.
    const size_t end = zip.size() - 22;
    EXPECT_EQ(le32(zip, end), 0x06054B50u);
    EXPECT_EQ(le16(zip, end + 8), 2);
    EXPECT_EQ(le16(zip, end + 10), 2);
    const uint32_t centralSize = le32(zip, end + 12);
    const uint32_t centralStart = le32(zip, end + 16);
    // Two fixed parts of 46 bytes plus the names leave no room for extra fields or comments. The
    // next check shows that the directory ends exactly where the end record begins.
    EXPECT_EQ(centralSize, 2 * 46 + 10 + nameB.size());
    EXPECT_EQ(centralStart + centralSize, end);
    EXPECT_EQ(le16(zip, end + 20), 0);

    // Skips the first central entry: its 46 fixed bytes and the 10 bytes of "Trip/a.bin".
    const size_t centralB = centralStart + 46 + 10;
    EXPECT_EQ(le32(zip, centralB), 0x02014B50u);
    EXPECT_EQ(le16(zip, centralB + 4), 20);
    EXPECT_EQ(le16(zip, centralB + 6), 20);
    EXPECT_EQ(le16(zip, centralB + 8), 0x0808);
    EXPECT_EQ(le32(zip, centralB + 16), crcOf(dataB));
    EXPECT_EQ(le32(zip, centralB + 20), 5123u);
    EXPECT_EQ(le32(zip, centralB + 24), 5123u);
    EXPECT_EQ(le16(zip, centralB + 28), nameB.size());
    EXPECT_EQ(le32(zip, centralB + 38), 0u) << "external attributes";
    EXPECT_EQ(le32(zip, centralB + 42), headerB) << "offset of its local header";
    EXPECT_EQ(zip.substr(centralB + 46, nameB.size()), nameB);
    // The central entry repeats the local header's DOS time of the first item.
    EXPECT_EQ(le16(zip, centralStart + 12), 13 * 2048 + 45 * 32 + 29);
}

TEST(ZipStream, EmptyEntryHasNoDataBetweenHeaderAndDescriptor) {
    FileTree tree;
    tree.file("F/empty", "");
    tree.file("F/full", "x");
    const SendPlan plan = SendPlan::build({tree.path("F")});
    const Streamed archive = streamPlan(plan);
    const std::string& zip = archive.bytes;
    ASSERT_EQ(static_cast<int64_t>(zip.size()), plan.size);
    // With no data the descriptor follows the name directly, at 30 + 7 = 37.
    const size_t descriptor = 30 + std::string("F/empty").size();
    EXPECT_EQ(le32(zip, descriptor), 0x08074B50u);
    EXPECT_EQ(le32(zip, descriptor + 4), 0u);
    EXPECT_EQ(le32(zip, descriptor + 8), 0u);
    EXPECT_EQ(le32(zip, descriptor + 12), 0u);
    // In order: header, descriptor, header, one data byte, descriptor, two central entries, end
    // record. An empty chunk for the empty file would look like the end of the stream to its
    // reader.
    const std::vector<size_t> chunks{30 + 7, 16, 30 + 6, 1, 16, 46 + 7, 46 + 6, 22};
    EXPECT_EQ(archive.chunkSizes, chunks) << "no data chunk for the empty entry";

    const auto zipPath = tree.path("e.zip");
    test::writeWholeFile(zipPath, zip);
    EXPECT_EQ(runUnzip({QStringLiteral("-tq"), q(zipPath)}), 0);
}

TEST(ZipStream, DataComesInChunksOfAtMostOneMebibyte) {
    struct Case {
        size_t size;
        std::vector<size_t> dataChunks;
    };
    // The sizes sit around the limit. Exactly 1'048'576 bytes must give one chunk with no empty
    // one after it, and one byte more gives a full chunk and a chunk of 1.
    const Case cases[] = {
        {1, {1}},
        {1'048'576, {1'048'576}},
        {1'048'577, {1'048'576, 1}},
        {3 * 1'048'576 + 5, {1'048'576, 1'048'576, 1'048'576, 5}},
    };
    for (const Case& c : cases) {
        FileTree tree;
        tree.randomFile("F/x", c.size);
        const Streamed archive = streamPlan(SendPlan::build({tree.path("F")}));
        // The name "F/x" has 3 bytes, so the data stands between a 33-byte header and the chunks
        // of 16, 49 and 22 bytes.
        std::vector<size_t> expected{30 + 3};
        expected.insert(expected.end(), c.dataChunks.begin(), c.dataChunks.end());
        expected.insert(expected.end(), {16, 46 + 3, 22});
        EXPECT_EQ(archive.chunkSizes, expected) << c.size;
    }
}

TEST(ZipStream, ManyEntriesMakeAnArchiveUnzipAccepts) {
    FileTree tree;
    // File i goes to folder i % 7 with i * 37 bytes, so sizes run from 0 to 11063 and the first
    // file is empty.
    for (int i = 0; i < 300; ++i) tree.randomFile("F/d" + std::to_string(i % 7) + "/f" + std::to_string(i), i * 37, i);
    const SendPlan plan = SendPlan::build({tree.path("F")});
    const std::string zip = streamPlan(plan).bytes;
    ASSERT_EQ(static_cast<int64_t>(zip.size()), plan.size);
    const auto zipPath = tree.path("many.zip");
    test::writeWholeFile(zipPath, zip);
    EXPECT_EQ(runUnzip({QStringLiteral("-tq"), q(zipPath)}), 0);
    std::map<std::string, std::string> expected;
    // Keyed by the plan's own entry names. Both sides are maps, so this compares names and
    // contents but not the order of entries.
    for (const SendItem& item : plan.items) expected[item.name.toStdString()] = test::readWholeFile(item.url);
    EXPECT_TRUE(entriesOf(zipPath) == expected);
}

TEST(ZipStream, FileThatGrewIsCutToItsPlannedSize) {
    FileTree tree;
    const auto file = tree.randomFile("F/grows", 2000);
    const std::string planned = test::readWholeFile(file);
    const SendPlan plan = SendPlan::build({tree.path("F")});
    // The file grows from 2000 to 7000 bytes after planning. Sending the extra bytes would break
    // the announced length, so only the first 2000 may appear.
    test::writeWholeFile(file, planned + test::randomBytes(5000, 99));

    const std::string zip = streamPlan(plan).bytes;
    ASSERT_EQ(static_cast<int64_t>(zip.size()), plan.size);
    const auto zipPath = tree.path("g.zip");
    test::writeWholeFile(zipPath, zip);
    const auto out = tree.folder("out");
    ASSERT_EQ(runUnzip({QStringLiteral("-q"), q(zipPath), QStringLiteral("-d"), q(out)}), 0);
    EXPECT_EQ(test::readWholeFile(out / "F/grows"), planned);
}

TEST(ZipStream, FileThatShrankOrVanishedFailsTheStream) {
    FileTree tree;
    const auto shrinks = tree.randomFile("F/shrinks", 3000);
    const auto vanishes = tree.randomFile("G/vanishes", 10);

    const SendPlan shrunk = SendPlan::build({tree.path("F")});
    // Only 100 of the 3000 planned bytes remain, too few to fill the announced length, so the
    // stream has to throw.
    test::writeWholeFile(shrinks, test::randomBytes(100));
    EXPECT_EQ(messageOf([&] { streamPlan(shrunk); }), QStringLiteral("F/shrinks changed while sending (it got smaller)."));

    const SendPlan gone = SendPlan::build({tree.path("G")});
    std::filesystem::remove(vanishes);
    // Built outside messageOf(): the constructor must accept the missing file, and the error has
    // to come from the first next().
    ZipStream stream(gone.items);
    EXPECT_EQ(messageOf([&] { stream.next(); }), QStringLiteral("Can't read G/vanishes: No such file or directory"));
}

TEST(ZipStream, AFileSwappedForAFifoOrALinkFailsAtOnce) {
    FileTree tree;
    const auto fifo = tree.randomFile("F/becomes-fifo", 10);
    const auto link = tree.randomFile("G/becomes-link", 10);
    // As long as the file that the link replaces, 10 bytes, so a comparison of sizes alone
    // wouldn't notice the swap.
    tree.file("elsewhere.txt", "0123456789");
    const SendPlan withFifo = SendPlan::build({tree.path("F")});
    const SendPlan withLink = SendPlan::build({tree.path("G")});

    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: an open that blocked would hang here
    EXPECT_EQ(messageOf([&] { streamPlan(withFifo); }), QStringLiteral("F/becomes-fifo changed while sending."));

    std::filesystem::remove(link);
    std::filesystem::create_symlink(tree.path("elsewhere.txt"), link);
    EXPECT_EQ(messageOf([&] { streamPlan(withLink); }), QStringLiteral("G/becomes-link changed while sending."));
}

// The constructor itself must throw, before any chunk is asked for. A size of -1 is impossible,
// and a name of 65536 bytes is one more than the 16-bit length field can hold.
TEST(ZipStream, RefusesItemsNoPlanHolds) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::vector<SendItem> cases[] = {
        {SendItem{"/dev/null", QStringLiteral("negative"), -1, now}},
        {SendItem{"/dev/null", QString(65536, QLatin1Char('n')), 0, now}},
    };
    for (const auto& items : cases)
        EXPECT_THROW(ZipStream{items}, AppError) << items.front().name.left(10).toStdString();
}

TEST(DosDateTime, TwoSecondStepsAndClampedYears) {
    struct Case {
        QDateTime local;
        uint32_t time;
        uint32_t date;
    };
    // The ends of the range behave differently. A year before 1980 becomes 1980 but keeps its
    // month, day and time, while a year after 2107 becomes the last moment that the format can
    // express, 23:59:58 on the final day of 2107.
    const Case cases[] = {
        {QDateTime(QDate(2021, 6, 15), QTime(13, 45, 59)), 13 * 2048 + 45 * 32 + 29, 41 * 512 + 6 * 32 + 15},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)), 0, 1 * 32 + 1},
        {QDateTime(QDate(1975, 3, 9), QTime(8, 7, 6)), 8 * 2048 + 7 * 32 + 3, 0 * 512 + 3 * 32 + 9},
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 59)), 23 * 2048 + 59 * 32 + 29, 127 * 512 + 12 * 32 + 31},
        {QDateTime(QDate(2150, 5, 5), QTime(1, 2, 3)), 23 * 2048 + 59 * 32 + 29, 127 * 512 + 12 * 32 + 31},
        // Without calendar fields: the nearer end of the range, not fields of -1.
        {QDateTime(), 0, 1 * 32 + 1},
        {QDateTime::fromMSecsSinceEpoch(std::numeric_limits<int64_t>::max() - 1000, Qt::UTC),
         23 * 2048 + 59 * 32 + 29, 127 * 512 + 12 * 32 + 31},
    };
    for (const Case& c : cases) {
        // The date is in the upper 16 bits and the time in the lower 16, so each half is compared
        // separately.
        const uint32_t value = dosDateTime(c.local);
        EXPECT_EQ(value & 0xFFFF, c.time) << c.local.toString().toStdString();
        EXPECT_EQ(value >> 16, c.date) << c.local.toString().toStdString();
        // The same instant given in UTC is written in local time all the same.
        EXPECT_EQ(dosDateTime(c.local.toUTC()), value);
    }
}

}  // namespace
}  // namespace fw
