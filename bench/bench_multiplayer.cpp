// Messages between two local runners: two kelvra-run processes play bench/multiplayer on
// 127.0.0.1, headless and --fast (steps back to back). The guest sends a burst of
// guaranteed messages to the host, then a burst of plain ones, `batch` messages a step; the
// host counts what arrives and times it from the first message to the last. Then the host
// sends one message at a time, guaranteed and then plain, which the guest echoes: the round
// trip. Usage: kelvra-bench-multiplayer [MESSAGES [BATCH [TRIPS]]]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform_Network.h"

extern char** environ;

namespace {

pid_t Start(const std::vector<std::string>& args, const std::string& out) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Waits for the process up to `seconds`; kills it after that. Its exit status, or -1.
int Finish(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) out.push_back(line);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int batch = argc > 2 ? std::atoi(argv[2]) : 100;
    const int trips = argc > 3 ? std::atoi(argv[3]) : 1000;
    char dirTemplate[] = "/tmp/kelvra-bench-mp-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string game = dir + "/bench.kvg";
    const std::string pack = std::string(KELVRA_PACK_PATH) + " " + KELVRA_BENCH_MULTIPLAYER_GAME + " -o " + game + " > /dev/null";
    if (std::system(pack.c_str()) != 0) {
        std::fprintf(stderr, "kelvra-bench-multiplayer: cannot pack %s\n", KELVRA_BENCH_MULTIPLAYER_GAME);
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string port = std::to_string(Platform::FreeUdpPort());
    auto args = [&](const char* role) {
        return std::vector<std::string>{KELVRA_RUN_PATH, "--headless", "--fast", "--max-steps", "100000000", game, port, role,
                                        std::to_string(messages), std::to_string(batch), std::to_string(trips)};
    };
    const pid_t host = Start(args("host"), dir + "/host.txt");
    const pid_t guest = Start(args("guest"), dir + "/guest.txt");
    if (host < 0 || guest < 0) {
        std::fprintf(stderr, "kelvra-bench-multiplayer: cannot start %s\n", KELVRA_RUN_PATH);
        return 1;
    }
    const int hostStatus = Finish(host, 300), guestStatus = Finish(guest, 30);
    const std::vector<std::string> lines = Lines(dir + "/host.txt");
    if (hostStatus != 0 || guestStatus != 0 || lines.size() != 12) {
        std::fprintf(stderr, "kelvra-bench-multiplayer: the runners ended with %d and %d; the host wrote:\n", hostStatus,
                     guestStatus);
        for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
        for (const char* f : {"/host.txt.err", "/guest.txt.err"})
            for (const std::string& l : Lines(dir + f)) std::fprintf(stderr, "  %s\n", l.c_str());
        return 1;
    }
    auto number = [&](size_t i) { return std::atof(lines[i].c_str()); };
    std::printf("Two runners on 127.0.0.1 (headless, --fast): %d messages a burst, %d a step\n\n", messages, batch);
    std::printf("| measure | messages | time (ms) | result |\n|---|---:|---:|---:|\n");
    for (size_t i = 0; i < 6; i += 3) {
        const double n = number(i + 1), ms = std::max(1.0, number(i + 2));
        std::printf("| %s messages a second | %.0f of %d | %.0f | %.0f |\n", lines[i].c_str(), n, messages, ms, n / ms * 1000);
    }
    for (size_t i = 6; i < 12; i += 3) {
        const double n = number(i + 1), ms = number(i + 2);
        std::printf("| %s, ms | %.0f | %.0f | %.3f |\n", lines[i].c_str(), n, ms, ms / n);
    }
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
