// Clock and process adapters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// A high-resolution counter (nanoseconds of the monotonic clock).
uint64_t PerformanceCounter();
// The process's scheduling priority as a nice value (-20 highest to 19 lowest). Refused
// silently when the system does not permit it.
void SetNiceValue(int nice);

// Bytes of the calling thread's stack still free below the caller's frame.
size_t StackRemaining();
// Keeps freed memory in the process instead of handing it back to the system at once: a
// game that builds and drops large arrays every step would otherwise pay for fresh pages
// each time. Called once at start-up.
void KeepFreedMemory();

}  // namespace Platform
