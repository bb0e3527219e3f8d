// The scripted backend the shared kit core is tested on.
#pragma once

#include <functional>
#include <string>

namespace backend {

extern std::string logFile;  // everything written to "Log.txt"
extern bool logFileOpen;
// Called for each window message the core waits for while paused; false: the system went away.
extern std::function<bool()> waitForEvent;
extern int waits;  // messages waited for so far
extern double clock;
extern int shownFrames;

}  // namespace backend
