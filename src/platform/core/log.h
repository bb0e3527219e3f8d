// The kit's diagnostic log, "Log.txt" in the current directory (or, where that cannot be written
// or is the program's own folder, in the user's own folder for such files), the same on every
// kit: made afresh at every start, each line stamped with the seconds since then, at most 1 MiB
// a run.
#pragma once

#include <cstddef>

#include "platform/kit.h"

// Makes the log afresh: in the current directory, unless that is the folder the program's own
// files were installed in (named by `startedInOwnFolder`, "" where it is not), else in the kit's
// folder for the user's state; without either there is simply no log.
void OpenLog(const char* startedInOwnFolder = "");
// The folder the log was made in when not in the current directory, else "".
const char* LogFolder();
// The program's own folder when it was started in it (and so the log is elsewhere), else "".
const char* LogOwnFolder();
// The text of the last line logged (without its time stamp), whether or not a log is open.
const char* LastLogLine();
void CloseLog();
// The seconds since the log was made, as its lines are stamped.
double LogSeconds();
// Writes a line's time stamp for `millis` ms since the log was made into `out` (kLogStampBytes at
// least): the seconds with three decimals, right-aligned in nine columns, and two spaces; returns
// its length. Written by hand, with no locale or lock, so that it is safe where little is (the
// SDL kit's watch over its start, whose thread writes while the main one is stuck in SDL).
constexpr std::size_t kLogStampBytes = 32;
std::size_t FormatLogStamp(long long millis, char* out);
// One printf-formatted line (its line break is added).
void Log(const char* format, ...) KIT_PRINTF_FORMAT(1, 2);

// Tells whoever started the program (BackendTellUser): one printf-formatted line, after the
// program's name ("Quillomarsh: ...").
void TellUser(const char* format, ...) KIT_PRINTF_FORMAT(1, 2);

// Each kit writes the file itself: BackendOpenLogFile, BackendWriteLogFile, BackendCloseLogFile and
// kLogLineEnd in backend.h.
