// What the parts of the web kit share: the page's input as the browser last reported it, and the
// calls into the page's JavaScript.
#pragma once

#include <cstdint>

#include "platform/core/backend.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace webkit {

// Written by the page's event handlers straight into this memory, read by the kit.
struct PageInput {
  std::int32_t pointerX;  // screen pixels, not clamped to the canvas
  std::int32_t pointerY;
  std::int32_t buttons;  // kButtonLeft | kButtonRight | kButtonMiddle
  std::int32_t active;   // the page is visible and its window has the focus
  std::int32_t closed;   // the page is being left
};

PageInput& Input();

// The exit code the core asked for at the end (BackendExit), which the page's main hands on.
int ExitCodeAsked();

}  // namespace webkit
