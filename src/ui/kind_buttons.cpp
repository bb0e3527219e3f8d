// The kind buttons: hit tests on the held left button, and their filled or outlined boxes.
#include "ui/kind_buttons.h"

#include "app/app_state.h"

namespace {

constexpr int kButtonSize = 39;     // each box covers 39 x 39 pixels from its left edge
constexpr int kButtonStride = 40;   // the next button starts this far to the right
constexpr int kHitAreaBottom = 40;  // the hit areas reach one row lower than the boxes

constexpr int kGreenLeft = 0;
constexpr int kRedLeft = kGreenLeft + kButtonStride;
constexpr int kBlueLeft = kRedLeft + kButtonStride;

// Hit areas leave out their left column and the top row, and take in one more column and two
// more rows than the drawn box.
bool PointerOver(int left) {
  return pointerX > left && pointerX <= left + kButtonSize && pointerY > 0 &&
         pointerY <= kHitAreaBottom;
}

void DrawButton(int left, ColorValue color, bool filled) {
  KitDrawRect(left, 0, left + kButtonSize, kButtonSize, color, filled);
}

}  // namespace

void UpdateKindButtons() {
  if ((KitReadButtons() & kButtonLeft) == 0) return;
  if (PointerOver(kGreenLeft)) selectedKind = FallingGrass;
  if (PointerOver(kRedLeft)) selectedKind = Dog;
  if (PointerOver(kBlueLeft)) blueToggle = -blueToggle;
}

void DrawKindButtons() {
  DrawButton(kGreenLeft, KitMakeColor(0, 255, 0), selectedKind == FallingGrass);
  DrawButton(kRedLeft, KitMakeColor(255, 0, 0), selectedKind == Dog);
  DrawButton(kBlueLeft, KitMakeColor(0, 0, 255), blueToggle == 1);
}
