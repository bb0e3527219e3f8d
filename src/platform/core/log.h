// The kit's diagnostic log, "Log.txt" in the current directory (or, where that cannot be written,
// in the user's own folder for such files), the same on every kit: made afresh at every start,
// each line stamped with the seconds since then, at most 1 MiB a run.
#pragma once

#include <cstddef>

// Makes the log afresh: in the current directory, else in the kit's folder for the user's state;
// without either there is simply no log.
void OpenLog();
// The folder the log was made in when the current directory could not be written, else "".
const char* LogFolder();
// The text of the last line logged (without its time stamp), whether or not a log is open.
const char* LastLogLine();
void CloseLog();
// One printf-formatted line (its line break is added).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tells whoever started the program (BackendTellUser): one printf-formatted line, after the
// program's name ("Quillomarsh: ...").
void TellUser(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Each kit writes the file itself: BackendOpenLogFile, BackendWriteLogFile, BackendCloseLogFile and
// kLogLineEnd in backend.h.
