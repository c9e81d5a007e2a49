#pragma once
#include <string_view>

namespace fw::local {

// Shuts down the server's end of the TCP connection between these two
// loopback ports, so the client gets no answer at all. The server library
// does not hand its socket to handlers, so the descriptor is found by its
// addresses. `sendFirst` is written before the shutdown. Returns false when
// no such connection was found.
bool dropConnection(int localPort, int remotePort, std::string_view sendFirst = {});

}  // namespace fw::local
