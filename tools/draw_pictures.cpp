// Draws the program's pictures: the four sprites (JPEG on black), the window icon (RGBA PAM,
// compiled in) and the desktop and web app icons (PNG at 32 to 512 pixels).
//
// Usage: draw_pictures <assets-dir> <res-dir>. The shapes are simple anti-aliased geometry, so
// anyone can change a pose here and redraw them all with `make pictures`.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

struct Color {
  float r, g, b;
};

// One filled shape with an optional outline; points are tested against it in picture units.
struct Shape {
  enum Type { Ellipse, Capsule, Arc } type;
  float x, y;   // centre (Ellipse, Arc) or first end (Capsule)
  float a, b;   // radii (Ellipse), second end (Capsule), radius and half width (Arc)
  float angle;  // rotation (Ellipse), or the arc's half opening around straight down (Arc)
  float width;  // capsule radius
  Color fill;
  float outline;  // outline thickness, 0 for none
  Color edge;
};

// Signed distance-like value: negative inside, roughly in picture units.
float Distance(const Shape& s, float px, float py) {
  float dx = px - s.x, dy = py - s.y;
  switch (s.type) {
    case Shape::Ellipse: {
      float c = std::cos(s.angle), n = std::sin(s.angle);
      float u = dx * c + dy * n, v = -dx * n + dy * c;
      float k = std::sqrt((u * u) / (s.a * s.a) + (v * v) / (s.b * s.b));
      return (k - 1.0f) * std::min(s.a, s.b);
    }
    case Shape::Capsule: {
      float ex = s.a - s.x, ey = s.b - s.y;
      float t = std::clamp((dx * ex + dy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
      float qx = dx - ex * t, qy = dy - ey * t;
      return std::sqrt(qx * qx + qy * qy) - s.width;
    }
    case Shape::Arc: {
      // The lower part of a circle (a smile, a closed eye) of radius a, half width b.
      float angle = std::atan2(dx, dy);  // 0 points straight down
      if (std::fabs(angle) > s.angle) {
        float ends[2] = {s.angle, -s.angle};
        float best = 1e9f;
        for (float e : ends) {
          float ex = s.x + s.a * std::sin(e), ey = s.y + s.a * std::cos(e);
          best = std::min(best, std::hypot(px - ex, py - ey) - s.b);
        }
        return best;
      }
      return std::fabs(std::hypot(dx, dy) - s.a) - s.b;
    }
  }
  return 1e9f;
}

struct Picture {
  int width, height;
  std::vector<Color> color;
  std::vector<float> alpha;
};

// Renders shapes in order (later ones on top), 4x4 samples per pixel, onto transparency.
Picture Render(int width, int height, const std::vector<Shape>& shapes, float scale, float offX,
               float offY) {
  Picture p{width, height, std::vector<Color>(width * height, {0, 0, 0}),
            std::vector<float>(width * height, 0.0f)};
  constexpr int kSamples = 4;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      Color sum{0, 0, 0};
      int hits = 0;
      for (int sy = 0; sy < kSamples; sy++) {
        for (int sx = 0; sx < kSamples; sx++) {
          float px = (x + (sx + 0.5f) / kSamples - offX) / scale;
          float py = (y + (sy + 0.5f) / kSamples - offY) / scale;
          const Color* top = nullptr;
          for (const Shape& s : shapes) {
            float d = Distance(s, px, py);
            if (d < 0)
              top = &s.fill;
            else if (d < s.outline)
              top = &s.edge;
          }
          if (top != nullptr) {
            sum.r += top->r, sum.g += top->g, sum.b += top->b;
            hits++;
          }
        }
      }
      if (hits > 0) {
        p.color[y * width + x] = {sum.r / hits, sum.g / hits, sum.b / hits};
        p.alpha[y * width + x] = static_cast<float>(hits) / (kSamples * kSamples);
      }
    }
  }
  return p;
}

constexpr Color kInk{46, 34, 40};  // outlines: dark, but far enough from black to survive the key

Shape Ellipse(float x, float y, float rx, float ry, Color fill, float outline = 0,
              float angle = 0) {
  return {Shape::Ellipse, x, y, rx, ry, angle, 0, fill, outline, kInk};
}
Shape Capsule(float x1, float y1, float x2, float y2, float radius, Color fill, float outline = 0) {
  return {Shape::Capsule, x1, y1, x2, y2, 0, radius, fill, outline, kInk};
}
Shape Arc(float x, float y, float radius, float halfWidth, float opening, Color fill) {
  return {Shape::Arc, x, y, radius, halfWidth, opening, 0, fill, 0, kInk};
}

