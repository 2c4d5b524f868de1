// The scene set-up of the sky and ground planes: the world into planeInputs.
#pragma once

// The planes' inputs (planeInputs) for this frame: their textures, ship 0's
// travel and the ticks due.
void placePlanes();
