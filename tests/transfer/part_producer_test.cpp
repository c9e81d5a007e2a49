/*
 * Cuts a send plan into numbered parts and checks that the parts, read back in order, give the
 * planned bytes. A single file yields ranges read straight from it, while a folder is streamed as
 * a zip archive into one spill file per part. Payload copies share their spill file, and at most
 * five such files exist at once: next() waits until a cleanup, or the drop of the last copy, frees
 * a slot. Tests that hold payloads therefore have to release one before they ask for a sixth.
 */
#include "service/errors.h"
#include "support/file_tree.h"
#include "transfer/upload/part_producer.h"
#include "transfer/upload/send_plan.h"
#include "transfer/upload/zip_stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace fw {
namespace {

using test::FileTree;

// Opens a new reader on each call, so one payload can be read repeatedly. A read of 0 bytes marks
// the end of the part.
std::string readPart(const PartPayload& payload) {
    auto reader = payload.openReader();
    std::string bytes;
    char buffer[777];  // an odd size, so reads end inside parts
    while (size_t count = reader->read(buffer, sizeof buffer)) bytes.append(buffer, count);
    return bytes;
}

// Drains the zip stream without cutting it, as the reference for joined parts. An empty chunk
// marks the end.
std::string wholeArchive(const SendPlan& plan) {
    ZipStream stream(plan.items);
    std::string bytes;
    for (auto chunk = stream.next(); !chunk.empty(); chunk = stream.next()) bytes.append(chunk.data(), chunk.size());
    return bytes;
}

// Counts by name prefix, so other entries don't matter. The folder has to exist, or the iterator
// throws.
size_t partFileCount(const std::filesystem::path& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().native().starts_with("part-") ? 1 : 0;
    return count;
}

// Other exception types pass through and fail the calling test. The fallback text matches no
// expected message, so an action that doesn't throw fails the comparison too.
QString appErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

TEST(PartProducer, SingleFileIsCutIntoRanges) {
    FileTree tree;
    const auto file = tree.file("ten.bin", "0123456789");
    PartProducer producer(SendPlan::build({file}), 4, tree.path("unused-spill"));

    struct Expected {
        int64_t offset, length;
        const char* bytes;
    };
    // Ten bytes in parts of 4 start at 0, 4 and 8, and the last holds the remaining 10 - 8 = 2.
    const Expected expected[] = {{0, 4, "0123"}, {4, 4, "4567"}, {8, 2, "89"}};
    int n = 1;
    for (const Expected& e : expected) {
        EXPECT_FALSE(producer.isFinished());
        const auto payload = producer.next(n);
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->kind(), PartPayload::Kind::fileRange);
        EXPECT_EQ(payload->partNumber(), n);
        EXPECT_EQ(payload->file(), file);
        EXPECT_EQ(payload->offset(), e.offset);
        EXPECT_EQ(payload->length(), e.length);
        EXPECT_EQ(readPart(*payload), e.bytes);
        ++n;
    }
    // The end is known as soon as the last range is handed out, without a further call to next().
    // Asking past the end gives an empty result, repeatedly.
    EXPECT_TRUE(producer.isFinished());
    EXPECT_FALSE(producer.next(4));
    EXPECT_FALSE(producer.next(5));
    EXPECT_FALSE(std::filesystem::exists(tree.path("unused-spill"))) << "a single file spills nothing";
}

TEST(PartReader, RangeOfAFileThatChangedSize) {
    FileTree tree;
    const auto file = tree.file("data.bin", "abcdefghij");
    const PartPayload range = PartPayload::fileRange(2, file, 4, 4);

    // Grown: the range is still read at its planned place and length.
    test::writeWholeFile(file, "abcdefghij-and-more");
    EXPECT_EQ(readPart(range), "efgh");

    // Shrunk into the range: fails with the file's name, not a short body.
    test::writeWholeFile(file, "abcdef");
    // The range covers bytes 4 to 7, but the file now ends after byte 5, so just "ef" of the four
    // bytes is left. The lambda spans opening and reading, so the error may come from either.
    EXPECT_EQ(appErrorOf([&] { readPart(range); }), QStringLiteral("data.bin changed while sending."));

    // Gone: the system's error, which a part upload retries.
    std::filesystem::remove(file);
    EXPECT_THROW(range.openReader(), std::filesystem::filesystem_error);
}

