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
#include "support/wait_without_events.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace fw::test {
namespace {

namespace fs = std::filesystem;
using Answers = std::map<std::string, std::string>;

// How long a child may take to reach a step, even a sanitized one on a loaded machine.
constexpr std::chrono::milliseconds kChildLimit = std::chrono::minutes(1);

// A child process; one the test leaves unwaited (a failed assertion, say) is killed and
// reaped, so that it never outlives the test holding its output open.
class Child {
public:
    Child() = default;
    Child(Child&& other) noexcept : pid(std::exchange(other.pid, -1)), status_(other.status_) {}
    Child& operator=(Child&&) = delete;
    ~Child() {
        if (pid > 0 && !status_) {
            ::kill(pid, SIGKILL);
            wait();
        }
    }

    // The status as waitpid reports it.
    int wait() const {
        if (status_) return *status_;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
        return status;
    }

    pid_t pid = -1;

private:
    mutable std::optional<int> status_;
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

struct Step {
    std::string call;
    std::string path;
};

// The steps a child logged, in order.
std::vector<Step> stepsIn(const fs::path& log) {
    std::vector<Step> steps;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        steps.push_back({line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)});
    }
    return steps;
}

bool isSync(const Step& step) { return step.call == "fsync" || step.call == "fdatasync" || step.call == "syncfs"; }

// The mount point of a real exFAT file system (exfat-fuse), where tests/support/with-exfat.sh
// made one; none elsewhere.
std::optional<fs::path> exfatMount() {
    const char* dir = std::getenv("FERRYWELL_EXFAT_DIR");
    if (!dir || !*dir) return std::nullopt;
    return fs::path(dir);
}

struct FileSystem {
    const char* label;
    Answers answers;
    bool exfat = false;  // the real one, with no answers changed
};

// A tree for one test on that file system: on the exFAT mount, or on the machine's disk.
FileTree treeOn(const FileSystem& system) { return system.exfat ? FileTree(*exfatMount()) : FileTree(); }

// What the next start finds there: on exFAT the drive mounted anew (after a power cut, or
// plugged in again), with every cache of its files gone.
void beforeTheNextStart(const FileSystem& system) {
    if (!system.exfat) return;
    ASSERT_EQ(std::system(std::getenv("FERRYWELL_EXFAT_REMOUNT")), 0) << "the exFAT drive mounted again";
}

