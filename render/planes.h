// The sky and ground planes, drawn into the pixels the objects left free.
#pragma once
#include <cstdint>

// What the planes show this frame; the scene set-up fills it before drawing.
struct PlaneInputs {
    const uint8_t* sky;      // 256 x 256 texels; nothing is drawn while null
    const uint8_t* ground;   // 256 x 256 texels; nothing is drawn while null
    float travelX, travelZ;  // the scroll: ship 0's summed velocity
    uint32_t drift;          // ticks due: the sky drifts 1 unit a tick along z, the ground 0.025
};

extern PlaneInputs planeInputs;

// Rows 0 to hh - 1 (hh = halfHeight truncated), top down: texture 2 seen 1024
// units above the eye, darkening towards the horizon, then colour 96.
void drawSky();
// Rows height - 1 up to height - 1 - hh: texture 1, CAMERA_HEIGHT below the
// eye, the last rows colour 96. Neither plane clears mask bits.
void drawGround();

// One row of a plane as the drawing steps it: from its left edge, texel
// (v >> 24, u >> 24) of texture a pixel, then u += du and v += dv, with shade
// added to every byte; a null texture is a row of colour 96.
struct PlaneRow {
    const uint8_t* texture;
    int32_t y, u, v, du, dv, shade;
};

// The rows drawSky and then drawGround would draw this frame, each plane's
// nearest first, whatever the mask; at most capacity of them. Returns how
// many were listed.
int32_t listPlaneRows(PlaneRow* out, int32_t capacity);
