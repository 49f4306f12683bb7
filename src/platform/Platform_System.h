// The clock and process adapters. The runner has one clock: the monotonic counter below
// times steps, frames, waits and current_time; the local time gives dates.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// A high-resolution counter (nanoseconds of the monotonic clock).
uint64_t PerformanceCounter();
// Microseconds of the same counter.
inline int64_t MonotonicMicroseconds() { return static_cast<int64_t>(PerformanceCounter() / 1000); }
// Lets the calling thread sleep for about this long (nothing for 0 or less).
void SleepMicroseconds(int64_t microseconds);

// The local date and time now: month 1 to 12, weekday 0 for Sunday, second 0 to 60.
struct RLocalTime {
    bool valid = false;  // the system could not tell the local time
    int year = 1970, month = 1, day = 1, weekday = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
RLocalTime LocalTimeNow();
// The process's scheduling priority as a nice value (-20 highest to 19 lowest). Refused
// silently when the system does not permit it.
void SetNiceValue(int nice);

// Bytes of the calling thread's stack still free below the caller's frame.
size_t StackRemaining();
// Keeps freed memory in the process instead of handing it back to the system at once: a
// game that builds and drops large arrays every step would otherwise pay for fresh pages
// each time. Called once at start-up.
void KeepFreedMemory();

// Stop requests from outside the game: SIGINT, SIGTERM and SIGHUP. The first one sets
// `bits` in `word` (the running code's interrupt word) and marks the stop as requested; a
// second one removes the emergency directory and ends the process at once with 128 + the
// signal's number. SIGPIPE is ignored (a closed pipe is an error of the write, not an end).
void WatchStopSignals(std::atomic<int32_t>* word, int32_t bits);
// The same request from inside the process (a time limit, the debug window): safe from any thread.
void RequestStop();
// Whether a stop was requested, and by which signal (0 for RequestStop).
bool StopRequested();
int StopSignal();
// Copies everything written to standard error from now on into the file as well (created
// or truncated), until StopCopyingStandardError. False with the system's reason when the
// file cannot be written.
bool CopyStandardErrorTo(const std::string& path, std::string& error);
void StopCopyingStandardError();

// Runs body(begin, end) over the shares of [0, count), one share a processor, on worker
// threads kept for the life of the process, and returns when every share is done. Counts
// below two shares of `minimumShare` run on the calling thread alone. The body must not
// touch what another share touches; where the split falls never changes a result.
void ParallelFor(size_t count, size_t minimumShare, const std::function<void(size_t, size_t)>& body);
// The threads ParallelFor runs on, the calling one included.
size_t ParallelThreads();
// Keeps ParallelFor to at most this many threads (1: the calling thread alone; 0: no limit).
void LimitParallelThreads(size_t threads);

// Removes the emergency directory, ends the program being waited for, and ends the process
// at once with this status. Safe in a signal handler.
[[noreturn]] void EndProcessNow(int status);
// The program the game waits for (0: none), which ending the process at once ends too.
void SetWaitedProgram(int64_t pid);
// The directory a second signal removes before the process ends (empty: none).
void SetEmergencyDirectory(const std::string& path);

}  // namespace Platform
