// The process entry of the program: main hands over to the game's WinMain.
#include "platform/posix/process_posix.h"

// The game's entry, as Windows would call it; the command line and show state are unused.
extern "C" int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);

int main() {
  OpenClosedStandardStreams();
  EndOnHangupAsOnTerminate();
  char noCommandLine[] = "";
  return WinMain(nullptr, nullptr, noCommandLine, 0);
}
