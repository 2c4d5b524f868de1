// Title pictures added over the finished frame.
#pragma once
#include <cstdint>

// Adds (texel - level) to the pixels under texels at or above level; the
// destination is pixel (column, row) of the frame buffer, which may lie
// partly outside it (the picture is clipped).
void drawTitleImage(const uint8_t* picture, int32_t column, int32_t row, int32_t level);
// The picture titleRequest asks for, centred on the frame; nothing when it
// asks for none or there is no bitmap.
void drawRequestedTitle();
