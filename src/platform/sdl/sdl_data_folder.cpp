// Where an installed program's own files are: share/quillomarsh/ beside the bin/ folder it was
// started from, as `cmake --install` and the Debian package lay it out.
#include <SDL.h>

#include <sys/stat.h>
#include <cstdio>
#include <string>

#include "platform/core/backend.h"

bool BackendInstalledDataFolder(char* folder, std::size_t size) {
  char* base = SDL_GetBasePath();  // the program's folder, ending in "/"
  if (base == nullptr) return false;
  std::string path = base;
  SDL_free(base);
  const std::string bin = "/bin/";
  if (path.size() < bin.size() || path.compare(path.size() - bin.size(), bin.size(), bin) != 0)
    return false;  // not an installed layout: a build folder, say, with its sprites beside it
  path.replace(path.size() - bin.size(), bin.size(), "/share/quillomarsh/");
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || path.size() >= size)
    return false;
  std::snprintf(folder, size, "%s", path.c_str());
  return true;
}
