// Clock and process adapters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// A high-resolution counter (nanoseconds of the monotonic clock).
uint64_t PerformanceCounter();
// Priority: 0 normal, 1 one step above normal, 2 high. Refused silently when the system
// does not permit it.
void SetProcessPriority(int level);

// Bytes of the calling thread's stack still free below the caller's frame.
size_t StackRemaining();

}  // namespace Platform
