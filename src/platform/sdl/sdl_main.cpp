// The process entry of the program: main hands over to the game's WinMain.
#include "platform/posix/posix_process.h"

// The game's entry, as Windows would call it; the command line reaches the core through the kit,
// and the show state is unused.
extern "C" int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  EndOnHangupAsOnTerminate();
  KeepCommandLine(argc, argv);
  char noCommandLine[] = "";
  return WinMain(nullptr, nullptr, noCommandLine, 0);
}
