/*
 * Forks real child processes, takes an owner record of each while it runs, and checks the verdict
 * on that record once the child has stayed up, turned zombie or gone. Records are judged as
 * structs, as text and through an open file, and the three ways have to agree. Dead needs proof
 * from this machine and pid namespace; a record that can't be placed or parsed gives unknown.
 */
#include "transfer/download/owner_liveness.h"

#include "support/file_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace fw::test {
namespace {

// A child that waits until it is killed.
pid_t startSleeper() {
    const pid_t child = ::fork();
    if (child == 0) {
        // pause() returns after a signal handler has run, so the loop keeps the child from leaving
        // this function and running the rest of the test a second time.
        for (;;) ::pause();
    }
    return child;
}

// Blocks until the child is collected, which frees its pid. An interrupted wait is repeated;
// another error, such as no such child, ends the loop.
void reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

TEST(OwnerLiveness, OnlyAProcessOfThisMachineThatIsProvedGoneIsDead) {
    const std::optional<ProcessOwner> self = thisProcessOwner();
    ASSERT_TRUE(self) << "this process can be named";
    const pid_t sleeper = startSleeper();
    ASSERT_GT(sleeper, 0);
    const std::optional<ProcessOwner> running = runningProcessOwner(sleeper);
    ASSERT_TRUE(running);
    // The record is taken before the kill, while the process can still be looked up.
    const pid_t zombie = startSleeper();
    const std::optional<ProcessOwner> zombieOwner = runningProcessOwner(zombie);
    ASSERT_TRUE(zombieOwner);
    ::kill(zombie, SIGKILL);
    // Killed, not yet waited for: it ends as a zombie (waitid with WNOWAIT leaves it so).
    siginfo_t info{};
    // Waits for the exit without collecting it, so the pid stays in the process table while the
    // cases are judged.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
    const pid_t ended = startSleeper();
    const std::optional<ProcessOwner> endedOwner = runningProcessOwner(ended);
    ASSERT_TRUE(endedOwner);
    ::kill(ended, SIGKILL);
    // Once this returns, the process has left the table, unlike the zombie above.
    reap(ended);

    // Changes a copy, so each case differs from a real record just in the fields its lambda
    // touches.
    const auto changed = [&](const ProcessOwner& owner, const std::function<void(ProcessOwner&)>& change) {
        ProcessOwner copy = owner;
        change(copy);
        return copy;
    };
    struct Case {
        const char* label;
        ProcessOwner owner;
        Liveness expected;
    };
    // A different boot proves death only if machine id and host name both match and the id isn't
    // empty. The namespace case starts from a process that did end, yet gives unknown, because its
    // pid can't be looked up from here.
    const std::vector<Case> cases = {
        {"this process", *self, Liveness::alive},
        {"another process that runs", *running, Liveness::alive},
        {"a process that ended", *endedOwner, Liveness::dead},
        {"a process killed and not yet waited for", *zombieOwner, Liveness::dead},
        {"its pid now names a process that started later", changed(*self, [](ProcessOwner& o) { o.started += 1; }),
         Liveness::dead},
        {"an earlier boot of this machine", changed(*self, [](ProcessOwner& o) { o.boot = "earlier"; }),
         Liveness::dead},
        {"another machine with the same host name",
         changed(*self, [](ProcessOwner& o) { o.boot = "its own", o.machine = "another"; }), Liveness::unknown},
        {"another machine made from the same image (its machine id), under its own host name",
         changed(*self, [](ProcessOwner& o) { o.boot = "its own", o.host += "-2"; }), Liveness::unknown},
        {"a boot of a machine that has no machine id",
         changed(*self, [](ProcessOwner& o) { o.boot = "its own", o.machine.clear(); }), Liveness::unknown},
        {"another pid namespace (a container)",
         changed(*endedOwner, [](ProcessOwner& o) { o.pidSpace = "pid:[1]"; }), Liveness::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(livenessOf(c.owner), c.expected) << c.label;
        // The text form has to carry every field the verdict depends on.
        EXPECT_EQ(livenessOf(ownerText(c.owner)), c.expected) << c.label << ", as text";
    }
    ::kill(sleeper, SIGKILL);
    // The sleeper has to outlive the loop, as one case expects it alive.
    reap(sleeper);
    reap(zombie);
}

TEST(OwnerLiveness, TextThatIsNotExactlyAnOwnerCannotBeJudged) {
    const std::optional<ProcessOwner> self = thisProcessOwner();
    ASSERT_TRUE(self);
    const std::string text = ownerText(*self);
    // Shows that the unchanged text parses, so the rejections below come from the edits.
    EXPECT_EQ(parseOwnerText(text), *self);
    // Replaces the value on one line and keeps its line break: with "pid" and "0", a line "pid 42"
    // becomes "pid 0". The key has to stand after the first line, because the search starts from
    // the preceding line break.
    const auto withLine = [&](const std::string& key, const std::string& value) {
        const size_t start = text.find("\n" + key + " ") + 1;
        const size_t end = text.find('\n', start);
        return text.substr(0, start) + key + " " + value + text.substr(end);
    };
    struct Case {
        const char* label;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"cut short", text.substr(0, text.size() - 3)},
        {"without its last line break", text.substr(0, text.size() - 1)},
        {"with more after it", text + "x\n"},
        {"pid 0, which kill(2) reads as our own group", withLine("pid", "0")},
        {"a negative pid, which kill(2) reads as a group", withLine("pid", "-1")},
        {"a pid beyond any", withLine("pid", "99999999999")},
        {"a pid with a sign", withLine("pid", "+1")},
        {"a start time that is not a number", withLine("started", "soon")},
        {"no boot", withLine("boot", "")},
        {"a NUL in a value", withLine("boot", std::string("a\0b", 3))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(parseOwnerText(c.text)) << c.label;
        // Unparsable text must not count as dead, since it proves nothing about a process.
        EXPECT_EQ(livenessOf(std::string_view(c.text)), Liveness::unknown) << c.label;
    }
}

TEST(OwnerLiveness, AnOwnerFileHoldsThisProcessAndNothingElseCounts) {
    FileTree tree;
    // Old content that would spoil the parse if any of it stayed behind the new text.
    const std::filesystem::path path = tree.file("owner", std::string(100, 'x'));
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A result that tests false means the write succeeded.
    EXPECT_FALSE(writeOwnerFile(fd));
    EXPECT_EQ(parseOwnerText(readWholeFile(path)), thisProcessOwner()) << "the old bytes are gone";
    // Uses the descriptor that has just written, so the reading can't depend on a freshly opened
    // file offset.
    EXPECT_EQ(ownerFileLiveness(fd), Liveness::alive);
    ::close(fd);

    // Starts with a valid record, so a reader that looked just at the beginning would wrongly
    // answer alive.
    writeWholeFile(path, ownerText(*thisProcessOwner()) + std::string(64 * 1024, '\n'));
    const int large = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(ownerFileLiveness(large), Liveness::unknown) << "a large file is no owner";
    ::close(large);
}

}  // namespace
}  // namespace fw::test
