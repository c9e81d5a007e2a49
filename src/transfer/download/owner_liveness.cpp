#include "transfer/download/owner_liveness.h"

#include "transfer/download/record_text.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>

namespace fw {

namespace {

// More than any owner's text: host names are at most 64 bytes.
constexpr size_t kMaxOwnerText = 4096;

// A small file of the system's, whole; empty when it cannot be read.
std::string readSmallFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::optional<std::string> text = readRecordFile(fd, kMaxOwnerText);
    ::close(fd);
    return text.value_or(std::string());
}

// One line of a file such as /etc/machine-id, without its line break and the white
// space around it.
std::string firstLine(const char* path) {
    std::string text = readSmallFile(path);
    text = text.substr(0, text.find('\n'));
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// The host name with nothing in it that would break a line of the record.
std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    std::string host = name;
    for (char& c : host)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return host;
}

std::string pidNamespace() {
    char target[128] = {};
    const ssize_t got = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
}

struct ProcessState {
    bool readable = false;
    bool ended = false;    // a zombie: it has ended, only its parent has not looked yet
    uint64_t started = 0;  // clock ticks after the boot
};

// Fields 3 (the state) and 22 (the start time) of /proc/PID/stat, counted after the
// command name in parentheses, which may hold spaces and parentheses itself.
ProcessState stateOf(pid_t pid) {
    const std::string text = readSmallFile(("/proc/" + std::to_string(pid) + "/stat").c_str());
    size_t at = text.rfind(')');
    if (at == std::string::npos) return {};
    ProcessState state;
    for (int field = 3; field <= 22; ++field) {
        at = text.find_first_not_of(' ', at + 1);
        if (at == std::string::npos) return {};
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view value = std::string_view(text).substr(at, end - at);
        if (field == 3) state.ended = value == "Z" || value == "X";
        if (field == 22) {
            const std::optional<uint64_t> started = decimalNumber<uint64_t>(value);
            if (!started) return {};
            state.started = *started;
            state.readable = true;
        }
        at = end;
    }
    return state;
}

constexpr std::string_view kKeys[] = {"host", "machine", "boot", "pid-namespace", "pid", "started"};

}  // namespace

std::optional<ProcessOwner> runningProcessOwner(pid_t pid) {
    static const std::string host = hostName(), machine = firstLine("/etc/machine-id"),
                             boot = firstLine("/proc/sys/kernel/random/boot_id"), pidSpace = pidNamespace();
    if (pid <= 0 || boot.empty() || pidSpace.empty()) return std::nullopt;
    const ProcessState state = stateOf(pid);
    if (!state.readable || state.ended) return std::nullopt;
    return ProcessOwner{host, machine, boot, pidSpace, pid, state.started};
}

const std::optional<ProcessOwner>& thisProcessOwner() {
    // A fork is another process: read again when the pid changed.
    static thread_local std::optional<ProcessOwner> owner;
    static thread_local pid_t of = 0;
    if (of != ::getpid()) {
        of = ::getpid();
        owner = runningProcessOwner(of);
    }
    return owner;
}

std::string ownerText(const ProcessOwner& owner) {
    const std::string values[] = {owner.host,     owner.machine,         owner.boot,
                                  owner.pidSpace, std::to_string(owner.pid), std::to_string(owner.started)};
    std::string text;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        text += kKeys[i];
        text += ' ';
        text += values[i];
        text += '\n';
    }
    return text;
}

std::optional<ProcessOwner> parseOwnerText(std::string_view text) {
    std::string values[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.starts_with(kKeys[i]) || line.size() <= kKeys[i].size() || line[kKeys[i].size()] != ' ')
            return std::nullopt;
        const std::string_view value = line.substr(kKeys[i].size() + 1);
        if (value.find('\0') != std::string_view::npos) return std::nullopt;
        values[i] = std::string(value);
    }
    if (!text.empty()) return std::nullopt;
    const std::optional<int64_t> pid = decimalNumber<int64_t>(values[4]);
    const std::optional<uint64_t> started = decimalNumber<uint64_t>(values[5]);
    // A pid of 0 or below would mean a group of processes to kill(2).
    if (!pid || *pid <= 0 || *pid > INT_MAX || !started || values[2].empty() || values[3].empty())
        return std::nullopt;
    return ProcessOwner{values[0], values[1], values[2], values[3], *pid, *started};
}

Liveness livenessOf(const ProcessOwner& owner) {
    const std::optional<ProcessOwner>& self = thisProcessOwner();
    if (!self || owner.pid <= 0 || owner.pid > INT_MAX) return Liveness::unknown;
    if (owner.boot != self->boot) {
        // An earlier boot of this machine ended every process of it; another machine's
        // processes cannot be asked. Copies of one system image (containers, cloned
        // machines) may share a machine id, but seldom their host name too.
        const bool thisMachine = !owner.machine.empty() && owner.machine == self->machine && owner.host == self->host;
        return thisMachine ? Liveness::dead : Liveness::unknown;
    }
    if (owner.pidSpace != self->pidSpace) return Liveness::unknown;
    const auto pid = static_cast<pid_t>(owner.pid);
    // kill(2) finds every process, also one whose /proc entry is hidden from us
    // (hidepid): only its answer says that the pid is gone.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return Liveness::dead;
    const ProcessState state = stateOf(pid);
    if (!state.readable) return Liveness::unknown;
    // The same pid in a process that started at another moment: the maker has ended.
    return state.ended || state.started != owner.started ? Liveness::dead : Liveness::alive;
}

Liveness livenessOf(std::string_view text) {
    const std::optional<ProcessOwner> owner = parseOwnerText(text);
    return owner ? livenessOf(*owner) : Liveness::unknown;
}

std::error_code writeOwnerFile(int fd) {
    const std::optional<ProcessOwner>& self = thisProcessOwner();
    if (!self) return std::make_error_code(std::errc::no_such_process);
    const std::string text = ownerText(*self);
    if (::ftruncate(fd, 0) != 0) return std::error_code(errno, std::generic_category());
    for (size_t written = 0; written < text.size();) {
        const ssize_t put = ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return std::error_code(put < 0 ? errno : EIO, std::generic_category());
        written += static_cast<size_t>(put);
    }
    if (::fdatasync(fd) != 0) return std::error_code(errno, std::generic_category());
    return {};
}

Liveness ownerFileLiveness(int fd) {
    const std::optional<std::string> text = readRecordFile(fd, kMaxOwnerText);
    return text ? livenessOf(std::string_view(*text)) : Liveness::unknown;
}

}  // namespace fw