TEST(PartReader, AFileSwappedForAFifoOrALinkIsAChangeNotAWait) {
    FileTree tree;
    const auto file = tree.file("data.bin", "abcdefghij");
    const auto other = tree.file("other.bin", "abcdefghij");
    const PartPayload range = PartPayload::fileRange(1, file, 0, 4);

    std::filesystem::remove(file);
    // A plain blocking open of a FIFO waits for a writer, and none ever comes here, so the open
    // has to return for the test to end.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(appErrorOf([&] { range.openReader(); }), QStringLiteral("data.bin changed while sending."));

    std::filesystem::remove(file);
    // The link's target has the same size and bytes as the planned file, so just the link itself
    // can reveal the change.
    std::filesystem::create_symlink(other, file);
    EXPECT_EQ(appErrorOf([&] { range.openReader(); }), QStringLiteral("data.bin changed while sending."));
}

TEST(PartReader, RewindSendsTheSameBytesAgain) {
    FileTree tree;
    const auto file = tree.file("data.bin", "abcdefghij");
    // The range is "cdefgh". The payload is a temporary that dies with this statement, so the
    // reader has to work without it.
    auto reader = PartPayload::fileRange(1, file, 2, 6).openReader();
    char buffer[4];
    ASSERT_EQ(reader->read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    reader->rewind();
    // Positions count from the start of the range, so 0 here means byte 2 of the file.
    EXPECT_EQ(reader->position(), 0);
    ASSERT_EQ(reader->read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    // Four of the six bytes are consumed, so this read comes back short with 2, and the next one
    // returns 0.
    ASSERT_EQ(reader->read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "gh");
    EXPECT_EQ(reader->read(buffer, 4), 0u);
}

// Gives each test a fresh folder of two files, its plan and the uncut archive to compare with.
class ZippedPlan : public ::testing::Test {
protected:
    void SetUp() override {
        tree.randomFile("Trip/a.bin", 3000, 1);
        tree.randomFile("Trip/Sub/bé ✓.bin", 5123, 2);
        plan = SendPlan::build({tree.path("Trip")});
        // Built before a test body runs, while both files are still as planned.
        archive = wholeArchive(plan);
    }

    FileTree tree;
    SendPlan plan;
    std::string archive;
};

TEST_F(ZippedPlan, SpillFilesConcatenateToTheArchive) {
    // Sizes below a header's length, a 1 MiB chunk's remainder carried through many
    // parts, one part for everything.
    for (const int64_t partSize : {int64_t{7}, int64_t{1000}, int64_t{4096}, int64_t{1'048'576}, plan.size + 1}) {
        // Neither folder level exists yet, so the producer has to create the parents as well.
        const auto spill = tree.path("spill-" + std::to_string(partSize) + "/nested");
        PartProducer producer(plan, partSize, spill);
        std::string joined;
        int64_t count = 0;
        for (int n = 1;; ++n) {
            const auto payload = producer.next(n);
            if (!payload) break;
            ++count;
            ASSERT_EQ(payload->kind(), PartPayload::Kind::spilled);
            EXPECT_EQ(payload->file(), spill / ("part-" + std::to_string(n)));
            const std::string bytes = test::readWholeFile(payload->file());
            EXPECT_EQ(static_cast<int64_t>(bytes.size()), payload->length());
            EXPECT_EQ(readPart(*payload), bytes);
            // The part is the last one when it brings the total to the planned size. This has to
            // be worked out before joined grows.
            const bool last = static_cast<int64_t>(joined.size()) + payload->length() == plan.size;
            if (!last) {
                EXPECT_EQ(payload->length(), partSize) << "part " << n << " of size " << partSize;
            }
            joined += bytes;
            // Releasing each part before the next is produced keeps this single thread from
            // waiting for a slot, even with the many parts of size 7.
            payload->cleanup();
            EXPECT_FALSE(std::filesystem::exists(payload->file()));
        }
        // Division rounded up: 4000 bytes in parts of 1000 give 4, and 4001 would give 5. With a
        // part size of plan.size + 1 it gives 1.
        EXPECT_EQ(count, (plan.size + partSize - 1) / partSize) << partSize;
        // Compared as a plain condition, so a failure doesn't print the binary archives.
        EXPECT_TRUE(joined == archive) << partSize;
        EXPECT_TRUE(producer.isFinished());
        // The loop has already asked for count + 1, so this asks once more, past the end.
        EXPECT_FALSE(producer.next(static_cast<int>(count) + 2));
        EXPECT_EQ(partFileCount(spill), 0u);
    }
}

TEST(PartProducer, ArchiveOfExactPartMultipleEndsWithoutAnEmptyPart) {
    FileTree tree;
    // "F/x": 22 + 30 + 3 + 16 + 46 + 3 = 120 bytes around the data.
    tree.randomFile("F/x", 4000 - 120);
    const SendPlan plan = SendPlan::build({tree.path("F")});
    // The part count and lengths below hold just for this exact size, so the test stops here if it
    // differs.
    ASSERT_EQ(plan.size, 4000);
    PartProducer producer(plan, 1000, tree.path("spill"));
    for (int n = 1; n <= 4; ++n) {
        const auto payload = producer.next(n);
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->length(), 1000);
    }
    // True right after the fourth part, so a caller learns of the end without producing an empty
    // fifth.
    EXPECT_TRUE(producer.isFinished());
    EXPECT_FALSE(producer.next(5));
    EXPECT_FALSE(std::filesystem::exists(tree.path("spill/part-5")));
}

TEST_F(ZippedPlan, AtMostFiveSpillFilesExist) {
    const auto spill = tree.path("spill");
    // The two files alone hold 8123 bytes, which is more than 16 parts of 500, so a sixth part is
    // certain to be due.
    PartProducer producer(plan, 500, spill);

    // Four uploads in flight and one produced ahead: the pattern never waits.
    std::deque<PartPayload> inFlight;
    int n = 1;
    for (; n <= 5; ++n) inFlight.push_back(*producer.next(n));
    EXPECT_EQ(partFileCount(spill), 5u);

    // A sixth waits for a slot; a stop ends the wait with the cancellation error.
    std::stop_source stop;
    // Here n is 6. It is captured by reference, which works because this thread leaves it alone
    // until get() returns.
    auto waiting = std::async(std::launch::async, [&] { return producer.next(n, stop.get_token()); });
    // The request may arrive before or after the other thread starts to wait, and both orders have
    // to end in cancellation.
    stop.request_stop();
    try {
        waiting.get();
        ADD_FAILURE() << "expected the cancellation error";
    } catch (...) {
        EXPECT_TRUE(isCancellation(std::current_exception()));
    }
    // The cancelled call leaves no file behind and uses up no part: the loop below asks for number
    // 6 again and still gets the whole archive.
    EXPECT_EQ(partFileCount(spill), 5u);

    // From here on the oldest part's upload ends before the next one is produced.
    std::string joined;
    for (;; ++n) {
        joined += readPart(inFlight.front());
        // Frees the slot before next() is called. In the other order, five files would still exist
        // and the call would wait forever.
        inFlight.front().cleanup();
        inFlight.pop_front();
        const auto payload = producer.next(n);
        EXPECT_LE(partFileCount(spill), 5u);
        if (!payload) break;
        inFlight.push_back(*payload);
    }
    // The loop stops with the last four parts still queued, and they are read in order to complete
    // the archive.
    for (const PartPayload& payload : inFlight) joined += readPart(payload);
    inFlight.clear();
    EXPECT_TRUE(joined == archive);
    EXPECT_EQ(partFileCount(spill), 0u) << "dropped payloads delete their files";
}

TEST_F(ZippedPlan, WaitingProducerGoesOnWhenAPartIsCleanedUp) {
    const auto spill = tree.path("spill");
    PartProducer producer(plan, 100, spill);
    std::vector<PartPayload> held;
    for (int n = 1; n <= 5; ++n) held.push_back(*producer.next(n));
    // No stop token is passed, so a freed slot is what lets this call finish.
    auto waiting = std::async(std::launch::async, [&] { return producer.next(6); });
    // Works from another thread than the waiting one, and whether or not the wait has begun.
    held.front().cleanup();
    const auto sixth = waiting.get();
    ASSERT_TRUE(sixth);
    EXPECT_EQ(sixth->partNumber(), 6);
    // Part 1 is gone, and parts 2 to 6 are still held.
    EXPECT_EQ(partFileCount(spill), 5u);
}

TEST_F(ZippedPlan, CleanupActsOnceForEveryCopyAndIgnoresAMissingFile) {
    const auto spill = tree.path("spill");
    PartProducer producer(plan, 1000, spill);
    {
        const PartPayload original = *producer.next(1);
        // Both objects stand for one spill file, so a cleanup through either removes it for both,
        // and later calls do nothing.
        const PartPayload copy = original;
        copy.cleanup();
        EXPECT_FALSE(std::filesystem::exists(original.file()));
        original.cleanup();
        copy.cleanup();

        const PartPayload second = *producer.next(2);
        std::filesystem::remove(second.file());
        second.cleanup();  // already gone: nothing to report
        // Never cleaned up explicitly, so the end of the scope has to delete its file.
        const PartPayload dropped = *producer.next(3);
        EXPECT_TRUE(std::filesystem::exists(dropped.file()));
    }
    EXPECT_EQ(partFileCount(spill), 0u) << "the last copy dropped deletes its file";
}

TEST_F(ZippedPlan, StreamFailurePassesThroughUnchanged) {
    // Removed after the plan was built, so the failure first shows when the stream reads the file.
    std::filesystem::remove(tree.path("Trip/Sub/bé ✓.bin"));
    // The part size exceeds the whole archive, so the first part has to reach the missing file.
    PartProducer producer(plan, 1'048'576, tree.path("spill"));
    EXPECT_EQ(appErrorOf([&] { producer.next(1); }),
              QStringLiteral("Can't read Trip/Sub/bé ✓.bin: No such file or directory"));
}

TEST(PartProducer, RefusesAPartSizeBelowOne) {
    FileTree tree;
    const SendPlan single = SendPlan::build({tree.file("a.txt", "abc")});
    tree.file("F/b.txt", "abc");
    const SendPlan zipped = SendPlan::build({tree.path("F")});
    // Both kinds of plan refuse in the constructor, before a part is asked for. The smallest
    // int64_t has no positive counterpart, which makes it the extreme case for arithmetic on the
    // size.
    for (const int64_t partSize : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
        EXPECT_THROW(PartProducer(single, partSize, tree.path("s")), AppError) << partSize;
        EXPECT_THROW(PartProducer(zipped, partSize, tree.path("s")), AppError) << partSize;
    }
}

TEST(PartProducer, SpillFolderThatCannotBeMadeFailsWithTheSystemError) {
    FileTree tree;
    tree.file("F/b.txt", "abc");
    const SendPlan zipped = SendPlan::build({tree.path("F")});
    // A regular file in the place of a parent folder, so nothing can be created beneath it. For a
    // zipped plan this already fails in the constructor.
    tree.file("plain-file", "x");
    EXPECT_THROW(PartProducer(zipped, 10, tree.path("plain-file/spill")), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace fw
