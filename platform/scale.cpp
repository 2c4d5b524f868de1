// The fullscreen frame shape, the letterbox and the nearest-pixel scaler.
#include "platform/scale.h"

#include <cstring>

namespace {
// Source column of every screen column of the rectangle being drawn.
uint16_t sourceColumn[MAX_SCALED_WIDTH];

// Takes the centre of scaled pixel at, in half-pixel steps, back to the source: 3 source columns
// drawn on 5 give 0, 0, 1, 2, 2. For at in 0 .. scaledSize - 1 the result stays below sourceSize.
// scaledSize must not be 0, and the 64-bit product cannot overflow.
int32_t nearest(int32_t at, int32_t sourceSize, int32_t scaledSize) {
    return static_cast<int32_t>((2 * static_cast<int64_t>(at) + 1) * sourceSize / (2 * static_cast<int64_t>(scaledSize)));
}

// One to one: four source bytes read at once, each mapped through lookup.
void mapRow(const uint8_t* source, uint32_t* out, int32_t count, const uint32_t lookup[256]) {
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        uint32_t four;
        // memcpy because source + x need not be aligned for a 32-bit read. The shifts below take
        // the lowest byte as the first pixel, which is little-endian order.
        std::memcpy(&four, source + x, sizeof four);
        out[x] = lookup[four & 0xFF];
        out[x + 1] = lookup[(four >> 8) & 0xFF];
        out[x + 2] = lookup[(four >> 16) & 0xFF];
        out[x + 3] = lookup[four >> 24];
    }
    // The last count % 4 pixels: of 10, two groups take 8 and this loop takes 2.
    for (; x < count; x++) out[x] = lookup[source[x]];
}

void fillRow(uint32_t* row, int32_t count, uint32_t value) {
    for (int32_t x = 0; x < count; x++) row[x] = value;
}
}  // namespace

void fitFrameToScreen(int32_t screenWidth, int32_t screenHeight, int32_t maxWidth, int32_t maxHeight,
                      int32_t* width, int32_t* height) {
    *width = screenWidth;
    *height = screenHeight;
    if (screenWidth <= 0 || screenHeight <= 0 || (screenWidth <= maxWidth && screenHeight <= maxHeight)) return;
    // Compares the two shapes by cross-multiplying, so no fraction is lost. 1280 x 1024 within
    // 1024 x 768: 983040 < 1048576, so the height is the tighter limit and the result is 960 x
    // 768.
    if (static_cast<int64_t>(screenWidth) * maxHeight >= static_cast<int64_t>(screenHeight) * maxWidth) {
        *width = maxWidth;
        *height = static_cast<int32_t>(static_cast<int64_t>(screenHeight) * maxWidth / screenWidth);
    } else {
        *height = maxHeight;
        *width = static_cast<int32_t>(static_cast<int64_t>(screenWidth) * maxHeight / screenHeight);
    }
    // A very flat or narrow screen can round down to 0: 5000 x 2 within 1024 x 768 gives height 0,
    // raised to 1 here.
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
}

ScaledRect letterbox(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
    if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0) return {0, 0, 0, 0};
    ScaledRect rect = {0, 0, screenWidth, screenHeight};
    // 1024 x 768 on 1920 x 1080: 1474560 > 1105920, so the height is filled, the width becomes
    // 1440 and x becomes 240.
    if (static_cast<int64_t>(screenWidth) * height <= static_cast<int64_t>(screenHeight) * width) {
        rect.height = static_cast<int32_t>(static_cast<int64_t>(height) * screenWidth / width);
    } else {
        rect.width = static_cast<int32_t>(static_cast<int64_t>(width) * screenHeight / height);
    }
    rect.x = (screenWidth - rect.width) / 2;
    rect.y = (screenHeight - rect.height) / 2;
    return rect;
}

void scaleFrame32(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, const uint32_t lookup[256],
                  uint32_t black, uint32_t* screen, int32_t screenWidth, int32_t screenHeight, int32_t screenPitch,
                  ScaledRect rect) {
    if (screen == nullptr || screenWidth <= 0 || screenHeight <= 0) return;
    // The rectangle within the screen and the scaler's reach; no source, no picture.
    if (rect.x < 0) rect.x = 0;
    if (rect.y < 0) rect.y = 0;
    if (rect.width > screenWidth - rect.x) rect.width = screenWidth - rect.x;
    if (rect.height > screenHeight - rect.y) rect.height = screenHeight - rect.y;
    // sourceColumn has just this many entries. The column map is built from the reduced width.
    if (rect.width > MAX_SCALED_WIDTH) rect.width = MAX_SCALED_WIDTH;
    // An empty rectangle sends every row down the black branch below, so the screen is still
    // cleared.
    if (pixels == nullptr || width <= 0 || height <= 0 || rect.width <= 0 || rect.height <= 0) rect = {0, 0, 0, 0};
    // The map is the same for every row, so it is worked out once per call. It lives in a
    // file-wide array, so two calls must not run at once.
    for (int32_t x = 0; x < rect.width; x++) sourceColumn[x] = static_cast<uint16_t>(nearest(x, width, rect.width));
    const uint32_t* previous = nullptr;  // the screen row last drawn from previousSource
    // -1 matches no source row, so the first picture row is mapped before previous is read.
    int32_t previousSource = -1;
    for (int32_t y = 0; y < screenHeight; y++) {
        // screenPitch counts bytes, so the step to row y is made on a byte pointer.
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(screen) + static_cast<size_t>(y) * screenPitch);
        if (y < rect.y || y >= rect.y + rect.height) {
            fillRow(row, screenWidth, black);
            continue;
        }
        fillRow(row, rect.x, black);
        fillRow(row + rect.x + rect.width, screenWidth - rect.x - rect.width, black);
        int32_t sourceRow = nearest(y - rect.y, height, rect.height);
        // Rows made from one source row are alike: the first is mapped, the others copied.
        if (sourceRow == previousSource) {
            // Source rows never go backwards as y grows, so comparing with the last one drawn
            // finds all repeats.
            std::memcpy(row + rect.x, previous + rect.x, static_cast<size_t>(rect.width) * sizeof(uint32_t));
            continue;
        }
        const uint8_t* source = pixels + static_cast<size_t>(sourceRow) * pitch;
        uint32_t* out = row + rect.x;
        // At equal widths nearest(x) is x itself, so the column map can be skipped.
        if (rect.width == width) {
            mapRow(source, out, width, lookup);
        } else {
            for (int32_t x = 0; x < rect.width; x++) out[x] = lookup[source[sourceColumn[x]]];
        }
        previous = row;
        previousSource = sourceRow;
    }
}
