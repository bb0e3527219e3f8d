// Sprite decoding with libjpeg: errors come back as reasons, never as the end of the process.
#include "jpeg_sprite.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, whose settings decide which messages it names.
#include <jerror.h>

#include "platform/core/kit_core.h"
#include "platform/core/sprite_file.h"

namespace {

// libjpeg reports fatal errors through error_exit; ours jumps back to the decoding function.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool corrupt;  // libjpeg warned that pixels were lost
};

void ExitToCaller(j_common_ptr info) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings that mean pixels were not decoded: libjpeg goes on, filling them with gray. Every
// other warning (bytes between segments, an unknown JFIF version or Adobe transform, a bad ICC
// profile) leaves the picture whole, as image editors and cameras often write them.
constexpr int kPixelsLostWarnings[] = {
    JWRN_JPEG_EOF,           // premature end of the file
    JWRN_HIT_MARKER,         // a segment's data ended early
    JWRN_HUFF_BAD_CODE,      // corrupt entropy-coded data
    JWRN_ARITH_BAD_CODE,     // the same, arithmetic-coded
    JWRN_MUST_RESYNC,        // lost restart markers: rows skipped
    JWRN_BOGUS_PROGRESSION,  // scans that do not add up to whole coefficients
};

// Level -1 is a warning about the data itself; keep the first that loses pixels.
void NoteWarning(j_common_ptr info, int level) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level >= 0 || errors->corrupt) return;
  bool lost = false;
  for (int code : kPixelsLostWarnings)
    lost = lost || info->err->msg_code == code;
  if (!lost) return;
  errors->corrupt = true;
  info->err->format_message(info, errors->message);
}

// A progressive JPEG can hold thousands of tiny scans that take minutes to decode; no sprite needs
// more than a few dozen.
constexpr int kMaxScans = 256;
constexpr long kMaxDecoderMemory = 128L * 1024 * 1024;

void LimitScans(j_common_ptr info) {
  jpeg_decompress_struct* decompress = reinterpret_cast<jpeg_decompress_struct*>(info);
  if (decompress->is_decompressor && decompress->input_scan_number > kMaxScans) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxScans);
    std::longjmp(errors->jump, 1);
  }
}

void ConvertRow(const JSAMPLE* in, J_COLOR_SPACE space, bool invertedCmyk, int width,
                std::uint16_t* out) {
  for (int x = 0; x < width; x++) {
    if (space == JCS_CMYK) {
      // Adobe writes CMYK inverted (255 = no ink); libjpeg passes it through as stored.
      int c = in[4 * x], m = in[4 * x + 1], y = in[4 * x + 2], k = in[4 * x + 3];
      if (!invertedCmyk) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      out[x] = ToRgb565(c * k / 255, m * k / 255, y * k / 255);
    } else {
      out[x] = ToRgb565(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
    }
  }
}

// The part that libjpeg may jump out of. It holds no object with a destructor, so the jump
// skips nothing; the caller owns the decompressor, the pixels and the row buffer.
bool DecodeWithLibjpeg(jpeg_decompress_struct* info, JpegErrors* errors, const unsigned char* data,
                       std::size_t size, Rgb565Image* image, std::vector<JSAMPLE>* row) {
  if (setjmp(errors->jump) != 0) return false;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));  // refuses empty input by jumping
  jpeg_read_header(info, TRUE);
  if (info->image_width > kSpriteMaxSide || info->image_height > kSpriteMaxSide) {
    std::snprintf(errors->message, sizeof errors->message, "picture of %ux%u is over %dx%d",
                  info->image_width, info->image_height, kSpriteMaxSide, kSpriteMaxSide);
    return false;
  }
  bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  bool invertedCmyk = info->saw_Adobe_marker;
  jpeg_start_decompress(info);
  int width = static_cast<int>(info->output_width);
  int height = static_cast<int>(info->output_height);
  image->width = width;
  image->height = height;
  image->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  row->assign(static_cast<std::size_t>(width) * info->output_components, 0);
  while (info->output_scanline < info->output_height) {
    JSAMPROW rows[1] = {row->data()};
    int y = static_cast<int>(info->output_scanline);
    if (jpeg_read_scanlines(info, rows, 1) != 1) break;
    ConvertRow(row->data(), info->out_color_space, invertedCmyk, width,
               image->pixels.data() + static_cast<std::size_t>(y) * width);
  }
  jpeg_finish_decompress(info);
  return !errors->corrupt;
}

}  // namespace

bool DecodeJpegBytes(const unsigned char* data, std::size_t size, Rgb565Image& image, char* why,
                     std::size_t whySize) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ExitToCaller;
  errors.base.emit_message = NoteWarning;
  errors.message[0] = '\0';
  errors.corrupt = false;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;
  info.progress = &progress;
  std::vector<JSAMPLE> row;
  bool decoded = DecodeWithLibjpeg(&info, &errors, data, size, &image, &row);
  jpeg_destroy_decompress(&info);
  if (!decoded) {
    std::snprintf(why, whySize, "not a usable JPEG: %s", errors.message);
    image = Rgb565Image{};
  }
  return decoded;
}

bool DecodeSpriteJpeg(const unsigned char* data, std::size_t size, Rgb565Image& image, char* why,
                      std::size_t whySize) {
  return DecodeJpegBytes(data, size, image, why, whySize);
}
