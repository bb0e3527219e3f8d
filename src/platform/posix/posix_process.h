// What a POSIX process sets up before anything else: its standard streams, its command line and
// its signals.
#pragma once

// Opens /dev/null on whichever of the standard streams (fds 0, 1, 2) is closed, as some launchers
// and services start programs: otherwise the next file or connection opened would take that
// number, and a warning written to stderr would go into it.
void OpenClosedStandardStreams();
// SIGHUP (the terminal the program was started from has gone) ends it as SIGTERM does, cleanly;
// where SIGHUP is ignored (nohup) it stays ignored.
void EndOnHangupAsOnTerminate();
// Keeps main's arguments for the core's options (--record, --replay, ...), and gives back the
// words after the program's name.
void KeepCommandLine(int argc, const char* const* argv);
void KeptCommandLine(int& count, const char* const*& words);
