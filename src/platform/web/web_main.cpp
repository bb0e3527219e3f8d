// The page's entry: main hands over to the game's WinMain and tells the page how it ended.
#include <emscripten.h>

#include "platform/web/web_kit.h"

extern "C" int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);

EM_JS(void, PageEnded, (int code), { Quillomarsh.ended(code); });

int main() {
  char noCommandLine[] = "";
  int code = WinMain(nullptr, nullptr, noCommandLine, 0);
  if (code == 0) code = webkit::ExitCodeAsked();  // a replay that differed
  PageEnded(code);
  return code;
}
