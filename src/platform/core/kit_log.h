// The kit's diagnostic log, "Log.txt" in the current directory, the same on every kit: made
// afresh at every start, each line stamped with the seconds since then, at most 1 MiB a run.
#pragma once

#include <cstddef>

// Makes the log afresh; without a writable directory there is simply no log.
void OpenLog();
void CloseLog();
// One printf-formatted line (its line break is added).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Each kit writes the file itself: OpenLogFile, WriteLogFile, CloseLogFile and kLogLineEnd in
// kit_core.h.
