// The sky and ground planes' inputs, taken from the textures, the world and the clock.
#include "content/plane_inputs.h"

#include "content/assets.h"
#include "core/clock.h"
#include "core/world.h"
#include "render/planes.h"

void placePlanes() {
    planeInputs.sky = textureImages[TEXTURE_SKY];
    planeInputs.ground = textureImages[TEXTURE_GROUND];
    planeInputs.travelX = world.shipTravelX;
    planeInputs.travelZ = world.shipTravelZ;
    planeInputs.drift = ticksDue;
}
