// The desktop window's presentation in software. The 8-to-32-bit conversion
// of a 1024 x 768 frame three ways, each into SDL's 32-bit window surface
// format: the game's own lookup loop (as the SDL window presents), SDL's own
// blit of an 8-bit palettised surface, and a streaming texture filled by the
// lookup and copied by SDL's software renderer. What reaches the screen
// afterwards (the X server's share) is the same for all three and is not
// timed here. Then fullscreen: a 1024 x 576 frame scaled to a 1920 x 1080
// and a 3840 x 2160 screen, against the same frame mapped one to one.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "platform/scale.h"

namespace {

constexpr int32_t WIDTH = 1024;
constexpr int32_t HEIGHT = 768;
constexpr int32_t WIDE_HEIGHT = 576;
constexpr int32_t LARGEST_SCREEN_WIDTH = 3840;
constexpr int32_t LARGEST_SCREEN_HEIGHT = 2160;

uint8_t frame[WIDTH * HEIGHT];
uint32_t lookup[256];
SDL_Color colours[256];
uint32_t screen[LARGEST_SCREEN_WIDTH * LARGEST_SCREEN_HEIGHT];

void fillFrame() {
    uint32_t x = 12345;
    for (uint8_t& b : frame) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    for (int32_t i = 0; i < 256; i++) {
        uint8_t g = static_cast<uint8_t>(i);
        colours[i] = {g, g, g, 255};
        lookup[i] = 0x010101u * static_cast<uint32_t>(i);
    }
}

SDL_Surface* windowLikeSurface() { return SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGB888); }

void ownLookup(benchmark::State& state) {
    fillFrame();
    SDL_Surface* out = windowLikeSurface();
    ScaledRect whole = {0, 0, WIDTH, HEIGHT};
    for (auto _ : state) {
        scaleFrame32(frame, WIDTH, HEIGHT, WIDTH, lookup, 0, static_cast<uint32_t*>(out->pixels), out->w, out->h,
                     out->pitch, whole);
        benchmark::DoNotOptimize(out->pixels);
    }
    SDL_FreeSurface(out);
}
BENCHMARK(ownLookup);

void sdlPalettisedBlit(benchmark::State& state) {
    fillFrame();
    SDL_Surface* out = windowLikeSurface();
    SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormatFrom(frame, WIDTH, HEIGHT, 8, WIDTH, SDL_PIXELFORMAT_INDEX8);
    SDL_SetPaletteColors(indexed->format->palette, colours, 0, 256);
    for (auto _ : state) {
        SDL_BlitSurface(indexed, nullptr, out, nullptr);
        benchmark::DoNotOptimize(out->pixels);
    }
    SDL_FreeSurface(indexed);
    SDL_FreeSurface(out);
}
BENCHMARK(sdlPalettisedBlit);

void streamingTexture(benchmark::State& state) {
    fillFrame();
    SDL_Surface* out = windowLikeSurface();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(out);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT);
    ScaledRect whole = {0, 0, WIDTH, HEIGHT};
    for (auto _ : state) {
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(texture, nullptr, &pixels, &pitch);
        scaleFrame32(frame, WIDTH, HEIGHT, WIDTH, lookup, 0, static_cast<uint32_t*>(pixels), WIDTH, HEIGHT, pitch,
                     whole);
        SDL_UnlockTexture(texture);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(out->pixels);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(out);
}
BENCHMARK(streamingTexture);

void scaleWideFrameTo(benchmark::State& state) {
    fillFrame();
    int32_t width = static_cast<int32_t>(state.range(0));
    int32_t height = static_cast<int32_t>(state.range(1));
    ScaledRect rect = letterbox(WIDTH, WIDE_HEIGHT, width, height);
    for (auto _ : state) {
        scaleFrame32(frame, WIDTH, WIDE_HEIGHT, WIDTH, lookup, 0, screen, width, height, width * 4, rect);
        benchmark::DoNotOptimize(screen);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(scaleWideFrameTo)->Args({WIDTH, WIDE_HEIGHT})->Args({1920, 1080})->Args({3840, 2160});

}  // namespace

BENCHMARK_MAIN();
