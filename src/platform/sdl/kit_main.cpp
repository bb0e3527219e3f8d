// The process entry of the program: main hands over to the game's WinMain.
#include "../kit.h"

int main() {
  char noCommandLine[] = "";
  return WinMain(nullptr, nullptr, noCommandLine, 0);
}
