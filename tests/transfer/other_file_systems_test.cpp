// Placing and unzipping where the file system answers otherwise (FUSE without hard links
// or rename flags, exFAT, network shares without a lock daemon), in a child process given
// those answers by a preloaded shim and killed at each of its steps; then the next
// start, in a child with the same answers.
#include "transfer/download/hidden_temporary.h"
#include "transfer/download/owner_liveness.h"
#include "transfer/download/partial_hold.h"

#include "support/file_tree.h"
#include "support/killed_write.h"
#include "support/raw_zip.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace fw::test {
namespace {

namespace fs = std::filesystem;
using Answers = std::map<std::string, std::string>;

struct Child {
    pid_t pid = -1;
    // The status as waitpid reports it.
    int wait() const {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
};

// placing_child with these arguments, the shim preloaded and steered by `answers`.
Child startChild(const std::vector<std::string>& arguments, const Answers& answers) {
    std::vector<std::string> environment;
    std::string sanitizerOptions;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry(*variable);
        if (entry.starts_with("ASAN_OPTIONS="))
            sanitizerOptions = entry.substr(entry.find('=') + 1) + ":";
        else if (!entry.starts_with("FW_SHIM_") && !entry.starts_with("LD_PRELOAD="))
            environment.push_back(entry);
    }
    environment.push_back(std::string("LD_PRELOAD=") + FW_FS_ANSWERS_SHIM);
    // In a sanitized build the shim comes before the sanitizer's runtime, which then refuses
    // to start unless told that the order is meant.
    environment.push_back("ASAN_OPTIONS=" + sanitizerOptions + "verify_asan_link_order=0");
    for (const auto& [name, value] : answers) environment.push_back(name + "=" + value);
    std::vector<std::string> argv = {FW_PLACING_CHILD};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings) result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> args = pointers(argv), env = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Child child;
    const int started = ::posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0);
    return child;
}

int runChild(const std::vector<std::string>& arguments, const Answers& answers) {
    return startChild(arguments, answers).wait();
}

bool exitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

