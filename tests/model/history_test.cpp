// The local history file and the account's transfers against the local test service:
// saving (0600 from the start, at most 300 entries), damaged files kept aside with what
// they still hold, saves that fail or are cut off, delete and extend with their answers,
// forgetting an entry, and loading the account's list.
#include "support/model_fixture.h"

#include "model/private_file.h"
#include "service/json_record.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

HistoryEntry entryFor(const std::string& id, const std::string& ownerToken, const std::string& name = "sent.bin") {
    HistoryEntry entry;
    entry.id = QString::fromStdString(id);
    entry.code = "123456";
    entry.url = QString::fromStdString("https://example.test/d/" + id);
    entry.name = QString::fromStdString(name);
    entry.size = 10;
    entry.ownerToken = QString::fromStdString(ownerToken);
    entry.expiresAt = 1'800'000'000'000.0;
    entry.createdAt = 1'799'000'000'000.0;
    return entry;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Runs fn while the process may write no file beyond its first kilobyte: a full disk,
// made in a way that holds for root too.
template <class Fn>
void withFileSizeLimit(Fn fn) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 1024;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    fn();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

class HistoryTest : public ModelTest {
protected:
    fs::path historyFile() { return settings().appSupportFolder() / "history.json"; }
    std::vector<HistoryEntry> fileEntries() { return decodeHistory(QByteArray::fromStdString(readWholeFile(historyFile()))); }
    // A transfer on the service that this computer sent: in the local history with its
    // owner token (or another token, to be refused).
    fw::local::SeededTransfer sentFromHere(const std::string& name, std::optional<std::string> ownerToken = std::nullopt) {
        fw::local::SeedSpec spec;
        spec.name = name;
        spec.bytes = "bytes";
        const auto seeded = service().seedTransfer(spec);
        ModelTestAccess::recordHistory(model(), entryFor(seeded.id, ownerToken.value_or(seeded.ownerToken), name));
        return seeded;
    }
    void settle() { ASSERT_TRUE(waitForIdle()); }
};

TEST_F(HistoryTest, SavedFileIsOwnerOnlyAndHoldsTheNewest300) {
    // A file left by an earlier run with wider permissions, 301 entries long.
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 301; ++i) entries.push_back(entryFor("t" + std::to_string(i), "owner"));
    fs::create_directories(historyFile().parent_path());
    writeWholeFile(historyFile(), encodeHistory(entries).toStdString());
    ::chmod(historyFile().c_str(), 0644);

    AppModel& m = model();
    ASSERT_EQ(m.history().size(), 301u) << "the file is read as stored, without a limit";
    m.saveHistory();
    EXPECT_EQ(modeOf(historyFile()), 0600u);
    const std::vector<HistoryEntry> saved = fileEntries();
    ASSERT_EQ(saved.size(), 300u);
    EXPECT_EQ(saved.front(), entries.front());
    EXPECT_EQ(saved.back(), entries[299]);
    EXPECT_EQ(m.history().size(), 301u) << "memory keeps the 301st for the rest of the run";
    EXPECT_EQ(restartModel().history().size(), 300u);

    // Exactly 300 are written whole.
    model().forgetHistoryEntry("t0");
    EXPECT_EQ(model().history().size(), 299u);
    EXPECT_EQ(fileEntries().size(), 299u);
}

TEST_F(HistoryTest, FirstSaveCreatesTheFileOwnerOnly) {
    AppModel& m = model();
    ASSERT_FALSE(fs::exists(historyFile()));
    ModelTestAccess::recordHistory(m, entryFor("first", "owner"));
    EXPECT_EQ(modeOf(historyFile()), 0600u);
    EXPECT_EQ(fileEntries(), m.history());
}

