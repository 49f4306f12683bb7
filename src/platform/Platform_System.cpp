#include "platform/Platform_System.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<std::atomic<int32_t>*> gStopWord{nullptr};
std::atomic<int32_t> gStopBits{0};
std::atomic<int> gStopCount{0};
std::atomic<int> gStopSignal{0};
char gEmergencyDirectory[4096];
std::atomic<bool> gEmergencySet{false};
std::atomic<int> gWaitedProgram{0};  // a program the game waits for, ended with the process

// Removes a directory tree with system calls only, so that a signal handler may do it.
// Links are removed, never followed.
void RemoveTreeAt(int parent, const char* name, int depth) {
    if (depth > 32) return;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        bool removed = true;
        while (removed) {  // entries removed while reading may hide others: read again
            removed = false;
            lseek(fd, 0, SEEK_SET);
            ssize_t n;
            while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
                for (ssize_t off = 0; off < n;) {
                    const auto* d = reinterpret_cast<const dirent64*>(buffer + off);
                    off += d->d_reclen;
                    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
                    if (unlinkat(fd, d->d_name, 0) == 0) removed = true;
                    else if (errno == EISDIR) RemoveTreeAt(fd, d->d_name, depth + 1), removed = true;
                }
            }
        }
        close(fd);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

void RequestStopFrom(int signal) {
    if (gStopCount.fetch_add(1) == 0) {
        gStopSignal.store(signal);
        if (std::atomic<int32_t>* word = gStopWord.load()) word->fetch_or(gStopBits.load());
    } else if (signal != 0) {
        Platform::EndProcessNow(128 + signal);
    }
}

void OnStopSignal(int signal) {
    const int saved = errno;
    RequestStopFrom(signal);
    errno = saved;
}

}  // namespace

namespace Platform {

void WatchStopSignals(std::atomic<int32_t>* word, int32_t bits) {
    gStopBits.store(bits);
    gStopWord.store(word);
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

namespace {

struct RErrorCopy {
    int originalFd = -1, fileFd = -1, readFd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
RErrorCopy& ErrorCopy() {
    static RErrorCopy c;
    return c;
}

void WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n, size -= n;
    }
}

}  // namespace

bool CopyStandardErrorTo(const std::string& path, std::string& error) {
    RErrorCopy& c = ErrorCopy();
    if (c.thread.joinable()) return error = "standard error is copied already", false;
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return error = std::strerror(errno), false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        close(file);
        return false;
    }
    std::fflush(stderr);
    c.originalFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    c.fileFd = file;
    c.readFd = fds[0];
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    c.stopping = false;
    // Programs the game starts share the pipe and may outlive the run: once stopping, the
    // copy ends when nothing more is waiting rather than at the pipe's end.
    c.thread = std::thread([&c] {
        char buffer[4096];
        while (true) {
            pollfd p{c.readFd, POLLIN, 0};
            const int ready = poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) {
                if (c.stopping) break;
                continue;
            }
            const ssize_t n = read(c.readFd, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
            if (n < 0) continue;
            WriteAll(c.originalFd, buffer, n);
            WriteAll(c.fileFd, buffer, n);
        }
    });
    return true;
}

void StopCopyingStandardError() {
    RErrorCopy& c = ErrorCopy();
    if (!c.thread.joinable()) return;
    std::fflush(stderr);
    dup2(c.originalFd, STDERR_FILENO);
    c.stopping = true;
    c.thread.join();
    close(c.readFd), close(c.fileFd), close(c.originalFd);
    c.readFd = c.fileFd = c.originalFd = -1;
}

void RequestStop() { RequestStopFrom(0); }

void EndProcessNow(int status) {
    if (const int pid = gWaitedProgram.load(); pid > 0) kill(pid, SIGTERM);
    if (gEmergencySet.load()) RemoveTreeAt(AT_FDCWD, gEmergencyDirectory, 0);
    _exit(status);
}

void SetWaitedProgram(int64_t pid) { gWaitedProgram.store(static_cast<int>(pid)); }
bool StopRequested() { return gStopCount.load() > 0; }
int StopSignal() { return gStopSignal.load(); }

void SetEmergencyDirectory(const std::string& path) {
    gEmergencySet.store(false);
    if (path.empty() || path.size() >= sizeof gEmergencyDirectory) return;
    std::memcpy(gEmergencyDirectory, path.c_str(), path.size() + 1);
    gEmergencySet.store(true);
}

