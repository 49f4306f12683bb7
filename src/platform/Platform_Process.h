// Other programs: started directly (no shell), watched until they end, or handed to the
// desktop's handler for documents and web addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

// Splits a command line into arguments the way the reference platform's programs did:
// spaces and tabs separate, double quotes group, 2n backslashes before a quote give n
// backslashes and open or close the quote, 2n+1 give n and a literal quote, and "" inside
// quotes gives one quote.
std::vector<std::string> SplitCommandLine(const std::string& line);

// The path of an executable program named `name`: a name with a "/" as it is, else the
// first match on PATH. "" when there is none.
std::string FindProgram(const std::string& name);

// Starts `arguments[0]` with those arguments in the current directory, its output going
// where the runner's goes. The process id, or -1 with `error` set.
int64_t StartProgram(const std::vector<std::string>& arguments, std::string& error);
// True while the process still runs; an ended one is reaped here.
bool ProgramRunning(int64_t pid);
// Waits for a started program to end, calling `waiting` about every 50 ms. A stop request
// (a signal, a time limit) ends the wait and the program with it (SIGTERM, SIGKILL a second
// later).
void WaitForProgram(int64_t pid, const std::function<void()>& waiting);
// Opens a document, folder or web address with the desktop's handler (xdg-open), without
// waiting. False with `error` set when there is no handler to start.
bool OpenWithDesktop(const std::string& target, std::string& error);

// Runs a program to its end and gives what it wrote to its standard output and its exit
// status (what it writes to standard error is dropped); `waiting` is called about every
// 20 ms meanwhile (to keep a window responsive). False with `error` set when it cannot start.
bool RunForOutput(const std::vector<std::string>& arguments, std::string& output, int& status,
                  const std::function<void()>& waiting, std::string& error);

}  // namespace Platform