TEST_F(HistoryTest, PrivateWriteReplacesWholeAndLeavesNoTemporaryFile) {
    const fs::path target = files().file("files/secret.json", "old contents");
    ::chmod(target.c_str(), 0666);
    ASSERT_TRUE(writePrivateFileAtomically(target, "new"));
    EXPECT_EQ(readWholeFile(target), "new");
    EXPECT_EQ(modeOf(target), 0600u);
    size_t count = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(target.parent_path())) ++count;
    EXPECT_EQ(count, 1u);
    // A folder that cannot exist: a failure, nothing else.
    EXPECT_FALSE(writePrivateFileAtomically(target / "below-a-file.json", "x"));
    EXPECT_EQ(readWholeFile(target), "new");
    // Contents that do not fit on the disk: a failure, and the old file is kept whole,
    // never replaced by the part that was written.
    // Small contents fail only when the write buffer is flushed, large ones at once.
    for (const qsizetype size : {qsizetype(4 * 1024), qsizetype(64 * 1024)}) {
        bool written = true;
        withFileSizeLimit([&] { written = writePrivateFileAtomically(target, QByteArray(size, 'x')); });
        EXPECT_FALSE(written) << size;
        EXPECT_EQ(readWholeFile(target), "new") << size;
        count = 0;
        for ([[maybe_unused]] const auto& item : fs::directory_iterator(target.parent_path())) ++count;
        EXPECT_EQ(count, 1u) << "no temporary file is left";
    }
}

TEST_F(HistoryTest, ASaveThatCannotWriteChangesNothingElse) {
    // The support folder's place is taken by a plain file: the model still starts, and
    // saving fails without a notice while the history in memory stays.
    AppModel& m = model();
    const fs::path support = settings().appSupportFolder();
    fs::remove_all(support);
    writeWholeFile(support, "in the way");
    ModelTestAccess::recordHistory(m, entryFor("kept", "owner"));
    EXPECT_EQ(m.history().size(), 1u);
    EXPECT_FALSE(m.notice());
}

TEST_F(HistoryTest, ASaveThatFailsStillMakesTheOldFileOwnerOnly) {
    // A file with wider permissions (restored from a copy, say), and a save that cannot
    // write all of the new contents.
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(entryFor("t" + std::to_string(i), "owner"));
    const std::string old = encodeHistory(entries).toStdString();
    fs::create_directories(historyFile().parent_path());
    writeWholeFile(historyFile(), old);
    ::chmod(historyFile().c_str(), 0644);
    AppModel& m = model();
    ASSERT_EQ(m.history().size(), 40u);

    withFileSizeLimit([&] { m.saveHistory(); });  // far below the encoded history

    EXPECT_EQ(readWholeFile(historyFile()), old) << "the old file stays as it was";
    EXPECT_EQ(modeOf(historyFile()), 0600u);
    EXPECT_EQ(m.history().size(), 40u);
}

// The files beside history.json that a damaged one was kept aside as.
std::vector<fs::path> keptAside(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("history-damaged-")) found.push_back(entry.path());
    return found;
}

// The text between from and to (offsets into text) made NUL bytes, as a crash leaves
// the blocks it did not write.
std::string zeroed(std::string text, size_t from, size_t to) {
    EXPECT_LT(from, to);
    EXPECT_LE(to, text.size());
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to), '\0');
    return text;
}

// Where the n-th (from 0) occurrence of what begins in text.
size_t nth(const std::string& text, const std::string& what, int n) {
    size_t at = text.find(what);
    while (n-- > 0 && at != std::string::npos) at = text.find(what, at + 1);
    EXPECT_NE(at, std::string::npos) << what;
    return at;
}