uint64_t PerformanceCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void SleepMicroseconds(int64_t microseconds) {
    if (microseconds <= 0) return;
    timespec ts{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

RLocalTime LocalTimeNow() {
    static const bool zoneRead = (tzset(), true);
    (void)zoneRead;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t seconds = ts.tv_sec;
    tm t{};
    RLocalTime now;
    if (!localtime_r(&seconds, &t)) return now;
    now.valid = true;
    now.year = t.tm_year + 1900;
    now.month = t.tm_mon + 1;
    now.day = t.tm_mday;
    now.weekday = t.tm_wday;
    now.hour = t.tm_hour;
    now.minute = t.tm_min;
    now.second = t.tm_sec;
    now.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return now;
}

void SetNiceValue(int nice) {
    setpriority(PRIO_PROCESS, 0, nice);  // fails without the right to raise priority; that is fine
}

size_t StackRemaining() {
    thread_local uintptr_t low = [] {
        pthread_attr_t attr;
        uintptr_t l = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) l = reinterpret_cast<uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }
        return l;
    }();
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (low == 0 || here < low) return SIZE_MAX;
    return here - low;
}

void KeepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace Platform

// GCC says a build is sanitized with __SANITIZE_ADDRESS__, clang (before 16) only through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KELVRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVRA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(KELVRA_ADDRESS_SANITIZER)
// Sanitized builds (the tests; the engine of the fuzz targets) run the system's libraries
// too; two of their habits are not ours to fix. The font configuration library loses a few blocks while it parses its
// configuration once per process, and the message bus library one block when the video
// system looks for the desktop's services (with a display named). The software OpenGL renderer's shader compiler frees
// with free() some memory it took with new. And the sanitizer's own tracking of dynamically
// loaded thread-local storage makes its leak tracer crash at exit behind the renderer's
// threads, depending on where memory happens to lie; the leak check runs without it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0:intercept_tls_get_addr=0"; }
#endif

namespace Platform {

namespace {

// A pool of worker threads, started on first use: each job is split into shares that the
// workers and the calling thread take one at a time.
class CWorkerPool {
public:
    static CWorkerPool& Get() {
        static CWorkerPool pool;
        return pool;
    }
    size_t Threads() const { return workers_.size() + 1; }

    void Run(size_t shares, const std::function<void(size_t)>& share) {
        std::lock_guard<std::mutex> one(running_);  // one job at a time
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &share, shares_ = shares, next_ = 0, unfinished_ = shares;
            ++generation_;
        }
        wake_.notify_all();
        Work();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return unfinished_ == 0; });
        job_ = nullptr;
    }

    ~CWorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

private:
    CWorkerPool() {
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        for (size_t k = 1; k < std::min<size_t>(cores, 8); ++k) workers_.emplace_back([this] { Serve(); });
    }

    // Takes shares of the current job until none is left.
    void Work() {
        while (true) {
            size_t k;
            const std::function<void(size_t)>* job;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!job_ || next_ >= shares_) return;
                k = next_++, job = job_;
            }
            (*job)(k);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--unfinished_ == 0) done_.notify_all();
        }
    }

    void Serve() {
        // Signals go to the other threads: the stop requests are the main thread's.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        uint64_t seen = 0;
        while (true) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
            }
            Work();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex running_, mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(size_t)>* job_ = nullptr;
    size_t shares_ = 0, next_ = 0, unfinished_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace

namespace {
std::atomic<size_t> gThreadLimit{0};
}

size_t ParallelThreads() {
    const size_t limit = gThreadLimit.load(std::memory_order_relaxed);
    const size_t threads = CWorkerPool::Get().Threads();
    return limit ? std::min(limit, threads) : threads;
}

void LimitParallelThreads(size_t threads) { gThreadLimit = threads; }

void ParallelFor(size_t count, size_t minimumShare, const std::function<void(size_t, size_t)>& body) {
    if (count == 0) return;
    const size_t threads = ParallelThreads();
    const size_t shares = std::min(threads, count / std::max<size_t>(minimumShare, 1));
    if (shares < 2) {
        body(0, count);
        return;
    }
    const std::function<void(size_t)> share = [&](size_t k) { body(count * k / shares, count * (k + 1) / shares); };
    CWorkerPool::Get().Run(shares, share);
}

}  // namespace Platform
