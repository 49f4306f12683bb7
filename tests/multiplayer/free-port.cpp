// Prints a UDP port that is free on this machine now, for one multiplayer test's session
// queries: a random port between 20000 and 32767 (below the system's range of ports it
// hands out by itself, so no runner's own port can take it meanwhile) that can be bound
// on every interface. Several tests running at once each get their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

int main() {
    std::random_device device;
    std::mt19937 random(device());
    std::uniform_int_distribution<int> pick(20000, 32767);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(random);
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) break;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) {
            std::printf("%d\n", port);
            return 0;
        }
    }
    std::fprintf(stderr, "free-port: no free UDP port found\n");
    return 1;
}