size_t linesIn(const fs::path& file) {
    std::ifstream in(file);
    return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

struct FileSystem {
    const char* label;
    Answers answers;
};

const std::vector<FileSystem>& fileSystems() {
    static const std::vector<FileSystem> all = {
        {"FUSE without hard links or rename flags", {{"FW_SHIM_LINK", "ENOSYS"}, {"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"exFAT through FUSE", {{"FW_SHIM_LINK", "EPERM"}, {"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"hard links refused otherwise", {{"FW_SHIM_LINK", "EOPNOTSUPP"}, {"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"hard links but no rename flags", {{"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"as it is", {}},
    };
    return all;
}

// --- a kill at every step, then the next start ---------------------------------

TEST(OtherFileSystems, AKillAtAnyStepOfPlacingLeavesOneWholeFileAfterTheNextStart) {
    const std::string bytes = randomBytes(64 * 1024 + 3, 7);
    for (const bool acrossVolumes : {false, true}) {
        for (const FileSystem& system : fileSystems()) {
            SCOPED_TRACE(std::string(system.label) + (acrossVolumes ? ", across volumes" : ", on one volume"));
            FileTree probe;
            if (acrossVolumes && !memoryIsAnotherFileSystemThan(probe.root())) GTEST_SKIP() << "no second file system";
            size_t steps = 0;
            int betweenNameAndMark = 0;
            for (size_t kill = 0; kill == 0 || kill <= steps; ++kill) {
                SCOPED_TRACE("killed before step " + std::to_string(kill));
                FileTree disk;
                QTemporaryDir memory(QStringLiteral("/dev/shm/fw-fs-XXXXXX"));
                ASSERT_TRUE(memory.isValid());
                const fs::path partial = disk.file("cache/t.part", bytes);
                const fs::path folder = (acrossVolumes ? fs::path(memory.path().toStdString()) : disk.root()) / "dl";
                fs::create_directories(folder);
                const fs::path mark = (acrossVolumes ? disk.root() : fs::path(memory.path().toStdString())) / "mark";
                const fs::path log = disk.path("steps.log");
                Answers answers = system.answers;
                answers["FW_SHIM_WATCH"] = folder.string();
                const std::vector<std::string> place = {"place", partial, "movie.mp4", folder, mark};

                if (kill == 0) {
                    answers["FW_SHIM_LOG"] = log.string();
                    ASSERT_TRUE(exitedWell(runChild(place, answers)));
                    steps = linesIn(log);
                    ASSERT_GT(steps, 0u);
                } else {
                    answers["FW_SHIM_KILL_AT"] = std::to_string(kill);
                    const int status = runChild(place, answers);
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                    answers.erase("FW_SHIM_KILL_AT");
                    const bool named = fs::exists(folder / "movie.mp4") && readWholeFile(folder / "movie.mp4") == bytes;
                    // The next start.
                    ASSERT_TRUE(exitedWell(runChild({"sweep", folder}, answers)));
                    if (named && !fs::exists(mark)) {
                        // The instant between the name and the mark: the one place where
                        // the download job fetches the file a second time.
                        ++betweenNameAndMark;
                    } else if (fs::exists(mark)) {
                        fs::remove(partial);
                    } else {
                        EXPECT_EQ(readWholeFile(partial), bytes) << "the partial file is whole";
                        ASSERT_TRUE(exitedWell(runChild(place, answers)));
                    }
                }
                EXPECT_EQ(namesIn(folder), std::vector<std::string>{"movie.mp4"});
                EXPECT_TRUE(readWholeFile(folder / "movie.mp4") == bytes) << "the whole file";
                if (betweenNameAndMark == 0) {
                    EXPECT_FALSE(fs::exists(partial));
                }
            }
            // Between the name and the mark lies only the tidying of the claim: its
            // record, and where the name was claimed by a hard link, the temporary's
            // second name of the same file.
            EXPECT_LE(betweenNameAndMark, 2);
        }
    }
}

TEST(OtherFileSystems, AKillAtAnyStepOfUnzippingLeavesNoEmptyFolderUnderTheName) {
    struct Archive {
        const char* label;
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<std::string> inside;  // what photos holds when whole
    };
    const std::vector<Archive> archives = {
        {"a lone folder lifted into place", {{"photos/a.jpg", "A"}, {"photos/sub/b.jpg", "B"}}, {"a.jpg", "sub"}},
        {"several entries", {{"a.jpg", "A"}, {"b.jpg", "B"}}, {"a.jpg", "b.jpg"}},
    };
    for (const Archive& archive : archives) {
        const std::string zipBytes = rawZip(archive.entries);
        for (const FileSystem& system : fileSystems()) {
            SCOPED_TRACE(std::string(system.label) + ", " + archive.label);
            size_t steps = 0;
            for (size_t kill = 0; kill == 0 || kill <= steps; ++kill) {
                SCOPED_TRACE("killed before step " + std::to_string(kill));
                FileTree disk;
                const fs::path zip = disk.file("dl/photos.zip", zipBytes);
                const fs::path folder = zip.parent_path();
                Answers answers = system.answers;
                answers["FW_SHIM_WATCH"] = folder.string();
                if (kill == 0) {
                    answers["FW_SHIM_LOG"] = disk.path("steps.log").string();
                    ASSERT_TRUE(exitedWell(runChild({"unzip", zip}, answers)));
                    steps = linesIn(disk.path("steps.log"));
                } else {
                    answers["FW_SHIM_KILL_AT"] = std::to_string(kill);
                    const int status = runChild({"unzip", zip}, answers);
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                    answers.erase("FW_SHIM_KILL_AT");
                    ASSERT_TRUE(exitedWell(runChild({"sweep", folder}, answers)));  // the next start
                }
                // The archive as it came, or its contents whole under the name, or both
                // (a kill before the archive went): nothing empty, nothing beside them.
                const std::vector<std::string> names = namesIn(folder);
                const bool unzipped = std::find(names.begin(), names.end(), "photos") != names.end();
                const bool kept = std::find(names.begin(), names.end(), "photos.zip") != names.end();
                EXPECT_TRUE(unzipped || kept);
                EXPECT_EQ(names.size(), size_t(unzipped) + size_t(kept)) << names.front();
                if (kept) {
                    EXPECT_TRUE(readWholeFile(zip) == zipBytes);
                }
                if (unzipped) {
                    EXPECT_EQ(namesIn(folder / "photos"), archive.inside);
                }
                if (kill == 0) {
                    EXPECT_EQ(names, std::vector<std::string>{"photos"});
                }
            }
        }
    }
}

// The history keeps a damaged file under a second name: a hard link, or where the file
// system makes none, whatever it answers, a copy.
TEST(OtherFileSystems, APrivateCopyIsKeptWhereverNoHardLinkCanBeMade) {
    for (const FileSystem& system : fileSystems()) {
        SCOPED_TRACE(system.label);
        FileTree disk;
        const fs::path history = disk.file("history.json", "{damaged");
        const fs::path aside = disk.path("history-damaged.json");
        ASSERT_TRUE(exitedWell(runChild({"keep-copy", history, aside}, system.answers)));
        EXPECT_EQ(readWholeFile(aside), "{damaged");
        EXPECT_EQ(readWholeFile(history), "{damaged");
        EXPECT_EQ(fs::status(aside).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(exitedWell(runChild({"keep-copy", history, aside}, system.answers))) << "never over a name";
    }
}

// --- the sweep beside another process's work -------------------------------------

// Where the file system cannot say whether anybody holds a lock (no lock daemon: ENOLCK;
// a lock refused on this descriptor: EBADF), what is ours stays until it is a day old.
TEST(OtherFileSystems, ASweepThatCannotReadTheLocksLeavesWhatIsYoung) {
    const std::string uuid = "5c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
    for (const char* answer : {"ENOLCK", "EBADF"}) {
        for (const bool old : {false, true}) {
            SCOPED_TRACE(std::string(answer) + (old ? ", two days old" : ", new"));
            FileTree disk;
            const fs::path folder = disk.folder("dl");
            const fs::path copy = disk.file("dl/" + std::string(kPlacingPrefix) + uuid, "half a copy");
            const fs::path unzipping = disk.folder("dl/" + std::string(kUnzipPrefix) + uuid);
            writeWholeFile(unzipping / std::string(kFolderLockName), "");
            disk.file("dl/" + std::string(kUnzipPrefix) + uuid + "/contents/a.txt", "a");
            const fs::path halfMade =
                disk.file("dl/" + std::string(kUnzipPrefix) + "6" + uuid.substr(1) + "/a.txt", "a").parent_path();
            const fs::path download = disk.file("dl/report.pdf", "the user's");
            if (old) {
                const QDateTime twoDaysAgo = QDateTime::currentDateTimeUtc().addDays(-2);
                for (const fs::path& item : {copy, unzipping, halfMade}) setModificationTime(item, twoDaysAgo);
            }

            ASSERT_TRUE(exitedWell(runChild({"sweep", folder}, {{"FW_SHIM_FLOCK", answer}})));

            for (const fs::path& item : {copy, unzipping, halfMade}) EXPECT_EQ(fs::exists(item), !old) << item;
            EXPECT_EQ(readWholeFile(download), "the user's");
        }
    }
}

// A sweep (another instance starting, on a shared home) that reaches a new copy or
// unzip folder in the instant between its making and its lock: the work goes on
// under another name and ends well, and nothing of it is left.
TEST(OtherFileSystems, ASweepBetweenMakingAndHoldingTakesNothingFromTheWork) {
    struct Case {
        const char* label;
        std::string_view prefix;
    };
    for (const Case& c : {Case{"a copy to another volume", kPlacingPrefix}, Case{"an unzip", kUnzipPrefix}}) {
        SCOPED_TRACE(c.label);
        FileTree disk;
        QTemporaryDir memory(QStringLiteral("/dev/shm/fw-fs-XXXXXX"));
        ASSERT_TRUE(memory.isValid());
        if (!memoryIsAnotherFileSystemThan(disk.root())) GTEST_SKIP() << "no second file system";
        const bool copying = c.prefix == kPlacingPrefix;
        const fs::path folder = copying ? fs::path(memory.path().toStdString()) / "dl" : disk.folder("dl");
        fs::create_directories(folder);
        const std::string bytes = randomBytes(100'000, 3);
        const fs::path partial = disk.file("cache/t.part", bytes);
        const fs::path zip = copying ? fs::path() : disk.file("dl/photos.zip", rawZip({{"a.jpg", bytes}}));
        const fs::path go = disk.path("go");
        const Child child =
            startChild(copying ? std::vector<std::string>{"place", partial, "movie.mp4", folder, disk.path("mark")}
                               : std::vector<std::string>{"unzip", zip},
                       {{"FW_SHIM_FLOCK_WAIT_FOR", go.string()}});
        // The child waits before its first lock; its new item is there, not yet held.
        const auto madeYet = [&] {
            for (const std::string& name : namesIn(folder))
                if (name.starts_with(c.prefix)) return true;
            return false;
        };
        while (!madeYet()) ::usleep(5000);
        removeLeftoverTemporaries(folder);
        writeWholeFile(go, "");
        EXPECT_TRUE(exitedWell(child.wait()));

        removeLeftoverTemporaries(folder);
        const std::vector<std::string> expected =
            copying ? std::vector<std::string>{"movie.mp4"} : std::vector<std::string>{"photos"};
        EXPECT_EQ(namesIn(folder), expected);
        const fs::path result = copying ? folder / "movie.mp4" : folder / "photos" / "a.jpg";
        EXPECT_TRUE(readWholeFile(result) == bytes);
    }
}

// Two instances on a home whose file system answers no lock (a share without a lock
// daemon): the owner written in the lock file keeps a partial file to one writer while
// it lives, and frees it once it is proved gone, not before.
TEST(OtherFileSystems, WithoutLocksAPartialFileIsHeldByItsLivingOwnerOnly) {
    for (const char* answer : {"ENOLCK", "EBADF"}) {
        SCOPED_TRACE(answer);
        FileTree disk;
        const Answers noLocks{{"FW_SHIM_FLOCK", answer}};
        const fs::path partial = disk.path("cache/downloads/item.part");
        const fs::path lock = partialLockPath(partial);
        const fs::path go = disk.path("go");
        constexpr int kBusy = 3;

        const Child first = startChild({"hold", partial, go}, noLocks);
        std::error_code error;
        while (fs::file_size(lock, error) == 0 || error) ::usleep(5000);
        const int second = runChild({"hold", partial, go}, noLocks);
        EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == kBusy) << "held by a living owner";
        ::kill(first.pid, SIGKILL);
        first.wait();

        writeWholeFile(go, "");
        EXPECT_TRUE(exitedWell(runChild({"hold", partial, go}, noLocks))) << "its owner is gone";
        EXPECT_EQ(fs::file_size(lock), 0u) << "let go: it names nobody";

        // An owner on another machine cannot be asked: its partial file is left alone.
        std::optional<ProcessOwner> elsewhere = thisProcessOwner();
        ASSERT_TRUE(elsewhere);
        elsewhere->machine = "another-machine";
        elsewhere->boot = "another-boot";
        writeWholeFile(lock, ownerText(*elsewhere));
        const int third = runChild({"hold", partial, go}, noLocks);
        EXPECT_TRUE(WIFEXITED(third) && WEXITSTATUS(third) == kBusy);
    }
}

}  // namespace
}  // namespace fw::test
