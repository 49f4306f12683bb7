/*
 * Finds other programs on PATH and starts them with posix_spawn, never through a shell.
 * StartProgram records each pid it starts in a process-wide list. ProgramRunning and ReapEnded
 * poll waitpid on those pids without blocking and drop the ones that ended; WaitForProgram and
 * EndProgram loop on ProgramRunning. RunForOutput spawns with a pipe on standard output, reads
 * until end of file while calling the caller's callback, then reaps the child itself, so its pid
 * never enters the list. SplitCommandLine turns one line into an argument vector for these calls.
 */
#include "platform/Platform_Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Platform_File.h"
#include "platform/Platform_System.h"

// The process's environment, passed unchanged to every spawned program.
extern char** environ;

namespace Platform {

namespace {

// Children started without waiting are reaped as soon as they are seen to have ended, so
// none stays behind as a zombie for the rest of the game.
std::vector<pid_t>& Children() {
    // Pids from StartProgram that have not been reaped yet, shared by every function here.
    static std::vector<pid_t> children;
    return children;
}

void ReapEnded() {
    auto& c = Children();
    // waitpid returns the pid for an ended child and -1 for one that is no longer ours; both are
    // dropped. Only 0, meaning still running, keeps the entry.
    c.erase(std::remove_if(c.begin(), c.end(), [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; }), c.end());
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to an executable counts; a directory with the execute bit is
    // rejected by S_ISREG.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        // Inside quotes, spaces and tabs belong to the argument.
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') ++slashes, ++i;
                // For example, three backslashes and then a quote give one backslash and a literal
                // quote. Four give two backslashes, and the quote then toggles quoting.
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) arg += '"', ++i;
                } else {
                    // Backslashes that are not followed by a quote are kept as they are.
                    arg.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                // Inside quotes, a doubled quote yields one quote and quoting stays on, so "a""b"
                // gives a"b.
                if (quoted && i + 1 < n && line[i + 1] == '"') arg += '"', i += 2;
                else quoted = !quoted, ++i;
            } else {
                arg += line[i++];
            }
        }
        // An argument made only of quotes, such as "", is still pushed as an empty string.
        out.push_back(std::move(arg));
    }
    return out;
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
    // Falls back to a fixed search list when PATH is unset.
    const std::string path = GetEnv("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    for (size_t i = 0, j; i <= path.size(); i = j + 1) {
        j = path.find(':', i);
        if (j == std::string::npos) j = path.size();
        // An empty entry means the current directory. For example, PATH "/bin:" gives "/bin" and
        // then ".", because the loop runs while i <= size and so sees the empty entry after the
        // trailing colon.
        const std::string dir = j > i ? path.substr(i, j - i) : ".";
        if (const std::string p = JoinPath(dir, name); IsExecutableFile(p)) return p;
    }
    return "";
}

// Spawns with the signals the runner ignores (SIGPIPE) back at their default, as a program
// started from a shell would have them.
static int Spawn(pid_t& pid, const std::string& program, const posix_spawn_file_actions_t* actions, std::vector<char*>& argv) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // The default set takes effect only together with the POSIX_SPAWN_SETSIGDEF flag set next.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    // posix_spawn returns an error number instead of setting errno, so the callers use
    // strerror(rc).
    const int rc = posix_spawn(&pid, program.c_str(), actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc;
}

int64_t StartProgram(const std::vector<std::string>& arguments, std::string& error) {
    // Reaping first keeps the list from growing across many launches.
    ReapEnded();
    // The comma operator sets `error` and then yields -1.
    if (arguments.empty()) return error = "no program named", -1;
    const std::string program = FindProgram(arguments[0]);
    if (program.empty()) return error = "no such program: " + arguments[0], -1;
    std::vector<char*> argv;
    // posix_spawn wants char* pointers and a null at the end; the strings in `arguments` outlive
    // the spawn.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = Spawn(pid, program, nullptr, argv);
    if (rc != 0) return error = std::strerror(rc), -1;
    Children().push_back(pid);
    return pid;
}

bool ProgramRunning(int64_t pid) {
    auto& c = Children();
    // A pid that StartProgram did not start, or one already reaped, reads as not running.
    const auto it = std::find(c.begin(), c.end(), static_cast<pid_t>(pid));
    if (it == c.end()) return false;
    int status = 0;
    pid_t r;
    // The call is retried only on EINTR. Any other error counts as ended, like a nonzero result,
    // and drops the entry.
    while ((r = waitpid(*it, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) return true;
    c.erase(it);
    return false;
}

namespace {

// Ends a program the game no longer waits for: asked first, made a second later.
void EndProgram(pid_t pid) {
    kill(pid, SIGTERM);
    // 100 checks about 10 ms apart give the program roughly a second to end after SIGTERM.
    for (int tick = 0; tick < 100; ++tick) {
        if (!ProgramRunning(pid)) return;
        SleepMicroseconds(10000);
    }
    kill(pid, SIGKILL);
    while (ProgramRunning(pid)) SleepMicroseconds(1000);
}

}  // namespace

void WaitForProgram(int64_t pid, const std::function<void()>& waiting) {
    // Registering the pid lets EndProcessNow send it SIGTERM if the process ends abruptly.
    SetWaitedProgram(pid);
    while (ProgramRunning(pid)) {
        if (StopRequested()) {
            EndProgram(static_cast<pid_t>(pid));
            break;
        }
        SleepMicroseconds(50000);
        if (waiting) waiting();
    }
    SetWaitedProgram(0);
}

bool RunForOutput(const std::vector<std::string>& arguments, std::string& output, int& status,
                  const std::function<void()>& waiting, std::string& error) {
    output.clear();
    status = -1;
    if (arguments.empty()) return error = "no program named", false;
    const std::string program = FindProgram(arguments[0]);
    if (program.empty()) return error = "no such program: " + arguments[0], false;
    int pipeFds[2];
    // Both ends close on exec, so only the dup2 copy on standard output reaches the child.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return error = std::strerror(errno), false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // A helper's own chatter (toolkit warnings) is not the player's business.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = Spawn(pid, program, &actions, argv);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never see end of file after the child
    // exits.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return error = std::strerror(rc), false;
    }
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // The 20 ms timeout lets `waiting` run while the child is silent.
        const int ready = poll(&p, 1, 20);
        if (ready > 0) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                output.append(buffer, static_cast<size_t>(n));
                continue;
            }
            // End of file or a read error other than EINTR ends the reading.
            if (n == 0 || errno != EINTR) break;
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (waiting) waiting();
    }
    close(pipeFds[0]);
    int wstatus = 0;
    // This blocking wait reaps the child, whose pid was never added to Children().
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // The status is -1 unless the child exited normally, for example when it was killed by a
    // signal.
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return true;
}

bool OpenWithDesktop(const std::string& target, std::string& error) {
    if (FindProgram("xdg-open").empty()) return error = "xdg-open is not installed", false;
    // xdg-open is looked up again through PATH and, once started, is left to ReapEnded.
    return StartProgram({"xdg-open", target}, error) >= 0;
}

}  // namespace Platform