TEST_F(HistoryTest, ADamagedFileKeepsWhatDecodesAndIsKeptAsideBeforeTheFirstSave) {
    const HistoryEntry a = entryFor("a", "owner-a");
    const HistoryEntry b = entryFor("b", "owner-b");
    QByteArray spoiltB = encodeRecord(b);
    spoiltB.replace(R"("size":10)", R"("size":"10")");
    const std::string whole = encodeHistory({a, b}).toStdString();

    // Three entries with codes of their own, the middle one with a name that holds "{".
    HistoryEntry first = entryFor("first", "owner-first");
    first.code = "111111";
    HistoryEntry draft = entryFor("draft", "owner-draft", "notes {draft}.txt");
    draft.code = "222222";
    HistoryEntry last = entryFor("last", "owner-last");
    last.code = "333333";
    const std::string three = encodeHistory({first, draft, last}).toStdString();
    // From inside the first entry's "name" key to inside the second's "code" key (the
    // second's first key): the text still parses, as one object with the second's keys
    // and the first's code.
    const std::string acrossKeys = zeroed(three, nth(three, R"("name")", 0) + 3, nth(three, R"("code")", 1) + 3);
    // From inside the first entry's id to right before the second's "name" key, whose
    // value holds the first "{" after the damage.
    const std::string beforeTheBrace = zeroed(three, nth(three, R"("first")", 0) + 2, nth(three, R"("name")", 1));

    // A crash's usual pattern: the file's first blocks never written. Every entry that
    // begins after them is whole.
    std::vector<HistoryEntry> many;
    for (int i = 0; i < 40; ++i) many.push_back(entryFor("t" + std::to_string(i), "owner-" + std::to_string(i)));
    const std::string manyText = encodeHistory(many).toStdString();
    ASSERT_GT(manyText.size(), 6000u);
    std::vector<HistoryEntry> afterTheFirstBlock;
    for (const HistoryEntry& entry : many)
        if (manyText.find(encodeRecord(entry).toStdString()) >= 4096) afterTheFirstBlock.push_back(entry);
    ASSERT_GT(afterTheFirstBlock.size(), 10u);

    // Sound JSON, but no list: the entries stand inside it all the same.
    const std::string aText = encodeRecord(a).toStdString();
    const std::string map = R"({"first":)" + aText + R"(,"second":)" + encodeRecord(b).toStdString() + "}";

    // history.json as a symbolic link to a file kept elsewhere (a folder of dotfiles), on
    // this volume or on another one (a tmpfs where there is one).
    FileTree otherVolume(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    enum class Placed { inPlace, behindALink, behindALinkToAnotherVolume };

    struct Case {
        const char* what;
        std::string file;
        std::vector<HistoryEntry> kept;
        Placed placed = Placed::inPlace;
    };
    const std::vector<Case> cases{
        {"cut short", whole.substr(0, whole.size() - 12), {a}},
        {"NULs in place of its end", whole.substr(0, whole.size() - 12) + std::string(12, '\0'), {a}},
        {"an entry with a wrong type", "[" + encodeRecord(a).toStdString() + "," + spoiltB.toStdString() + "]", {a}},
        {"NULs from inside one entry's key to inside the next one's", acrossKeys, {last}},
        {"NULs ending before a name that holds \"{\"", beforeTheBrace, {last}},
        {"its first 4 KiB zeroed", zeroed(manyText, 0, 4096), afterTheFirstBlock},
        {"one entry, not in a list", aText, {a}},
        {"a map of entries", map, {a, b}},
        {"cut short, behind a symbolic link", whole.substr(0, whole.size() - 12), {a}, Placed::behindALink},
        {"cut short, behind a symbolic link to another volume", whole.substr(0, whole.size() - 12), {a},
         Placed::behindALinkToAnotherVolume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (hasModel()) dropModel();
        fs::remove_all(historyFile().parent_path());
        fs::create_directories(historyFile().parent_path());
        fs::path target = historyFile();
        if (c.placed != Placed::inPlace) {
            target = (c.placed == Placed::behindALink ? files() : otherVolume).path("dotfiles/history.json");
            fs::remove_all(target.parent_path());
            fs::create_directories(target.parent_path());
            fs::create_symlink(target, historyFile());
        }
        writeWholeFile(target, c.file);
        ::chmod(target.c_str(), 0644);

        AppModel& m = model();
        EXPECT_EQ(m.history(), c.kept) << "the entries that decode, with their owner tokens";
        EXPECT_EQ(readWholeFile(historyFile()), c.file) << "reading leaves the file alone";
        EXPECT_TRUE(keptAside(historyFile().parent_path()).empty());

        const HistoryEntry sent = entryFor("new", "owner-new");
        ModelTestAccess::recordHistory(m, sent);
        const std::vector<fs::path> aside = keptAside(historyFile().parent_path());
        ASSERT_EQ(aside.size(), 1u);
        const QString stamp = clock().now().toLocalTime().toString("yyyy-MM-dd-HHmmss");
        EXPECT_EQ(aside[0].filename(), ("history-damaged-" + stamp + ".json").toStdString());
        EXPECT_EQ(readWholeFile(aside[0]), c.file) << "kept as it was";
        EXPECT_EQ(modeOf(aside[0]), 0600u);
        std::vector<HistoryEntry> expected{sent};
        expected.insert(expected.end(), c.kept.begin(), c.kept.end());
        EXPECT_EQ(fileEntries(), expected);

        if (c.placed != Placed::inPlace) {
            EXPECT_EQ(fs::read_symlink(historyFile()), target) << "saved through the link, which stays";
            EXPECT_EQ(decodeHistory(QByteArray::fromStdString(readWholeFile(target))), expected);
        }

        // Kept aside once: later saves, and later runs, replace the now sound file.
        m.forgetHistoryEntry("new");
        restartModel().saveHistory();
        EXPECT_EQ(keptAside(historyFile().parent_path()).size(), 1u);
        EXPECT_EQ(fileEntries(), c.kept);
    }
}

TEST_F(HistoryTest, OnlyAFileThatDidNotDecodeWholeIsKeptAside) {
    // A sound file, and an empty one (nothing in it to keep), are simply replaced.
    for (const std::string& file : {encodeHistory({entryFor("a", "owner-a")}).toStdString(), std::string()}) {
        if (hasModel()) dropModel();
        fs::create_directories(historyFile().parent_path());
        writeWholeFile(historyFile(), file);
        ModelTestAccess::recordHistory(model(), entryFor("new", "owner-new"));
        EXPECT_TRUE(keptAside(historyFile().parent_path()).empty()) << file;
        EXPECT_EQ(fileEntries().front().id, "new");
    }
}

TEST_F(HistoryTest, ADamagedFileStaysInPlaceWhenTheSaveCannotWrite) {
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(entryFor("t" + std::to_string(i), "owner"));
    const std::string whole = encodeHistory(entries).toStdString();
    const std::string damaged = whole.substr(0, whole.size() - 30);  // the last entry cut
    fs::create_directories(historyFile().parent_path());
    writeWholeFile(historyFile(), damaged);
    AppModel& m = model();
    ASSERT_EQ(m.history().size(), 39u);

    withFileSizeLimit([&] { m.saveHistory(); });  // far below the encoded history
    EXPECT_EQ(readWholeFile(historyFile()), damaged) << "not replaced, and back in its place";
    EXPECT_TRUE(keptAside(historyFile().parent_path()).empty());

    m.saveHistory();
    const std::vector<fs::path> aside = keptAside(historyFile().parent_path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readWholeFile(aside[0]), damaged);
    EXPECT_EQ(fileEntries().size(), 39u);
}

TEST_F(HistoryTest, ASaveKilledAfterKeepingTheDamagedFileAsideLeavesAHistory) {
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(entryFor("t" + std::to_string(i), "owner-" + std::to_string(i)));
    const std::string whole = encodeHistory(entries).toStdString();
    const std::string damaged = whole.substr(0, whole.size() - 30);  // the last entry cut
    const std::vector<HistoryEntry> kept(entries.begin(), entries.end() - 1);
    fs::create_directories(historyFile().parent_path());
    writeWholeFile(historyFile(), damaged);
    AppModel& m = model();
    ASSERT_EQ(m.history(), kept);

    // The process dies in the write of the new file, far beyond the size it may write:
    // after the damaged file was kept aside, before the new one took its place.
    const auto saveUntilKilled = [&] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        rlimit tight{};
        ::getrlimit(RLIMIT_FSIZE, &tight);
        tight.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &tight);
        std::signal(SIGXFSZ, SIG_DFL);
        m.saveHistory();
        std::_Exit(0);
    };
    EXPECT_EXIT(saveUntilKilled(), testing::KilledBySignal(SIGXFSZ), "");

    ASSERT_TRUE(fs::exists(historyFile())) << "a history file is in place at every moment";
    EXPECT_EQ(readWholeFile(historyFile()), damaged);
    const std::vector<fs::path> aside = keptAside(historyFile().parent_path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readWholeFile(aside[0]), damaged);
    EXPECT_EQ(restartModel().history(), kept) << "the next start has the entries with their owner tokens";
}