// The little creature, 32 x 50: a round green body with a sprout on its head over the stem.
std::vector<Shape> Creature() {
  const Color body{132, 204, 92}, belly{186, 232, 140}, leaf{72, 168, 64}, white{250, 250, 245},
      pupil{34, 30, 52}, cheek{240, 150, 150};
  return {
      Capsule(16, 20, 16, 8, 1.3f, leaf, 1.0f),
      Ellipse(10, 7, 6, 3, leaf, 1.0f, 0.5f),
      Ellipse(22, 7, 6, 3, leaf, 1.0f, -0.5f),
      Ellipse(10, 45, 5, 3.5f, body, 1.2f),
      Ellipse(22, 45, 5, 3.5f, body, 1.2f),
      Ellipse(16, 32, 14.5f, 13.5f, body, 1.5f),
      Ellipse(16, 37, 8, 6, belly),
      Ellipse(11, 29, 3.2f, 4.2f, white, 0.8f),
      Ellipse(21, 29, 3.2f, 4.2f, white, 0.8f),
      Ellipse(11.6f, 30, 1.8f, 2.4f, pupil),
      Ellipse(21.6f, 30, 1.8f, 2.4f, pupil),
      Ellipse(6.5f, 35, 2.2f, 1.4f, cheek),
      Ellipse(25.5f, 35, 2.2f, 1.4f, cheek),
      Arc(16, 33, 3, 0.7f, 0.9f, pupil),
  };
}

enum class Pose { Grab, Normal, Blink };

// The keeper, 296 x 290, whose belly (148, 145) sits under the pointer.
std::vector<Shape> Keeper(Pose pose) {
  const Color fur{250, 196, 88}, belly{255, 232, 170}, white{252, 252, 248}, pupil{30, 28, 56},
      cheek{244, 140, 132}, mouth{150, 36, 48}, tongue{236, 110, 120}, paw{236, 168, 70};
  std::vector<Shape> s = {
      Ellipse(92, 52, 26, 30, fur, 4, -0.4f),  // ears
      Ellipse(204, 52, 26, 30, fur, 4, 0.4f),   Ellipse(92, 56, 13, 16, cheek, 0, -0.4f),
      Ellipse(204, 56, 13, 16, cheek, 0, 0.4f), Ellipse(108, 264, 34, 18, paw, 4),  // feet
      Ellipse(188, 264, 34, 18, paw, 4),
  };
  if (pose == Pose::Grab) {  // arms raised, paws open to drop a creature
    s.push_back(Capsule(60, 150, 26, 62, 17, fur, 4));
    s.push_back(Capsule(236, 150, 270, 62, 17, fur, 4));
    s.push_back(Ellipse(26, 52, 21, 19, paw, 4));
    s.push_back(Ellipse(270, 52, 21, 19, paw, 4));
  } else {  // arms resting at the sides
    s.push_back(Capsule(62, 150, 28, 214, 17, fur, 4));
    s.push_back(Capsule(234, 150, 268, 214, 17, fur, 4));
    s.push_back(Ellipse(28, 218, 20, 18, paw, 4));
    s.push_back(Ellipse(268, 218, 20, 18, paw, 4));
  }
  s.push_back(Ellipse(148, 150, 104, 102, fur, 5));
  s.push_back(Ellipse(148, 190, 62, 50, belly));
  if (pose == Pose::Blink) {
    s.push_back(Arc(112, 118, 17, 3.5f, 1.2f, pupil));
    s.push_back(Arc(184, 118, 17, 3.5f, 1.2f, pupil));
  } else {
    s.push_back(Ellipse(112, 124, 18, 24, white, 3.5f));
    s.push_back(Ellipse(184, 124, 18, 24, white, 3.5f));
    float look = pose == Pose::Grab ? -8 : 3;  // grabbing, it looks up at what it holds
    s.push_back(Ellipse(114, 128 + look, 10, 13, pupil));
    s.push_back(Ellipse(182, 128 + look, 10, 13, pupil));
    s.push_back(Ellipse(118, 122 + look, 3.5f, 4.5f, white));
    s.push_back(Ellipse(186, 122 + look, 3.5f, 4.5f, white));
  }
  s.push_back(Ellipse(78, 160, 15, 9, cheek));
  s.push_back(Ellipse(218, 160, 15, 9, cheek));
  if (pose == Pose::Grab) {
    s.push_back(Ellipse(148, 172, 20, 18, mouth, 3.5f));
    s.push_back(Ellipse(148, 181, 12, 7, tongue));
  } else {
    s.push_back(Arc(148, 150, 22, 3.5f, 0.9f, pupil));
  }
  return s;
}

