// Sprite decoding with libjpeg: its verdict taken from what libjpeg itself reports on the way
// (its warnings, whether the data ended before the end marker, the coefficient bits each
// component was given), and errors returned as reasons, never as the end of the process.
#include "platform/core/image/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, whose settings decide which messages it names.
#include <jerror.h>

namespace {

// libjpeg reports fatal errors through error_exit, warnings through emit_message.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];  // the first reason to refuse the picture
  char ended[JMSG_LENGTH_MAX];    // "" or why the data ended before its end marker
  bool lost;                      // libjpeg warned that pixels were not decoded
  unsigned scanned;               // the components some scan has held, a bit each
};

JpegErrors& Errors(j_common_ptr info) {
  return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void ExitToCaller(j_common_ptr info) {
  JpegErrors& errors = Errors(info);
  if (info->err->msg_code == JERR_EMPTY_IMAGE) {
    // The frame header says so before libjpeg's own words, which blame a DNL marker.
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    std::snprintf(errors.message, sizeof errors.message, "picture of %ux%u has no pixels",
                  decompress->image_width, decompress->image_height);
  } else {
    info->err->format_message(info, errors.message);
  }
  std::longjmp(errors.jump, 1);
}

// Warnings that mean pixels were not decoded: libjpeg goes on, filling them with gray. The end
// of the data before the end marker is no loss by itself: libjpeg then reads one it makes up,
// and the picture is whole if everything before it was there. Every other warning (bytes
// between segments, an unknown JFIF version or Adobe transform, a bad ICC profile) leaves the
// picture whole, as image editors and cameras often write them.
constexpr int kPixelsLostWarnings[] = {
    JWRN_HIT_MARKER,         // a scan's data ended before its last block
    JWRN_HUFF_BAD_CODE,      // corrupt entropy-coded data
    JWRN_MUST_RESYNC,        // lost restart markers: rows skipped
    JWRN_BOGUS_PROGRESSION,  // scans that do not add up to whole coefficients
};

// Level -1 is a warning about the data itself.
void NoteWarning(j_common_ptr info, int level) {
  JpegErrors& errors = Errors(info);
  if (level >= 0) return;
  int code = info->err->msg_code;
  if (code == JWRN_JPEG_EOF) {
    if (errors.ended[0] == '\0') info->err->format_message(info, errors.ended);
    return;
  }
  bool lost = false;
  for (int pixelsLost : kPixelsLostWarnings)
    lost = lost || code == pixelsLost;
  if (!lost || errors.lost) return;
  errors.lost = true;
  info->err->format_message(info, errors.message);
}

// Called between the steps of reading the data: notes the components of the scan being read
// and ends a picture of too many scans (a progressive JPEG can hold thousands of tiny ones that
// take minutes to decode; no sprite needs more than a few dozen).
void WatchScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  JpegErrors& errors = Errors(info);
  if (decompress->input_scan_number > kSpriteMaxScans) {
    std::snprintf(errors.message, sizeof errors.message, "more than %d scans", kSpriteMaxScans);
    std::longjmp(errors.jump, 1);
  }
  for (int i = 0; i < decompress->comps_in_scan; i++)
    errors.scanned |= 1u << decompress->cur_comp_info[i]->component_index;
}

constexpr long kMaxDecoderMemory = 128L * 1024 * 1024;

// Whether the picture is whole though its data ended before the end marker: every component
// was in a scan and, in a progressive picture, every coefficient came to its last bit (its
// scans may stop anywhere and still make a picture, only a coarse one). Read once the data has
// been taken in, before the picture's memory is freed.
bool WholeWithoutItsEnd(j_decompress_ptr info, const JpegErrors& errors) {
  for (int c = 0; c < info->num_components; c++) {
    if ((errors.scanned & 1u << c) == 0) return false;
    if (!info->progressive_mode) continue;
    for (int k = 0; k < DCTSIZE2; k++) {
      if (info->coef_bits[c][k] != 0) return false;
    }
  }
  return true;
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

// Refuses the picture for what libjpeg reported: the data's early end first, as what followed
// it (gray blocks, a made-up end marker read as data) only comes of it.
bool Refused(JpegErrors* errors) {
  if (errors->ended[0] != '\0')
    std::snprintf(errors->message, sizeof errors->message, "%s", errors->ended);
  return false;
}

// The part that libjpeg may jump out of. It holds no object with a destructor, so the jump
// skips nothing; the caller owns the decompressor, the pixels and the row buffer.
bool DecodeWithLibjpeg(jpeg_decompress_struct* info, JpegErrors* errors, const unsigned char* data,
                       std::size_t size, Rgb565Image* image, std::vector<JSAMPLE>* row) {
  if (setjmp(errors->jump) != 0) return Refused(errors);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));  // refuses empty input by jumping
  jpeg_read_header(info, TRUE);
  if (info->arith_code) {
    // libjpeg decodes arithmetic coding, which many decoders elsewhere never took up: refused,
    // as the lossless and hierarchical processes libjpeg refuses itself.
    std::snprintf(errors->message, sizeof errors->message,
                  "Unsupported JPEG process: SOF type 0x%02x",
                  info->progressive_mode ? 0xCA : 0xC9);
    return false;
  }
  if (info->image_width > kSpriteMaxSide || info->image_height > kSpriteMaxSide) {
    std::snprintf(errors->message, sizeof errors->message, "picture of %ux%u is over %dx%d",
                  info->image_width, info->image_height, kSpriteMaxSide, kSpriteMaxSide);
    return false;
  }
  bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  bool invertedCmyk = info->saw_Adobe_marker;
  // A picture of several scans is taken in whole here.
  jpeg_start_decompress(info);
  WatchScans(reinterpret_cast<j_common_ptr>(info));
  if (errors->lost || (errors->ended[0] != '\0' && !WholeWithoutItsEnd(info, *errors)))
    return Refused(errors);
  int width = static_cast<int>(info->output_width);
  int height = static_cast<int>(info->output_height);
  std::size_t pixels = static_cast<std::size_t>(width) * height;
  // Memory is checked, not assumed: a picture the process cannot hold is refused.
  void* room = std::malloc(pixels * sizeof(std::uint16_t));
  if (room == nullptr) {
    std::snprintf(errors->message, sizeof errors->message, "not enough memory for its %dx%d pixels",
                  width, height);
    return false;
  }
  std::free(room);
  image->width = width;
  image->height = height;
  image->pixels.assign(pixels, 0);
  row->assign(static_cast<std::size_t>(width) * info->output_components, 0);
  while (info->output_scanline < info->output_height) {
    JSAMPROW rows[1] = {row->data()};
    int y = static_cast<int>(info->output_scanline);
    if (jpeg_read_scanlines(info, rows, 1) != 1) break;
    ConvertRow(row->data(), info->out_color_space, invertedCmyk, width,
               image->pixels.data() + static_cast<std::size_t>(y) * width);
  }
  if (errors->lost) return Refused(errors);
  jpeg_finish_decompress(info);
  return !errors->lost || Refused(errors);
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
  errors.ended[0] = '\0';
  errors.lost = false;
  errors.scanned = 0;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = WatchScans;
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
