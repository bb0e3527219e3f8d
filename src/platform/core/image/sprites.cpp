// The program's sprites: KitLoadSprite with its second look in the installed data folder, the
// table the drawing calls read, and what the user is told of those refused.
#include "platform/core/image/sprites.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/image/sprite_file.h"
#include "platform/core/log.h"
#include "platform/core/replay/replay_session.h"

namespace {

std::vector<Sprite565> sprites;  // filled at start-up only, freed at KitEnd
char refusedSprites[256] = "";   // the names of those refused, for the error stream

}  // namespace

const Sprite565* SpriteOf(SpriteHandle sprite) {
  if (sprite < 0 || sprite >= static_cast<int>(sprites.size())) return nullptr;
  return &sprites[sprite];
}

void TellOfRefusedSprites() {
  if (refusedSprites[0] == '\0') return;
  std::error_code error;
  std::string here = std::filesystem::current_path(error).string();
  if (error) here = "the current directory";
  char data[1024] = "";
  bool installed = BackendInstalledDataFolder(data, sizeof data);
  TellUser("running without %s: not found or not usable in %s%s%s (Log.txt says why)",
           refusedSprites, here.c_str(), installed ? " nor in " : "", installed ? data : "");
  refusedSprites[0] = '\0';
}

bool InInstalledDataFolder(char* folder, std::size_t size) {
  if (size == 0) return false;
  folder[0] = '\0';
  if (!BackendInstalledDataFolder(folder, size)) {
    folder[0] = '\0';
    return false;
  }
  if (!BackendIsCurrentDirectory(folder)) folder[0] = '\0';
  return folder[0] != '\0';
}

void FreeSprites() {
  refusedSprites[0] = '\0';
  sprites.clear();
  sprites.shrink_to_fit();
}

SpriteHandle KitLoadSprite(const char* fileName) {
  Rgb565Image image;
  char why[512];
  bool missing = false;
  bool loaded = LoadSpriteImage(fileName, image, why, sizeof why, &missing);
  // Nothing of that name here: an installed program finds its own in its data folder (one
  // started from a shell in the home folder, say).
  char folder[1024] = "";
  if (!loaded && missing && !BackendInstalledDataFolder(folder, sizeof folder)) folder[0] = '\0';
  if (folder[0] != '\0') {
    char path[1300];
    std::snprintf(path, sizeof path, "%s%s", folder, fileName);
    char whyThere[512];
    loaded = LoadSpriteImage(path, image, whyThere, sizeof whyThere, &missing);
    if (!loaded && missing) folder[0] = '\0';  // not there either: the first reason stands
    if (!loaded && !missing) std::snprintf(why, sizeof why, "%s", whyThere);
  }
  const char* from = folder[0] != '\0' ? ", in " : "";
  SessionSpriteLoaded(fileName, loaded ? &image : nullptr);
  if (!loaded) {
    Log("sprite \"%s\" refused: %s%s%s", fileName, why, from, folder);
    std::size_t used = std::strlen(refusedSprites);
    std::snprintf(refusedSprites + used, sizeof refusedSprites - used, "%s%s", used > 0 ? ", " : "",
                  fileName);
    return kNoSprite;
  }
  Log("sprite \"%s\" loaded: %dx%d%s%s", fileName, image.width, image.height, from, folder);
  sprites.push_back(MakeSprite565(std::move(image)));
  return static_cast<SpriteHandle>(sprites.size() - 1);
}
