// A thread beside the run that turns time into requests the running code sees, even in a
// loop that never ends: the time limit of a run, and a look at the window's close button
// every quarter of a second.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

struct RLanguage;

class CRunWatchdog {
public:
    // No thread when there is neither a limit (0 or less) nor a window to look at.
    CRunWatchdog(RLanguage& language, double maxSeconds, bool pollWindow);
    ~CRunWatchdog();
    CRunWatchdog(const CRunWatchdog&) = delete;
    CRunWatchdog& operator=(const CRunWatchdog&) = delete;

private:
    void Watch(RLanguage& language, double maxSeconds, bool pollWindow);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};
