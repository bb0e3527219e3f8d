// The input the game reads: the pointer and the buttons as the kit reports them, or as the
// recording being played says they were; a session recorded keeps each answer.
#include <algorithm>

#include "platform/core/backend.h"
#include "platform/core/replay/replay_session.h"
#include "platform/kit.h"

KitPointer KitReadPointer() {
  if (SessionPlaysInput()) return PlayedPointer();
  KitPointer pointer = BackendReadPointer();
  // Held within what a replay may say, so that every session recorded can be played.
  pointer.x = std::clamp(pointer.x, -kPointerReach, kPointerReach);
  pointer.y = std::clamp(pointer.y, -kPointerReach, kPointerReach);
  SessionInputRead({true, pointer.x, pointer.y, 0});
  return pointer;
}

int KitReadButtons() {
  if (SessionPlaysInput()) return PlayedButtons();
  int buttons = BackendReadButtons() & (kButtonLeft | kButtonRight | kButtonMiddle);
  SessionInputRead({false, 0, 0, buttons});
  return buttons;
}