bool WriteJpeg(const std::string& path, const Picture& p) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = p.width;
  info.image_height = p.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 97, TRUE);
  for (int c = 0; c < 3; c++) {  // full-resolution colour keeps the edges against black clean
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(p.width * 3);
  while (info.next_scanline < info.image_height) {
    int y = info.next_scanline;
    for (int x = 0; x < p.width; x++) {
      const Color& c = p.color[y * p.width + x];
      float a = p.alpha[y * p.width + x];  // composed over the black background
      row[3 * x] = static_cast<JSAMPLE>(std::lround(c.r * a));
      row[3 * x + 1] = static_cast<JSAMPLE>(std::lround(c.g * a));
      row[3 * x + 2] = static_cast<JSAMPLE>(std::lround(c.b * a));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

bool WritePam(const std::string& path, const Picture& p) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
               p.width, p.height);
  for (int i = 0; i < p.width * p.height; i++) {
    unsigned char px[4] = {static_cast<unsigned char>(std::lround(p.color[i].r)),
                           static_cast<unsigned char>(std::lround(p.color[i].g)),
                           static_cast<unsigned char>(std::lround(p.color[i].b)),
                           static_cast<unsigned char>(std::lround(p.alpha[i] * 255))};
    std::fwrite(px, 1, 4, file);
  }
  return std::fclose(file) == 0;
}

bool WritePng(const std::string& path, const Picture& p) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(p.width * 4);
  for (int y = 0; y < p.height; y++) {
    for (int x = 0; x < p.width; x++) {
      const Color& c = p.color[y * p.width + x];
      row[4 * x] = static_cast<png_byte>(std::lround(c.r));
      row[4 * x + 1] = static_cast<png_byte>(std::lround(c.g));
      row[4 * x + 2] = static_cast<png_byte>(std::lround(c.b));
      row[4 * x + 3] = static_cast<png_byte>(std::lround(p.alpha[y * p.width + x] * 255));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// A Windows icon file of 32-bit pictures with alpha, for the program's icon resource 1.
bool WriteIco(const std::string& path, const std::vector<Picture>& pictures) {
  std::vector<unsigned char> out;
  auto put16 = [&](unsigned v) { out.push_back(v & 255), out.push_back(v >> 8 & 255); };
  auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(0), put16(1), put16(static_cast<unsigned>(pictures.size()));
  unsigned offset = 6 + 16 * static_cast<unsigned>(pictures.size());
  std::vector<unsigned> sizes;
  for (const Picture& p : pictures) {
    unsigned maskRow = ((p.width + 31) / 32) * 4;
    unsigned size = 40 + p.width * p.height * 4 + maskRow * p.height;
    out.push_back(static_cast<unsigned char>(p.width)),
        out.push_back(static_cast<unsigned char>(p.height));
    out.push_back(0), out.push_back(0), put16(1), put16(32), put32(size), put32(offset);
    offset += size;
    sizes.push_back(size);
  }
  for (const Picture& p : pictures) {
    put32(40), put32(p.width), put32(p.height * 2), put16(1), put16(32), put32(0), put32(0);
    put32(0), put32(0), put32(0), put32(0);
    for (int y = p.height - 1; y >= 0; y--) {  // bottom-up BGRA rows
      for (int x = 0; x < p.width; x++) {
        const Color& c = p.color[y * p.width + x];
        out.push_back(static_cast<unsigned char>(std::lround(c.b)));
        out.push_back(static_cast<unsigned char>(std::lround(c.g)));
        out.push_back(static_cast<unsigned char>(std::lround(c.r)));
        out.push_back(static_cast<unsigned char>(std::lround(p.alpha[y * p.width + x] * 255)));
      }
    }
    out.insert(out.end(), ((p.width + 31) / 32) * 4 * p.height, 0);  // the mask: alpha decides
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(out.data(), 1, out.size(), file);
  return std::fclose(file) == 0;
}

// The creature standing in a square of `side` pixels, as the icons show it.
Picture Icon(int side) {
  float unit = side / 32.0f;
  return Render(side, side, Creature(), 0.62f * unit, 6.1f * unit, 1.0f * unit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <assets-dir> <res-dir>\n", argv[0]);
    return 2;
  }
  std::string assets = argv[1], res = argv[2];
  bool ok = WriteJpeg(assets + "/ubo1.jpg", Render(32, 50, Creature(), 1, 0, 0)) &&
            WriteJpeg(assets + "/ubo2.jpg", Render(296, 290, Keeper(Pose::Grab), 1, 0, 0)) &&
            WriteJpeg(assets + "/ubo3.jpg", Render(296, 290, Keeper(Pose::Normal), 1, 0, 0)) &&
            WriteJpeg(assets + "/ubo4.jpg", Render(296, 290, Keeper(Pose::Blink), 1, 0, 0)) &&
            WritePam(res + "/icon-32.pam", Icon(32));
  ok = ok && WriteIco(res + "/quillomarsh.ico", {Icon(32), Icon(48), Icon(16)});
  for (int side : {32, 48, 64, 128, 192, 256, 512}) {
    ok = ok && WritePng(res + "/icons/quillomarsh-" + std::to_string(side) + ".png", Icon(side));
  }
  if (!ok) std::perror("draw_pictures");
  return ok ? 0 : 1;
}
