// The kit's diagnostic log, "Log.txt" in the current directory, the same on every kit: made
// afresh at every start, each line stamped with the seconds since then, at most 1 MiB a run.
#pragma once

#include <cstddef>

// Makes the log afresh; without a writable directory there is simply no log.
void OpenLog();
void CloseLog();
// One printf-formatted line (its line break is added).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Each kit writes these: the file itself. OpenLogFile removes whatever is at "Log.txt" (a link
// itself, never its target) and makes a new file there, refusing anything that appeared in its
// place meanwhile; false if it cannot. WriteLogFile appends one whole line, ending and all.
bool OpenLogFile();
void WriteLogFile(const char* line, std::size_t length);
void CloseLogFile();
// The line ending the kit's system expects in a text file: "\n", or "\r\n" on Windows.
extern const char kLogLineEnd[];
