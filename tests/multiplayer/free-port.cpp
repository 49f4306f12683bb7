// Prints a UDP port that is free on this machine now, for one multiplayer test's session
// queries: a random port between 20000 and 32767 (below the system's range of ports it
// hands out by itself, so no runner's own port can take it meanwhile) that can be bound
// on every interface. Several tests running at once each get their own.
#include <cstdio>

#include "platform/Platform_Network.h"

int main() {
    const int port = Platform::FreeUdpPort();
    if (port == 0) {
        std::fprintf(stderr, "free-port: no free UDP port found\n");
        return 1;
    }
    std::printf("%d\n", port);
    return 0;
}
