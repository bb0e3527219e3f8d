// The three buttons in the top-left corner: green grass, red dog, and the blue switch.
#pragma once

// With the left button held, applies every button whose hit area holds the pointer.
void UpdateKindButtons();
// Draws the green, red and blue buttons, each filled when its state is on, outlined otherwise.
void DrawKindButtons();
