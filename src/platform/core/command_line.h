// The command line the program was started with: what it asks for, read before anything is
// taken.
#pragma once

enum class StartMode { Play, Record, Replay };

struct StartOptions {
  StartMode mode;
  bool unpaced;     // --fast: a replay's frames as fast as they come
  char path[1024];  // the file recorded to or played
};

enum class StartChoice {
  Run,      // start the program
  Done,     // --help or --version was answered: end with 0
  Refused,  // the command line is wrong: a line said why, with the usage; the start fails
};
// Reads the command line, before anything is taken.
StartChoice ReadCommandLine();
// What the last ReadCommandLine found.
const StartOptions& Options();