TEST_F(HistoryTest, ASaveThatCannotWriteIsToldOnceOnStandardError) {
    const fs::path support = settings().appSupportFolder();
    struct Case {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
        std::string reason;
        bool fullDisk = false;
    };
    const std::vector<Case> cases{
        {"a folder where the file should be",
         [&] {
             fs::remove(historyFile());
             fs::create_directories(historyFile());
         },
         [&] { fs::remove_all(historyFile()); }, "Filename refers to a directory"},
        {"a plain file where the folder should be",
         [&] {
             fs::remove_all(support);
             writeWholeFile(support, "in the way");
         },
         [&] {
             fs::remove(support);
             fs::create_directories(support);
         },
         std::strerror(ENOTDIR)},
        {"a full disk", [] {}, [] {}, std::strerror(EFBIG), true},
    };
    AppModel& m = model();
    // More than the full disk takes.
    for (int i = 0; i < 20; ++i) ModelTestAccess::recordHistory(m, entryFor("t" + std::to_string(i), "owner"));
    const std::string expectedStart = "ferrywell: couldn't save the history to " + historyFile().string() + ": ";
    auto saveTwice = [&](const Case& c) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
            if (c.fullDisk) withFileSizeLimit([&] { m.saveHistory(); });
            else m.saveHistory();
        }
        return testing::internal::GetCapturedStderr();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.block();
        const std::string told = saveTwice(c);
        EXPECT_EQ(told, expectedStart + c.reason + "\n") << "one line, with the system's reason";

        // Each save tries again: the first that works writes the history, and says nothing.
        c.unblock();
        testing::internal::CaptureStderr();
        m.saveHistory();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(fileEntries(), m.history());

        // The same failure after a save that worked is told again.
        c.block();
        EXPECT_EQ(saveTwice(c), told);
        c.unblock();
        m.saveHistory();
    }
    EXPECT_EQ(m.history().size(), 20u);
}

