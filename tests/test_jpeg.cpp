// Making test JPEGs in memory with libjpeg.
#include "test_jpeg.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

// Compresses a generated picture into a JPEG held in memory, and offers helpers that write bytes
// to a file and make a scratch directory. The colour callback is asked for each pixel, row by row
// from the top, and kind selects the colour space, coding process and scan layout. The libjpeg
// calls depend on their order: input format, defaults, overrides of those defaults, start, rows,
// finish.
std::vector<unsigned char> MakeJpeg(int width, int height, JpegKind kind,
                                    const std::function<TestRgb(int x, int y)>& colour,
                                    bool fullChroma) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error manager must be in place before the compressor is created. Its standard handler ends
  // the program on a fatal error, so no failure is returned to the caller.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer makes libjpeg allocate and grow the memory itself; it is freed
  // here once the bytes have been copied.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  int components = kind == JpegKind::Grayscale ? 1 : kind == JpegKind::AdobeCmyk ? 4 : 3;
  info.input_components = components;
  info.in_color_space = kind == JpegKind::Grayscale   ? JCS_GRAYSCALE
                        : kind == JpegKind::AdobeCmyk ? JCS_CMYK
                                                      : JCS_RGB;
  // The defaults follow from the input colour space set above and would overwrite the choices made
  // below if called later.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&info);
  if (kind == JpegKind::Arithmetic) info.arith_code = TRUE;
  if (kind == JpegKind::Restarts) info.restart_in_rows = 1;  // a restart marker every MCU row
  // Coefficient 0 of all three channels comes first in one shared scan, then 1 to 63 of each
  // channel alone, because a progressive scan of those may hold only one channel.
  static const jpeg_scan_info kAveragesFirst[] = {{3, {0, 1, 2}, 0, 0, 0, 0},
                                                  {1, {0}, 1, 63, 0, 0},
                                                  {1, {1}, 1, 63, 0, 0},
                                                  {1, {2}, 1, 63, 0, 0}};
  static const jpeg_scan_info kScanPerChannel[] = {
      {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
  if (kind == JpegKind::ScanPerChannel) {
    info.scan_info = kScanPerChannel;
    info.num_scans = 3;
  }
  if (kind == JpegKind::AveragesFirst) {
    info.scan_info = kAveragesFirst;
    info.num_scans = 4;
    info.optimize_coding = TRUE;
  }
  // Colour pictures default to 2 by 2 sampling for the first channel and 1 by 1 for the others;
  // making them equal stores chroma at full resolution.
  if (fullChroma) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; x++) {
      TestRgb c = colour(x, y);
      JSAMPLE* px = &row[static_cast<std::size_t>(x) * components];
      if (kind == JpegKind::Grayscale) {
        px[0] = static_cast<JSAMPLE>(c.r);
      } else if (kind == JpegKind::AdobeCmyk) {  // inverted: 255 is no ink
        px[0] = static_cast<JSAMPLE>(c.r);
        px[1] = static_cast<JSAMPLE>(c.g);
        px[2] = static_cast<JSAMPLE>(c.b);
        px[3] = 255;
      } else {
        px[0] = static_cast<JSAMPLE>(c.r);
        px[1] = static_cast<JSAMPLE>(c.g);
        px[2] = static_cast<JSAMPLE>(c.b);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing flushes the last data and sets buffer and size, so neither may be read earlier.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

#ifndef _WIN32  // the Windows tests make their folders through std::filesystem
std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quillomarsh-test-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern then holds the real path. Removing
  // the directory is left to the caller.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}
#endif
