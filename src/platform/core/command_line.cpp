// The command line: the options, their refusals with the usage, --help and --version.
#include "platform/core/command_line.h"

#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"

namespace {

// The usage line stands twice, here and inside kHelp, so a new option changes both. This one has
// no newline at its end, while kHelp carries its own.
constexpr char kUsage[] =
    "usage: quillomarsh [--record FILE | --replay FILE [--fast]] [--help] [--version]";
constexpr char kHelp[] =
    "Quillomarsh: drop grass and dogs on a white field with the mouse, and watch them live.\n"
    "\n"
    "usage: quillomarsh [--record FILE | --replay FILE [--fast]] [--help] [--version]\n"
    "\n"
    "  --record FILE  play as usual, and record the session to FILE as it goes\n"
    "  --replay FILE  play a recorded session back in the window, and say at the end whether\n"
    "                 every frame showed the picture it showed when it was recorded\n"
    "  --fast         with --replay: as fast as the machine goes, not 60 frames a second\n"
    "  --help         show this text\n"
    "  --version      show the program's version\n"
    "\n"
    "Without options it plays. Closing the window ends it. A replay ends with 0 when every frame\n"
    "matched or the window was closed first, 1 when a frame differed; a start that fails (a\n"
    "wrong option, a file that cannot be recorded to or played) with 255.\n";

// Emptied at the start of each ReadCommandLine. After a refusal it may hold the options read
// before the wrong word.
StartOptions options;  // as the command line gave them

// Joins the two parts with nothing between them, so the caller puts the space into one of them, as
// in " needs a FILE". A line too long for the buffer is cut, not overrun.
void Refuse(const char* what, const char* word) {
  char line[1200];
  std::snprintf(line, sizeof line, "quillomarsh: %s%s", what, word);
  BackendTellUser(line);
  BackendTellUser(kUsage);
}

}  // namespace

// Goes over the words twice: first for --help and --version, which win even after a wrong word,
// then for the options themselves. So "--bogus --help" shows the help and gives Done.
StartChoice ReadCommandLine() {
  options = {};
  int count = 0;
  const char* const* words = nullptr;
  BackendCommandLine(count, words);
  for (int i = 0; i < count; i++) {
    const char* word = words[i];
    if (std::strcmp(word, "--record") == 0 || std::strcmp(word, "--replay") == 0) {
      // With "--record --help" the help is not shown: the second pass refuses --help as a FILE
      // that starts with '-'.
      i++;  // its FILE, whatever it says, is not an option
      continue;
    }
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
      BackendWriteOut(kHelp);
      return StartChoice::Done;
    }
    if (std::strcmp(word, "--version") == 0) {
      BackendWriteOut("quillomarsh " QUILLOMARSH_VERSION "\n");
      return StartChoice::Done;
    }
  }
  for (int i = 0; i < count; i++) {
    const char* word = words[i];
    bool record = std::strcmp(word, "--record") == 0, replay = std::strcmp(word, "--replay") == 0;
    if (std::strcmp(word, "--fast") == 0) {
      // Only noted here, as --fast may come before its --replay; whether the two go together is
      // known after the last word.
      options.unpaced = true;
    } else if (record || replay) {
      // The mode leaves Play at the first of these options, so giving the same one twice is
      // refused too.
      if (options.mode != StartMode::Play) {
        Refuse("--record and --replay go alone: ", word);
        return StartChoice::Refused;
      }
      if (i + 1 == count || words[i + 1][0] == '\0') {
        Refuse(word, " needs a FILE");
        return StartChoice::Refused;
      }
      if (words[i + 1][0] == '-') {  // an option where FILE was due, never a file named so
        char line[1100];
        // The name is cut to 500 bytes in both places, which keeps the sentence, about 1070 bytes
        // at most, inside its buffer.
        std::snprintf(line, sizeof line,
                      "%s's FILE %.500s starts with '-': for a file of that name, write ./%.500s",
                      word, words[i + 1], words[i + 1]);
        Refuse(line, "");
        return StartChoice::Refused;
      }
      // The terminating zero needs a byte too: 1023 bytes fit and 1024 are refused, so the copy
      // below never cuts a name.
      if (std::strlen(words[i + 1]) >= sizeof options.path) {  // never a file of another name
        Refuse(word, "'s FILE is longer than the 1023 bytes the program takes");
        return StartChoice::Refused;
      }
      options.mode = record ? StartMode::Record : StartMode::Replay;
      // Steps past FILE as well, or the next turn would refuse it as an unexpected word.
      std::snprintf(options.path, sizeof options.path, "%s", words[++i]);
    } else {
      Refuse(word[0] == '-' ? "unknown option " : "unexpected word ", word);
      return StartChoice::Refused;
    }
  }
  if (options.unpaced && options.mode != StartMode::Replay) {
    Refuse("--fast goes with --replay", "");
    return StartChoice::Refused;
  }
  return StartChoice::Run;
}

const StartOptions& Options() {
  return options;
}