TEST_F(HistoryTest, TwoDamagedFilesInOneSecondAreBothKept) {
    fs::create_directories(historyFile().parent_path());
    for (const char* file : {"[{\"id\":", "[{\"id\":\"x\""}) {
        if (hasModel()) dropModel();
        writeWholeFile(historyFile(), file);
        model().saveHistory();
    }
    const std::vector<fs::path> aside = keptAside(historyFile().parent_path());
    ASSERT_EQ(aside.size(), 2u);
    std::set<std::string> contents;
    for (const fs::path& path : aside) contents.insert(readWholeFile(path));
    EXPECT_EQ(contents, (std::set<std::string>{"[{\"id\":", "[{\"id\":\"x\""}));
}

TEST_F(HistoryTest, DeleteAnswers) {
    struct Case {
        std::string label;
        int status;           // 0: the service's own answer
        bool wrongOwner;
        bool removed;
        std::optional<QString> notice;
    };
    const Case cases[] = {
        {"ok", 0, false, true, std::nullopt},
        {"already gone", 404, false, true, std::nullopt},
        {"expired", 410, false, true, std::nullopt},
        {"refused", 0, true, false, QString("Couldn't delete: Only the sender can delete this transfer.")},
        {"server error", 500, false, false, QString("Couldn't delete: Injected failure.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppModel& m = model();
        m.setNotice(std::nullopt);
        const auto seeded = sentFromHere(c.label, c.wrongOwner ? std::optional<std::string>("not-the-owner") : std::nullopt);
        ModelTestAccess::recordHistory(m, entryFor("other", "owner"));
        if (c.status)
            service().addFault({"DELETE", "/api/transfers/" + seeded.id, 0, 1,
                                fw::local::fault::Status{c.status, c.status == 500 ? fw::local::fault::Status{}.body
                                                                                    : R"({"error":"x","message":"x"})"}});
        const QString id = QString::fromStdString(seeded.id);
        m.deleteTransfer(id);
        settle();
        const bool inMemory = m.ownerToken(id).has_value();
        bool inFile = false;
        for (const HistoryEntry& entry : fileEntries()) inFile = inFile || entry.id == id;
        EXPECT_EQ(inMemory, !c.removed);
        EXPECT_EQ(inFile, !c.removed);
        EXPECT_EQ(m.notice(), c.notice);
        EXPECT_TRUE(m.ownerToken("other")) << "other entries stay";
        const auto requests = service().requestsMatching("DELETE", "/api/transfers/" + seeded.id);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("X-Owner-Token"), c.wrongOwner ? "not-the-owner" : seeded.ownerToken);
    }
}

TEST_F(HistoryTest, AnAccountTransferIsDeletedWithTheSignInTokenAlone) {
    const std::string token = addSignedInAccount();
    fw::local::SeedSpec spec;
    spec.name = "from-the-web.pdf";
    spec.bytes = "web bytes";
    spec.ownerBearer = token;
    const auto seeded = service().seedTransfer(spec);
    AppModel& m = model();
    ModelTestAccess::recordHistory(m, entryFor("local-only", "owner"));
    const std::vector<HistoryEntry> before = m.history();
    m.loadAccountTransfers();
    settle();
    ASSERT_EQ(m.account().size(), 1u);
    fs::remove(historyFile());

    m.deleteTransfer(QString::fromStdString(seeded.id));
    settle();
    const auto requests = service().requestsMatching("DELETE", "/api/transfers/" + seeded.id);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].hasHeader("X-Owner-Token"));
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_TRUE(m.account().empty());
    EXPECT_EQ(m.history(), before);
    EXPECT_EQ(fileEntries(), before) << "the unchanged history is saved";
    EXPECT_FALSE(m.notice());
}

