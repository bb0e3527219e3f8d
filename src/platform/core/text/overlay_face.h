// The face the program carries for its messages, for a machine with no Japanese face of its own:
// IPAGothic cut down to the characters the program shows and renamed "Quillomarsh Gothic" (a
// TrueType file in memory, generated at build time).
#pragma once

#include <cstddef>

extern const unsigned char kOverlayFace[];
extern const std::size_t kOverlayFaceSize;
constexpr char kOverlayFaceName[] = "Quillomarsh Gothic";
