// A kit for tests: it scripts the pointer, the buttons, random numbers and the window's close,
// and records every call the game makes, in order, as one line of text each.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit.h"

namespace fake {

struct Script {
  int initResult = 0;
  int drawTargetResult = 0;
  int closeAfterFrames = 0;  // KitPumpMessages reports the window closed once this many presents
                             // have happened (0: at the pump before the first frame)
  std::function<KitPointer(int frame)> pointer = [](int) { return KitPointer{320, 240}; };
  std::function<int(int frame)> buttons = [](int) { return 0; };
  std::deque<int> buttonCalls;   // if not empty, the next KitReadButtons calls take these first
  std::deque<int> randomValues;  // KitRandom returns these in turn, then randomFallback(n)
  std::function<int(int n)> randomFallback = [](int) { return 0; };
  bool record = true;                             // false: keep no record (allocates nothing)
  std::function<void(const char* text)> onPrint;  // sees every printed text, if set
  std::function<void()> onPresent;                // runs at every KitPresent, if set
};

extern Script script;
extern std::vector<std::string> calls;  // e.g. "KitDrawRect 0 0 640 480 ffffff filled"
extern int frame;                       // presents so far

// Sprite handles the fake kit hands out for "ubo1.jpg" .. "ubo4.jpg".
constexpr SpriteHandle kSprite1 = 11, kSprite2 = 12, kSprite3 = 13, kSprite4 = 14;

// Fresh script, empty record.
void Reset();
// The recorded calls whose text starts with prefix (e.g. "KitPrint").
std::vector<std::string> CallsStartingWith(const std::string& prefix);
// The texts printed to the overlay, in order.
std::vector<std::string> Printed();

}  // namespace fake