TEST_F(HistoryTest, ExtendOnceThenAlreadyExtended) {
    AppModel& m = model();
    const auto seeded = sentFromHere("extend-me.bin");
    const QString id = QString::fromStdString(seeded.id);
    m.extendTransfer(id);
    settle();
    EXPECT_EQ(m.notice(), "Extended by 3 days.");
    const auto server = service().transfer(seeded.id);
    ASSERT_TRUE(server && server->extended);
    ASSERT_FALSE(m.history().empty());
    EXPECT_EQ(m.history().front().expiresAt, static_cast<double>(static_cast<int64_t>(server->expiresAt)));
    EXPECT_EQ(m.history().front().extended, true);
    EXPECT_EQ(fileEntries(), m.history());
    EXPECT_EQ(service().requestsMatching("POST", "/api/transfers/*/extend").at(0).header("X-Owner-Token"),
              seeded.ownerToken);

    // The second answer is 409; an entry that forgot it was extended learns it again.
    std::vector<HistoryEntry> forgot = m.history();
    forgot.front().extended.reset();
    const double expiry = forgot.front().expiresAt;
    ModelTestAccess::recordHistory(m, forgot.front());
    m.setNotice(std::nullopt);
    m.extendTransfer(id);
    settle();
    EXPECT_EQ(m.notice(), "This transfer was already extended once.");
    EXPECT_EQ(m.history().front().extended, true);
    EXPECT_EQ(m.history().front().expiresAt, expiry);
    EXPECT_EQ(fileEntries().front().extended, true);

    // Any other refusal is a notice and nothing else.
    const auto stranger = sentFromHere("not-mine.bin", std::string("not-the-owner"));
    const std::vector<HistoryEntry> before = m.history();
    m.extendTransfer(QString::fromStdString(stranger.id));
    settle();
    EXPECT_EQ(m.notice(), "Couldn't extend: Only the sender can extend this transfer.");
    EXPECT_EQ(m.history(), before);
}

TEST_F(HistoryTest, ExtendingAnAccountTransferUpdatesItsRowOnly) {
    const std::string token = addSignedInAccount();
    fw::local::SeedSpec spec;
    spec.name = "phone.mov";
    spec.bytes = "movie";
    spec.ownerBearer = token;
    const auto seeded = service().seedTransfer(spec);
    AppModel& m = model();
    m.loadAccountTransfers();
    settle();
    ASSERT_EQ(m.account().size(), 1u);
    m.extendTransfer(QString::fromStdString(seeded.id));
    settle();
    EXPECT_EQ(m.notice(), "Extended by 3 days.");
    const auto server = service().transfer(seeded.id);
    ASSERT_TRUE(server);
    EXPECT_EQ(m.account().front().expiresAt, static_cast<double>(static_cast<int64_t>(server->expiresAt)));
    EXPECT_FALSE(fs::exists(historyFile())) << "the history is not written without a local entry";
    EXPECT_FALSE(service().requestsMatching("POST", "/api/transfers/*/extend").at(0).hasHeader("X-Owner-Token"));
}

