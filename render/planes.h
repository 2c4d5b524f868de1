// The sky and ground planes, drawn into the pixels the objects left free.
#pragma once

// Rows 0 to hh - 1 (hh = halfHeight truncated), top down: texture 2 seen 1024
// units above the eye, darkening towards the horizon, then colour 96.
void drawSky();
// Rows height - 1 up to height - 1 - hh: texture 1, CAMERA_HEIGHT below the
// eye, the last rows colour 96. Neither plane clears mask bits.
void drawGround();
