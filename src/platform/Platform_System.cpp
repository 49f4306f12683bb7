#include "platform/Platform_System.h"

#include <sys/resource.h>
#include <time.h>

namespace Platform {

uint64_t PerformanceCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void SetProcessPriority(int level) {
    int nice = level == 1 ? -5 : level == 2 ? -10 : 0;
    if (level != 1 && level != 2) return;
    setpriority(PRIO_PROCESS, 0, nice);  // fails without the right to raise priority; that is fine
}

}  // namespace Platform
