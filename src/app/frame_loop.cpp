// The program's entry and its one loop: start-up, the frame, and the pointer sprite.
#include "app/frame_loop.h"

#include <cmath>
#include <cstdint>

#include "app/app_state.h"
#include "creatures/creature.h"
#include "ui/kind_buttons.h"

namespace {

// The pointer sprite is drawn with this pixel under the pointer.
constexpr int kCursorHotX = 148;
constexpr int kCursorHotY = 145;

void LoadSprites() {
  creatureSprite = KitLoadSprite("ubo1.jpg");
  grabSprite = KitLoadSprite("ubo2.jpg");
  cursorSprite = KitLoadSprite("ubo3.jpg");
  blinkSprite = KitLoadSprite("ubo4.jpg");
}

void ReadPointer() {
  KitPointer pointer = KitReadPointer();
  pointerX = pointer.x;
  pointerY = pointer.y;
}

// Each test asks the kit again, so one frame can see a button change half-way.
bool ButtonHeld(int button) {
  return (KitReadButtons() & button) != 0;
}

bool IsWholeMultiple(double value, double divisor) {
  double quotient = value / divisor;
  return quotient == std::floor(quotient);
}

}  // namespace

SpriteHandle ChooseCursorSprite() {
  if (ButtonHeld(kButtonLeft)) return grabSprite;
  if (IsWholeMultiple(frameCounter, 59.0) || IsWholeMultiple(frameCounter, 60.0))
    return blinkSprite;
  return cursorSprite;
}

bool RunFrame() {
  if (KitClearScreen() != 0) return false;
  KitClearMessages();
  KitDrawRect(0, 0, kScreenWidth, kScreenHeight, KitMakeColor(255, 255, 255), true);
  ReadPointer();
  KitDrawSprite(HeldInInt32(std::int64_t{pointerX} - kCursorHotX),
                HeldInInt32(std::int64_t{pointerY} - kCursorHotY), ChooseCursorSprite(), true);
  if (ButtonHeld(kButtonLeft)) SpawnCreature();
  UpdateCreatures();
  if (ButtonHeld(kButtonRight)) RemoveLastCreature();
  frameCounter += 1.0;
  DrawCreatures();
  UpdateKindButtons();
  DrawKindButtons();
  KitPresent();
  return KitPumpMessages() == 0;
}

void RunFrames() {
  LoadSprites();
  if (KitPumpMessages() != 0) return;
  while (RunFrame()) {
  }
}

extern "C" int WinMain(void*, void*, char*, int) {
  KitSetWindowIcon(kIconResource);
  KitSetWindowed(true);
  KitSetWindowScale(1.0, 1.0);
  KitSetAlwaysRun(false);
  KitSetWindowTitle(kWindowTitle);
  KitSetScreenMode(kScreenWidth, kScreenHeight, kScreenBits, kRefreshHz);
  if (KitInit() == -1) return kExitFailedStart;
  if (KitSetDrawTargetBack() != 0) return kExitFailedStart;  // the kit is left as it is here
  RunFrames();
  KitEnd();
  return 0;
}
