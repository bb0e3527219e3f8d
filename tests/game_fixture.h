// Shared set-up for the game's tests: a fresh program state and fake kit for every test.
#pragma once

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "fake_kit.h"
#include "fresh_game.h"

inline void ResetProgramState() {
  ResetGameState();
  creatureSprite = fake::kSprite1;
  grabSprite = fake::kSprite2;
  cursorSprite = fake::kSprite3;
  blinkSprite = fake::kSprite4;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    fake::Reset();
  }

  // Puts a creature straight into a slot. Rooted grass is placed below its stem top so that it
  // is still rising and loses life only to bites.
  static Creature& Place(int slot, CreatureKind kind, int x, int y) {
    Creature& creature = pool[slot];
    creature = Creature{500, fake::kSprite1, x,    y,      y, static_cast<int>(frameCounter),
                        1,   0x007f00,       kind, y - 100};
    return creature;
  }

  // Runs whole frames of the real loop until the fake window closes after `frames` presents.
  static void RunFramesFor(int frames) {
    fake::script.closeAfterFrames = frames;
    RunFrames();
  }
};
