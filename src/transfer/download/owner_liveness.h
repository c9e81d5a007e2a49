#pragma once
// Who made an item, written with it, so that another process can tell whether its maker
// still lives where a lock cannot say (a network share without a lock daemon answers
// flock(2) with ENOLCK). A file's age against the clock tells nothing: clocks step by
// days, and a maker may work for longer than any limit.
//
// A process is named by the machine and the boot it runs in and by its pid together with
// the moment it started (a pid is used again once its process has ended). Only a maker
// on this machine can be judged: one of this boot whose pid is gone, names a process that
// started at another moment or has ended unreaped is dead, and so is every maker of an
// earlier boot of this machine (the same machine id and host name). A maker on another
// machine, in another pid namespace (a container, a sandbox), or a record that cannot be
// read, is not known to be dead: whoever asks must leave its item alone.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace fw {

struct ProcessOwner {
    std::string host;      // the host name, for people reading the record
    std::string machine;   // /etc/machine-id; empty when the machine has none
    std::string boot;      // /proc/sys/kernel/random/boot_id, unique to one boot of one machine
    std::string pidSpace;  // the pid namespace the pid means something in
    int64_t pid = 0;
    uint64_t started = 0;  // clock ticks after the boot (/proc/PID/stat)

    bool operator==(const ProcessOwner&) const = default;
};

// This process, read once; none when /proc cannot tell (then nothing can be judged).
const std::optional<ProcessOwner>& thisProcessOwner();
// A process of this machine and boot as it runs now; none when it does not run or
// cannot be read.
std::optional<ProcessOwner> runningProcessOwner(pid_t pid);

// The owner as a few lines of text ("host ...\n" ...), and back: none for text that is
// not exactly such a record (a pid of 0 or less, a number out of range, a missing line).
std::string ownerText(const ProcessOwner& owner);
std::optional<ProcessOwner> parseOwnerText(std::string_view text);

enum class Liveness { alive, dead, unknown };
Liveness livenessOf(const ProcessOwner& owner);
// Of an owner's text; unknown when it is not one.
Liveness livenessOf(std::string_view text);

// A file that holds only this process's owner: the text written from the start of the
// file open at fd, which it replaces, and flushed to the disk. Fails where this process
// cannot be named.
std::error_code writeOwnerFile(int fd);
// The liveness of the owner in the file open at fd (at most a few KiB are read).
Liveness ownerFileLiveness(int fd);

}  // namespace fw
