#include "game/Game_Watchdog.h"

#include <chrono>
#include <cstdio>

#include "code/Code_State.h"
#include "platform/Platform_System.h"

namespace {

constexpr int64_t kGraceMicroseconds = 3000000;

}  // namespace

CRunWatchdog::CRunWatchdog(RLanguage& language, double maxSeconds, bool pollWindow) {
    if (maxSeconds > 0 || pollWindow) thread_ = std::thread([=, this, &language] { Watch(language, maxSeconds, pollWindow); });
}

CRunWatchdog::~CRunWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CRunWatchdog::Watch(RLanguage& language, double maxSeconds, bool pollWindow) {
    const int64_t deadline = maxSeconds > 0 ? Platform::MonotonicMicroseconds() + static_cast<int64_t>(maxSeconds * 1e6) : 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
        wake_.wait_for(lock, std::chrono::milliseconds(250));
        if (done_) break;
        const int64_t now = Platform::MonotonicMicroseconds();
        if (deadline && now >= deadline && !Platform::StopRequested()) Platform::RequestStop();
        // A game that does not end within a few seconds of its time limit (its Game End
        // events loop) is ended here, as a second signal would end it.
        if (deadline && now >= deadline + kGraceMicroseconds) {
            std::fprintf(stderr, "kelvra-run: the game did not end within %d seconds of its time limit\n",
                         static_cast<int>(kGraceMicroseconds / 1000000));
            Platform::EndProcessNow(3);
        }
        if (pollWindow) language.interrupt.fetch_or(kInterruptPoll);
    }
}
