// The SDL kit's overlay face: the installed IPAGothic, the face the program's own is cut from,
// where fontconfig finds it (the core rasterises it, or the program's own where it finds none).
#include <fontconfig/fontconfig.h>

#include <cstdio>

#include "platform/sdl/sdl_kit.h"

namespace {

constexpr char kSystemFamily[] = "IPAGothic";

}  // namespace

bool BackendSystemOverlayFace(char* path, std::size_t size) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  bool found = false;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(kSystemFamily));
  if (wanted != nullptr) {
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    // fontconfig always answers with some face: only IPAGothic itself will do.
    FcPattern* font = FcFontMatch(config, wanted, &result);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    found = font != nullptr && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch &&
            FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(kSystemFamily)) == 0;
    if (found) std::snprintf(path, size, "%s", reinterpret_cast<const char*>(file));
    if (font != nullptr) FcPatternDestroy(font);
    FcPatternDestroy(wanted);
  }
  FcConfigDestroy(config);
  if (!found) Log("font: fontconfig finds no %s", kSystemFamily);
  return found;
}
