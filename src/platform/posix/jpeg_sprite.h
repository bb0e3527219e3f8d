// Sprite decoding with libjpeg, into RGB565 pixels; errors come back as reasons.
#pragma once

#include <cstddef>

#include "platform/core/rgb565.h"

// Decodes a JPEG held in memory. On failure returns false and puts the reason into why ("not a
// usable JPEG: ..."), leaving image empty. Warnings that lose pixels are failures; the others,
// which image editors and cameras commonly cause, are not.
bool DecodeJpegBytes(const unsigned char* data, std::size_t size, Rgb565Image& image, char* why,
                     std::size_t whySize);
