// Weak stand-ins for the few game globals the harness reads that no unit defines yet.
#include "render/framebuffer.h"
#include "sim/world.h"

__attribute__((weak)) WorldState world;
__attribute__((weak)) uint8_t colourTable[256][4];
__attribute__((weak)) void buildPalette(int32_t) {}
