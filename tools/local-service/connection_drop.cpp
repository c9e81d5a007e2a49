/*
 * Cuts one of this process's own TCP connections, found by its port pair, optionally after sending
 * some last bytes. It walks the open descriptors listed in /proc, so it needs Linux but no handle
 * from the server library.
 */
#include "connection_drop.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace fw::local {

namespace {
int portOf(const sockaddr_storage &address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    // Other address families, such as Unix sockets, get -1, which matches no real port.
    return -1;
}
}  // namespace

bool dropConnection(int localPort, int remotePort, std::string_view sendFirst) {
    DIR *directory = opendir("/proc/self/fd");
    if (!directory) return false;
    bool dropped = false;
    while (const dirent *entry = readdir(directory)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers.
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        // Fails for descriptors that are not sockets, including the one opened for this listing.
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&local),
                        &localLength) != 0)
            continue;
        // A listening socket has no peer and drops out here.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&peer),
                        &peerLength) != 0)
            continue;
        if (portOf(local) != localPort || portOf(peer) != remotePort) continue;
        // MSG_NOSIGNAL keeps a peer that has already gone from raising SIGPIPE and ending the
        // process.
        if (!sendFirst.empty())
            (void)send(static_cast<int>(fd), sendFirst.data(), sendFirst.size(), MSG_NOSIGNAL);
        // Only shut down: the server library still owns the descriptor and
        // closes it when its write fails.
        shutdown(static_cast<int>(fd), SHUT_RDWR);
        dropped = true;
        break;
    }
    closedir(directory);
    return dropped;
}

}  // namespace fw::local
