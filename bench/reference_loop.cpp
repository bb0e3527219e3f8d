// A peer the program is measured against: a bare SDL2 loop on SDL's default renderer that shows a
// white 640 x 480 RGB565 streaming texture 60 times a second and does nothing else. Prints its
// frame count at exit.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("Reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  if (window == nullptr || renderer == nullptr || texture == nullptr) return 1;
  std::vector<std::uint16_t> pixels(640 * 480);
  const std::uint64_t frequency = SDL_GetPerformanceFrequency();
  std::uint64_t next = SDL_GetPerformanceCounter();
  long frames = 0;
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) running = false;
    }
    std::fill(pixels.begin(), pixels.end(), 0xFFFF);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 2);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    // The usual cap for a loop whose vsync may not wait: sleep off what is left of the frame.
    next += frequency / 60;
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (now < next) {
      SDL_Delay(static_cast<Uint32>((next - now) * 1000 / frequency));
    } else {
      next = now;
    }
    SDL_RenderPresent(renderer);
    frames++;
  }
  std::printf("frames %ld\n", frames);
  SDL_Quit();
  return 0;
}