TEST_F(HistoryTest, ForgettingRemovesEveryEntryWithThatIdAndSaves) {
    AppModel& m = model();
    ModelTestAccess::recordHistory(m, entryFor("a", "owner"));
    ModelTestAccess::recordHistory(m, entryFor("b", "owner"));
    // Two entries of one id can come from an older file.
    std::vector<HistoryEntry> twice = {entryFor("a", "1"), entryFor("b", "owner"), entryFor("a", "2")};
    writeWholeFile(historyFile(), encodeHistory(twice).toStdString());
    AppModel& restarted = restartModel();
    ASSERT_EQ(restarted.history().size(), 3u);
    QSignalSpy changes(&restarted, &AppModel::historyChanged);
    restarted.forgetHistoryEntry("a");
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(restarted.history().size(), 1u);
    EXPECT_EQ(restarted.history().front().id, "b");
    EXPECT_EQ(fileEntries(), restarted.history());
    EXPECT_EQ(service().requests().size(), 0u) << "forgetting is local";
}

TEST_F(HistoryTest, AccountListLoads) {
    // Signed out: nothing at all, not even the loading flag.
    {
        AppModel& m = model();
        QSignalSpy loading(&m, &AppModel::accountLoadingChanged);
        m.loadAccountTransfers();
        EXPECT_EQ(loading.count(), 0);
        EXPECT_EQ(m.pendingBackgroundTasks(), 0);
        EXPECT_TRUE(service().requestsMatching("GET", "/api/me/transfers").empty());
    }
    const std::string token = addSignedInAccount();
    fw::local::SeedSpec spec;
    spec.name = "listed.bin";
    spec.bytes = "x";
    spec.ownerBearer = token;
    const auto seeded = service().seedTransfer(spec);
    AppModel& m = restartModel();

    m.loadAccountTransfers();
    EXPECT_TRUE(m.accountLoading());
    settle();
    EXPECT_FALSE(m.accountLoading());
    ASSERT_EQ(m.account().size(), 1u);
    EXPECT_EQ(m.account().front().id.toStdString(), seeded.id);
    EXPECT_FALSE(m.accountError());

    // A failure keeps the old list on screen with the error line, also a 401.
    service().addFault({"GET", "/api/me/transfers", 0, 1,
                        fw::local::fault::Status{401, R"({"error":"unauthorized","message":"No."})"}});
    m.loadAccountTransfers();
    settle();
    EXPECT_EQ(m.accountError(), "Your sign-in expired or was revoked. Sign in again.");
    EXPECT_EQ(m.account().size(), 1u);
    EXPECT_FALSE(m.accountLoading());
    EXPECT_TRUE(m.token()) << "a 401 here does not end the sign-in";

    // Two loads at once: loading until the last is back; success clears the error.
    service().holdRequests("GET", "/api/me/transfers");
    m.loadAccountTransfers();
    m.loadAccountTransfers();
    ASSERT_TRUE(service().waitForHeld(2, 10s));
    service().releaseRequests();
    settle();
    EXPECT_FALSE(m.accountLoading());
    EXPECT_FALSE(m.accountError());
}

TEST_F(HistoryTest, AnAccountListForAnEndedSessionIsDropped) {
    const std::string token = addSignedInAccount();
    fw::local::SeedSpec spec;
    spec.name = "private.bin";
    spec.bytes = "x";
    spec.ownerBearer = token;
    service().seedTransfer(spec);
    AppModel& m = model();
    service().holdRequests("GET", "/api/me/transfers");
    m.loadAccountTransfers();
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    m.endSession(std::nullopt);
    service().releaseRequests();
    settle();
    EXPECT_TRUE(m.account().empty()) << "another session's list never shows";
    EXPECT_FALSE(m.accountError());
    EXPECT_FALSE(m.accountLoading());
}

}  // namespace
}  // namespace fw::test