// With an exFAT mount, exFAT itself alone (its own test entry); otherwise the answers of
// other file systems, given by the shim, on the machine's disk.
const std::vector<FileSystem>& fileSystems() {
    if (exfatMount()) {
        static const std::vector<FileSystem> exfat = {{"exFAT itself", {}, true}};
        return exfat;
    }
    static const std::vector<FileSystem> all = {
        {"FUSE without hard links or rename flags", {{"FW_SHIM_LINK", "ENOSYS"}, {"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"exFAT through FUSE", {{"FW_SHIM_LINK", "EPERM"}, {"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"hard links refused otherwise", {{"FW_SHIM_LINK", "EOPNOTSUPP"}, {"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"hard links but no rename flags", {{"FW_SHIM_RENAME_FLAGS", "EINVAL"}}},
        {"FUSE without hard links, rename flags or locks",
         {{"FW_SHIM_LINK", "ENOSYS"}, {"FW_SHIM_RENAME_FLAGS", "EINVAL"}, {"FW_SHIM_FLOCK", "ENOLCK"}}},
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
            if (acrossVolumes && !system.exfat && !memoryIsAnotherFileSystemThan(probe.root()))
                GTEST_SKIP() << "no second file system";
            size_t steps = 0;
            int betweenNameAndMark = 0;
            for (size_t kill = 0; kill == 0 || kill <= steps; ++kill) {
                SCOPED_TRACE("killed before step " + std::to_string(kill));
                // The download folder on the file system in question; on one volume the
                // partial file too (a temporary-files folder on a big external drive),
                // across volumes on the machine's disk (or, for the shim's answers, the
                // folder in memory).
                FileTree disk = treeOn(system);
                FileTree local;
                QTemporaryDir memory(QStringLiteral("/dev/shm/fw-fs-XXXXXX"));
                ASSERT_TRUE(memory.isValid());
                const fs::path memoryRoot = memory.path().toStdString();
                const fs::path partial =
                    (acrossVolumes && system.exfat ? local : disk).file("cache/t.part", bytes);
                const fs::path folder = (acrossVolumes && !system.exfat ? memoryRoot : disk.root()) / "dl";
                fs::create_directories(folder);
                const fs::path mark = (acrossVolumes ? local.root() : memoryRoot) / "mark";
                const fs::path log = local.path("steps.log");
                Answers answers = system.answers;
                answers["FW_SHIM_WATCH"] = folder.string();
                const std::vector<std::string> place = {"place", partial, "movie.mp4", folder, mark};

                if (kill == 0) {
                    answers["FW_SHIM_LOG"] = log.string();
                    ASSERT_TRUE(exitedWell(runChild(place, answers)));
                    steps = linesIn(log);
                    ASSERT_GT(steps, 0u);
                    if (acrossVolumes) {
                        // The kernel refuses the move between volumes before the file
                        // system is asked: nothing is claimed for it, the copy comes first.
                        for (const Step& step : stepsIn(log)) {
                            if (fs::path(step.path).filename().string().starts_with(kPlacingPrefix)) break;
                            EXPECT_EQ(step.call, "renameat2") << step.path;
                        }
                    }
                } else {
                    answers["FW_SHIM_KILL_AT"] = std::to_string(kill);
                    const int status = runChild(place, answers);
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                    answers.erase("FW_SHIM_KILL_AT");
                    beforeTheNextStart(system);
                    const bool named = fs::exists(folder / "movie.mp4") && readWholeFile(folder / "movie.mp4") == bytes;
                    // The next start, after the download folder was changed: it sweeps the
                    // new one and the one placed into, spelled as the setting held it.
                    const fs::path changed = disk.folder("new-dl");
                    ASSERT_TRUE(exitedWell(runChild({"sweep", changed, folder.string() + "/"}, answers)));
                    EXPECT_TRUE(fs::is_empty(changed));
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
            // Between the name and the mark lies only the tidying of the claim (its
            // record, and where the name was claimed by a hard link, the temporary's
            // second name of the same file) and the sync of the folder's new name.
            EXPECT_LE(betweenNameAndMark, 3);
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
                FileTree disk = treeOn(system);
                FileTree local;
                const fs::path zip = disk.file("dl/photos.zip", zipBytes);
                const fs::path folder = zip.parent_path();
                Answers answers = system.answers;
                answers["FW_SHIM_WATCH"] = folder.string();
                if (kill == 0) {
                    answers["FW_SHIM_LOG"] = local.path("steps.log").string();
                    ASSERT_TRUE(exitedWell(runChild({"unzip", zip}, answers)));
                    steps = linesIn(local.path("steps.log"));
                } else {
                    answers["FW_SHIM_KILL_AT"] = std::to_string(kill);
                    const int status = runChild({"unzip", zip}, answers);
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                    answers.erase("FW_SHIM_KILL_AT");
                    beforeTheNextStart(system);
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

// --- what exFAT itself answers -------------------------------------------------------

// exFAT refuses some characters in names that Linux takes (the service's names come from
// any system): a download named with them is placed under its name with each made "_",
// on the drive and from another volume, instead of failing.
TEST(OtherFileSystems, ANameExFATRefusesIsPlacedWithItsRefusedCharactersReplaced) {
    if (!exfatMount()) GTEST_SKIP() << "no exFAT drive mounted (tests/support/with-exfat.sh)";
    const std::vector<std::pair<std::string, std::string>> names = {
        {"what?.pdf", "what_.pdf"},
        {"say \"hi\".txt", "say _hi_.txt"},
        {"a<b>c|d*e\\f.txt", "a_b_c_d_e_f.txt"},
    };
    for (const bool acrossVolumes : {false, true}) {
        for (const auto& [name, placedAs] : names) {
            SCOPED_TRACE(name + (acrossVolumes ? ", across volumes" : ", on one volume"));
            FileTree drive(*exfatMount());
            FileTree local;
            const fs::path partial = (acrossVolumes ? local : drive).file("cache/t.part", "the bytes");
            const fs::path folder = drive.folder("dl");
            ASSERT_TRUE(exitedWell(runChild({"place", partial, name, folder, local.path("mark")}, {})));
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{placedAs});
            EXPECT_EQ(readWholeFile(folder / placedAs), "the bytes");
            EXPECT_FALSE(fs::exists(partial));
        }
    }
}

// exFAT gives every file every mode bit: a partial file kept there and copied to the
// machine's disk gets the modes a partial file is made with, not executable ones.
TEST(OtherFileSystems, ACopyFromExFATTakesNoModeBitsExFATMadeUp) {
    if (!exfatMount()) GTEST_SKIP() << "no exFAT drive mounted (tests/support/with-exfat.sh)";
    FileTree drive(*exfatMount());
    FileTree local;
    const fs::path partial = drive.file("cache/t.part", "#!/bin/sh\necho hi\n");
    ASSERT_EQ(fs::status(partial).permissions() & fs::perms::all, fs::perms::all) << "exFAT as it is";
    const fs::path madeHere = local.file("made-here", "");  // with 0666 and the umask, as a partial is
    ASSERT_TRUE(exitedWell(runChild({"place", partial, "run.sh", local.folder("dl"), local.path("mark")}, {})));
    EXPECT_EQ(fs::status(local.path("dl/run.sh")).permissions(), fs::status(madeHere).permissions());
}

// exFAT tells names apart without regard to case and refuses some characters: entries of
// an archive that differ only in case are all unzipped, none over another, and one whose
// name exFAT refuses is unzipped under that name with each refused character "_".
TEST(OtherFileSystems, EveryEntryIsUnzippedOnExFATWhateverItsCaseOrCharacters) {
    if (!exfatMount()) GTEST_SKIP() << "no exFAT drive mounted (tests/support/with-exfat.sh)";
    FileTree drive(*exfatMount());
    // An entry the archive repeats replaces the one of its own spelling, wherever that went.
    const fs::path zip = drive.file("dl/photos.zip", rawZip({{"notes.txt", "lower"},
                                                             {"NOTES.txt", "upper"},
                                                             {"what?.txt", "refused"},
                                                             {"NOTES.txt", "upper again"},
                                                             {"notes.txt", "lower again"}}));
    ASSERT_TRUE(exitedWell(runChild({"unzip", zip}, {})));
    std::vector<std::string> contents;
    for (const std::string& name : namesIn(zip.parent_path() / "photos"))
        contents.push_back(name + "=" + readWholeFile(zip.parent_path() / "photos" / name));
    EXPECT_EQ(contents, (std::vector<std::string>{"NOTES (2).txt=upper again", "notes.txt=lower again",
                                                  "what_.txt=refused"}));
}

// A claim's record is on the disk, its name in the folder included, before the
// placeholder is made: a power cut never leaves a placeholder that no record names.
TEST(OtherFileSystems, AClaimsRecordAndItsNameAreOnTheDiskBeforeThePlaceholder) {
    const FileSystem& system = fileSystems().front();  // neither hard links nor rename flags
    FileTree disk = treeOn(system);
    const fs::path partial = disk.file("cache/t.part", "the bytes");
    const fs::path folder = disk.folder("dl");
    const fs::path log = disk.path("steps.log");
    Answers answers = system.answers;
    answers["FW_SHIM_WATCH"] = folder.string();
    answers["FW_SHIM_LOG"] = log.string();
    ASSERT_TRUE(exitedWell(runChild({"place", partial, "movie.mp4", folder, disk.path("mark")}, answers)));

    const std::vector<Step> steps = stepsIn(log);
    // The first step that matches.
    const auto indexOf = [&steps](const auto& matches) {
        const auto found = std::find_if(steps.begin(), steps.end(), matches);
        return found == steps.end() ? -1 : static_cast<int>(found - steps.begin());
    };
    const int record = indexOf([&](const Step& step) {
        return step.call == "openat" && fs::path(step.path).filename().string().starts_with(kClaimPrefix);
    });
    ASSERT_GE(record, 0);
    const std::string recordPath = steps[static_cast<size_t>(record)].path;
    const int recordSynced = indexOf([&](const Step& step) { return isSync(step) && step.path == recordPath; });
    const int nameSynced = indexOf([&](const Step& step) { return isSync(step) && step.path == folder.string(); });
    const int placeholder = indexOf(
        [&](const Step& step) { return step.call == "openat" && step.path == (folder / "movie.mp4").string(); });
    EXPECT_LT(record, recordSynced);
    EXPECT_LT(recordSynced, placeholder) << "the record's bytes";
    EXPECT_GE(nameSynced, 0);
    EXPECT_LT(nameSynced, placeholder) << "the record's name";
}

// A power cut right after the archive's removal must find what replaces it on the disk:
// every file and folder unzipped, and then the name of the result in the download
// folder, are synced before the archive goes.
TEST(OtherFileSystems, AnArchiveGoesOnlyOnceItsContentsAndTheirNameAreOnTheDisk) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> archives = {
        {{"photos/a.jpg", "A"}, {"photos/sub/b.jpg", "B"}},  // a lone folder, lifted into place
        {{"a.jpg", "A"}, {"sub/b.jpg", "B"}, {"c.jpg", "C"}},
    };
    for (const auto& entries : archives) {
        for (const FileSystem& system : fileSystems()) {
            SCOPED_TRACE(std::string(system.label) + ", " + entries.front().first);
            FileTree disk = treeOn(system);
            const fs::path zip = disk.file("dl/photos.zip", rawZip(entries));
            const fs::path folder = zip.parent_path();
            Answers answers = system.answers;
            answers["FW_SHIM_WATCH"] = folder.string();
            answers["FW_SHIM_LOG"] = disk.path("steps.log").string();
            ASSERT_TRUE(exitedWell(runChild({"unzip", zip}, answers)));
            ASSERT_FALSE(fs::exists(zip));

            const std::vector<Step> steps = stepsIn(disk.path("steps.log"));
            // Whether a step in [from, to) matches.
            const auto anyIn = [&steps](size_t from, size_t to, const auto& matches) {
                return std::any_of(steps.begin() + static_cast<long>(from), steps.begin() + static_cast<long>(to), matches);
            };
            size_t archiveGoes = 0;
            while (archiveGoes < steps.size() && steps[archiveGoes].path != zip.string()) ++archiveGoes;
            ASSERT_LT(archiveGoes, steps.size());
            const std::string result = (folder / "photos").string();
            size_t named = 0;  // the last step that gave the result its name
            size_t lastMade = 0;
            for (size_t i = 0; i < archiveGoes; ++i) {
                if (steps[i].path == result && !isSync(steps[i])) named = i;
                if (steps[i].call.starts_with("open") || steps[i].call.starts_with("mkdir")) lastMade = i;
            }
            // Before the name is given: everything the result holds (found by its path inside
            // it), each synced, or the whole file system once the last of it was made.
            const bool wholeVolume =
                anyIn(lastMade, named, [](const Step& step) { return step.call == "syncfs"; });
            for (const auto& item : fs::recursive_directory_iterator(result)) {
                const std::string inside = "/" + fs::relative(item.path(), result).string();
                const bool synced =
                    anyIn(0, named, [&](const Step& step) { return isSync(step) && step.path.ends_with(inside); });
                EXPECT_TRUE(synced || wholeVolume) << inside;
            }
            EXPECT_TRUE(anyIn(named, archiveGoes, [&](const Step& step) {
                return isSync(step) && step.path == folder.string();
            })) << "the download folder, after the result's name and before the archive goes";
        }
    }
}

// --- a removal beside another process ---------------------------------------------

// The start removes a leftover unzip folder while another process (anyone who may write
// to the download folder: a shared folder, a sync client) moves a folder of it into the
// user's documents once the removal has begun. What lay around the folder's new place
// stays; so does everything else of the user's.
TEST(OtherFileSystems, ARemovalNeverReachesBeyondAFolderMovedOutOfIt) {
    if (exfatMount()) GTEST_SKIP() << "exFAT holds no symbolic links to put in a moved folder's place";
    const std::string leftover = std::string(kUnzipPrefix) + "5c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
    const std::vector<std::pair<std::string, std::string>> usersFiles = {
        {"Documents/thesis.tex", "the thesis"},
        {"Documents/Projects/plan.txt", "the plan"},
        {"Documents/Projects/src/main.c", "int main() {}"},
        {"dl/report.pdf", "the report"},
    };
    // The leftover's folder a/b holds its files; the first removal inside b is the moment.
    const auto layOut = [&](FileTree& disk) {
        disk.file("dl/" + leftover + "/" + std::string(kFolderLockName), "");
        for (int i = 0; i < 20; ++i) disk.file("dl/" + leftover + "/contents/a/b/f" + std::to_string(i), "ours");
        for (const auto& [path, bytes] : usersFiles) disk.file(path, bytes);
    };
    // The step of the first removal inside b, and b's path then, relative to the root.
    size_t moment = 0;
    std::string walked;
    {
        FileTree disk;
        layOut(disk);
        ASSERT_TRUE(exitedWell(runChild({"sweep", disk.path("dl")},
                                        {{"FW_SHIM_WATCH", disk.path("dl")}, {"FW_SHIM_LOG", disk.path("steps.log")}})));
        const std::vector<Step> steps = stepsIn(disk.path("steps.log"));
        const auto first = std::find_if(steps.begin(), steps.end(), [](const Step& step) {
            return step.call.starts_with("unlink") && fs::path(step.path).parent_path().filename() == "b";
        });
        ASSERT_NE(first, steps.end());
        moment = static_cast<size_t>(first - steps.begin()) + 1;
        walked = fs::relative(fs::path(first->path).parent_path(), disk.root()).string();
        // The leftover is removed under a name of its own, made afresh by each sweep.
        if (const size_t tomb = walked.find(kTombPrefix); tomb != std::string::npos)
            walked.replace(tomb + kTombPrefix.size(), 36, "*");
        EXPECT_FALSE(fs::exists(disk.path("dl/" + leftover))) << "left alone, the leftover goes";
    }

    struct Case {
        const char* label;
        bool above;  // a (b's parent) moves, else b itself
        bool link;   // a link to the documents takes its place
    };
    for (const Case& c : {Case{"the folder being walked moves out", false, false},
                          Case{"a folder above it moves out", true, false},
                          Case{"the folder being walked moves out, a link to the documents in its place", false, true},
                          Case{"a folder above it moves out, a link to the documents in its place", true, true}}) {
        SCOPED_TRACE(c.label);
        FileTree disk;
        layOut(disk);
        const fs::path moved = c.above ? disk.path(walked).parent_path() : disk.path(walked);
        const fs::path movedTo = disk.path("Documents/Projects") / moved.filename();
        std::string shuffle = "mv\t" + moved.string() + "\t" + movedTo.string();
        if (c.link) shuffle += "\nln\t" + disk.path("Documents").string() + "\t" + moved.string();
        const Answers answers = {{"FW_SHIM_WATCH", disk.path("dl")},
                                 {"FW_SHIM_SHUFFLE_AT", std::to_string(moment)},
                                 {"FW_SHIM_SHUFFLE", shuffle}};
        ASSERT_TRUE(exitedWell(runChild({"sweep", disk.path("dl")}, answers)));
        EXPECT_TRUE(fs::is_directory(movedTo)) << "moved in the middle of the removal";
        for (const auto& [path, bytes] : usersFiles)
            EXPECT_TRUE(fs::exists(disk.path(path)) && readWholeFile(disk.path(path)) == bytes) << path;
    }
}

// The history keeps a damaged file under a second name: a hard link, or where the file
// system makes none, whatever it answers, a copy.
TEST(OtherFileSystems, APrivateCopyIsKeptWhereverNoHardLinkCanBeMade) {
    for (const FileSystem& system : fileSystems()) {
        SCOPED_TRACE(system.label);
        FileTree disk = treeOn(system);
        const fs::path history = disk.file("history.json", "{damaged");
        const fs::path aside = disk.path("history-damaged.json");
        ASSERT_TRUE(exitedWell(runChild({"keep-copy", history, aside}, system.answers)));
        EXPECT_EQ(readWholeFile(aside), "{damaged");
        EXPECT_EQ(readWholeFile(history), "{damaged");
        if (!system.exfat) {  // where every file has every mode bit, there are none to keep
            EXPECT_EQ(fs::status(aside).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        }
        EXPECT_FALSE(exitedWell(runChild({"keep-copy", history, aside}, system.answers))) << "never over a name";
    }
}

// --- the sweep beside another process's work -------------------------------------

// A process of a machine that shares the folder: this one cannot ask whether it lives.
ProcessOwner ownerOnAnotherMachine() {
    ProcessOwner owner = *thisProcessOwner();
    owner.machine = "another machine";
    owner.boot = "its own boot";
    return owner;
}

// The one hidden name of ours in folder that is not among before.
std::string newHiddenName(const fs::path& folder, const std::vector<std::string>& before) {
    std::vector<std::string> added;
    for (const std::string& name : namesIn(folder))
        if (name.starts_with(".fw-") && std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    EXPECT_EQ(added.size(), 1u);
    return added.empty() ? std::string() : added.front();
}

// Where the file system cannot say whether anybody holds a lock (no lock daemon: ENOLCK;
// a lock refused on this descriptor: EBADF), the owner written with each item decides,
// whatever the clock says of the item's age: what a process still running holds stays,
// also after the clock stepped two days ahead; what a killed process left goes at once,
// the empty placeholder of its claim with it; an owner that cannot be asked (another
// machine, or none written) leaves its item alone.
TEST(OtherFileSystems, ASweepThatCannotReadTheLocksAsksWhetherTheOwnerLives) {
    const std::string uuid = "5c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
    for (const char* answer : {"ENOLCK", "EBADF"}) {
        for (const bool clockStepped : {false, true}) {
            SCOPED_TRACE(std::string(answer) + (clockStepped ? ", the clock two days ahead" : ""));
            FileTree disk = treeOn(fileSystems().front());
            const fs::path folder = disk.folder("dl");
            const Answers answers = {{"FW_SHIM_FLOCK", answer}};
            const std::string download = "the user's";
            writeWholeFile(folder / "report.pdf", download);
            struct Item {
                const char* label;
                fs::path path;
                bool kept;
            };
            std::vector<Item> items;
            const auto made = [&](const char* label, const std::string& name, bool kept) {
                items.push_back({label, folder / name, kept});
            };
            const auto abandoned = [&](const std::vector<std::string>& arguments) {
                const std::vector<std::string> before = namesIn(folder);
                const int status = runChild(arguments, answers);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << arguments.front();
                return newHiddenName(folder, before);
            };

            // This process runs: what it holds is in use.
            std::error_code error;
            HeldTemporary copying = HeldTemporary::createFolder(folder, kPlacingPrefix, error);
            writeWholeFile(copying.path() / std::string(kPlacingCopyName), "half a copy");
            made("a copy being written", copying.path().filename(), true);
            HeldTemporary unzipping = HeldTemporary::createFolder(folder, kUnzipPrefix, error);
            const std::string unzipName = unzipping.path().filename();
            disk.file("dl/" + unzipName + "/" + std::string(kUnzipContentsName) + "/a.txt", "a");
            made("an unzip in progress", unzipping.path().filename(), true);
            const std::vector<std::string> beforeClaim = namesIn(folder);
            ClaimRecord claim(folder / "notes.txt", error);
            ASSERT_FALSE(error);
            made("a claim in progress", newHiddenName(folder, beforeClaim), true);
            writeWholeFile(folder / "notes.txt", "");
            struct stat placeholder {};
            ASSERT_EQ(::stat((folder / "notes.txt").c_str(), &placeholder), 0);
            ASSERT_FALSE(claim.notePlaceholder(placeholder));
            made("the placeholder of a claim in progress", "notes.txt", true);

            // Left by processes killed at work.
            const std::string deadCopy = abandoned({"abandon-folder", folder, std::string(kPlacingPrefix)});
            writeWholeFile(folder / deadCopy / std::string(kPlacingCopyName), "half a copy");
            made("a copy a kill left", deadCopy, false);
            const std::string deadUnzip = abandoned({"abandon-folder", folder, std::string(kUnzipPrefix)});
            disk.file("dl/" + deadUnzip + "/" + std::string(kUnzipContentsName) + "/a.txt", "a");
            made("an unzip a kill left", deadUnzip, false);
            made("a claim a kill left", abandoned({"abandon-claim", folder / "movie.mp4"}), false);
            made("its empty placeholder under the user's name", "movie.mp4", false);

            // Owners that cannot be asked.
            const std::string elsewhere = abandoned({"abandon-folder", folder, std::string(kUnzipPrefix)});
            writeWholeFile(folder / elsewhere / std::string(kFolderLockName), ownerText(ownerOnAnotherMachine()));
            made("an unzip of a process on another machine", elsewhere, true);
            const std::string unnamed = abandoned({"abandon-folder", folder, std::string(kUnzipPrefix)});
            writeWholeFile(folder / unnamed / std::string(kFolderLockName), "");
            made("an unzip whose owner was never written", unnamed, true);
            writeWholeFile(folder / (std::string(kPlacingPrefix) + uuid), "a copy of an earlier version");
            made("a copy file of an earlier version, without an owner", std::string(kPlacingPrefix) + uuid, true);

            if (clockStepped) {
                // On exFAT through FUSE, which numbers its files afresh, a placeholder is
                // named by its time: that one is left as it was made.
                const QDateTime twoDaysAgo = QDateTime::currentDateTimeUtc().addDays(-2);
                for (const Item& item : items)
                    if (!(exfatMount() && item.path == folder / "movie.mp4")) setModificationTime(item.path, twoDaysAgo);
            }

            ASSERT_TRUE(exitedWell(runChild({"sweep", folder}, answers)));

            for (const Item& item : items) EXPECT_EQ(fs::exists(item.path), item.kept) << item.label;
            EXPECT_EQ(readWholeFile(folder / "report.pdf"), download);
            for (const std::string& name : namesIn(folder)) EXPECT_FALSE(name.starts_with(kTombPrefix)) << name;
        }
    }
}

// A sweep that takes the lock of a new folder in the instant between its making and its
// maker's lock: the maker, waiting for the lock meanwhile, is told it holds a folder only
// when that folder is not being removed, and still holds it when the sweep is done.
TEST(OtherFileSystems, AFolderItsMakerWasToldItHoldsIsNeverSweptUnderIt) {
    FileTree disk = treeOn(fileSystems().front());
    const fs::path folder = disk.folder("dl");
    const fs::path makerGoes = disk.path("maker-goes"), sweepGoes = disk.path("sweep-goes"),
                   checkGoes = disk.path("check-goes"), told = disk.path("told"), sweepSteps = disk.path("sweep.log");
    // The maker stops before its first lock: its folder and lock file are there, its owner
    // written, not held.
    const fs::path makerWaits = disk.path("maker-waits");
    const Child maker = startChild({"hold-folder", folder, told, checkGoes},
                                   {{"FW_SHIM_FLOCK_WAIT_FOR", makerGoes.string()},
                                    {"FW_SHIM_FLOCK_WAITING", makerWaits.string()}});
    ASSERT_TRUE(waitWithoutEvents([&] { return fs::exists(makerWaits); }, kChildLimit))
        << "the maker never reached its lock";
    // A maker this machine cannot ask about (on another machine sharing the folder): its
    // lock alone says whether it holds the folder.
    for (const std::string& name : namesIn(folder))
        writeWholeFile(folder / name / std::string(kFolderLockName), ownerText(ownerOnAnotherMachine()));
    // The sweep takes that lock and stops before its first change.
    const Child sweep = startChild({"sweep", folder}, {{"FW_SHIM_WATCH", folder.string()},
                                                       {"FW_SHIM_LOG", sweepSteps.string()},
                                                       {"FW_SHIM_PAUSE_AT", "1"},
                                                       {"FW_SHIM_PAUSE_UNTIL", sweepGoes.string()}});
    ASSERT_TRUE(waitWithoutEvents([&] { return linesIn(sweepSteps) > 0; }, kChildLimit))
        << "the sweep left the maker's folder alone";
    // The maker asks for its lock: it waits for the sweep, or is told it holds the folder.
    writeWholeFile(makerGoes, "");
    const auto inFlock = [&] {
        std::ifstream in("/proc/" + std::to_string(maker.pid) + "/syscall");
        long call = -1;
        return in >> call && call == SYS_flock;
    };
    ASSERT_TRUE(waitWithoutEvents([&] { return fs::exists(told) || inFlock(); }, kChildLimit));
    writeWholeFile(sweepGoes, "");
    EXPECT_TRUE(exitedWell(sweep.wait()));

    writeWholeFile(checkGoes, "");
    const int status = maker.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the maker's folder went under it: " << status;
    removeLeftoverTemporaries(folder);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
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
        // The download folder on exFAT, the partial file on the machine's disk; for the
        // shim's answers, a copy goes to a folder in memory.
        const FileSystem& system = fileSystems().front();
        FileTree disk;
        FileTree downloads = treeOn(system);
        QTemporaryDir memory(QStringLiteral("/dev/shm/fw-fs-XXXXXX"));
        ASSERT_TRUE(memory.isValid());
        if (!system.exfat && !memoryIsAnotherFileSystemThan(disk.root())) GTEST_SKIP() << "no second file system";
        const bool copying = c.prefix == kPlacingPrefix;
        const fs::path folder = copying && !system.exfat ? fs::path(memory.path().toStdString()) / "dl"
                                                         : downloads.folder("dl");
        fs::create_directories(folder);
        const std::string bytes = randomBytes(100'000, 3);
        const fs::path partial = disk.file("cache/t.part", bytes);
        const fs::path zip = copying ? fs::path() : folder / "photos.zip";
        if (!copying) writeWholeFile(zip, rawZip({{"a.jpg", bytes}}));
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
        ASSERT_TRUE(waitWithoutEvents(madeYet, kChildLimit));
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
// it lives, and frees it once it is proved gone, not before. On exFAT, whose own locks
// answer (FUSE keeps them in the kernel), the lock alone does.
TEST(OtherFileSystems, WithoutLocksAPartialFileIsHeldByItsLivingOwnerOnly) {
    const FileSystem& system = fileSystems().front();
    std::vector<const char*> answers = {"ENOLCK", "EBADF"};
    if (system.exfat) answers.push_back("");
    for (const char* answer : answers) {
        const bool ownLocks = !*answer;
        SCOPED_TRACE(ownLocks ? "its own locks" : answer);
        FileTree disk = treeOn(system);
        FileTree local;
        const Answers noLocks = ownLocks ? Answers{} : Answers{{"FW_SHIM_FLOCK", answer}};
        const fs::path partial = disk.path("cache/downloads/item.part");
        const fs::path lock = partialLockPath(partial);
        const fs::path go = local.path("go");
        constexpr int kBusy = 3;
        const auto busy = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kBusy; };

        const fs::path told = local.path("told");
        const Child first = startChild({"hold", partial, go, told}, noLocks);
        // Told by the holder itself: a taker asking meanwhile could hold it at the instant
        // the first one asks, and send that one away.
        ASSERT_TRUE(waitWithoutEvents([&] { return fs::exists(told); }, kChildLimit));
        EXPECT_TRUE(busy(runChild({"hold", partial, go}, noLocks))) << "held by a living owner";
        ::kill(first.pid, SIGKILL);
        first.wait();

        writeWholeFile(go, "");
        EXPECT_TRUE(exitedWell(runChild({"hold", partial, go}, noLocks))) << "its owner is gone";
        EXPECT_EQ(fs::file_size(lock), 0u) << "let go: it names nobody";
        if (ownLocks) continue;

        // An owner on another machine cannot be asked: its partial file is left alone.
        std::optional<ProcessOwner> elsewhere = thisProcessOwner();
        ASSERT_TRUE(elsewhere);
        elsewhere->machine = "another-machine";
        elsewhere->boot = "another-boot";
        writeWholeFile(lock, ownerText(*elsewhere));
        EXPECT_TRUE(busy(runChild({"hold", partial, go}, noLocks)));
    }
}

}  // namespace
}  // namespace fw::test
