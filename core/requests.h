// Effects the simulation asks of the layers above it, recorded here and
// carried out by the frame in its own order: palette fades and the title
// picture over the frame. (Sounds are asked of sound/, which lies below.)
#pragma once
#include <cstdint>

// Brightness levels of the palette fade in 16.16: black, normal, white; and
// the step of the usual fade, one level per tick.
constexpr int32_t FADE_BLACK = 0;
constexpr int32_t FADE_NORMAL = 128 << 16;
constexpr int32_t FADE_WHITE = 256 << 16;
constexpr int32_t FADE_STEP = 1 << 16;
// As start: the fade goes on from the level it has reached.
constexpr int32_t FADE_FROM_PRESENT = -1;

// fadeTo(target, step, start) as asked for by the simulation.
struct FadeRequest {
    int32_t target;
    int32_t step;
    int32_t start;
};

constexpr int32_t FADE_REQUEST_CAPACITY = 8;

extern FadeRequest fadeRequests[FADE_REQUEST_CAPACITY];
extern int32_t fadeRequestCount;

// Records a fade to target (>= 0) at step per tick, from start when start >= 0
// and from the present level otherwise. Requests are carried out in the order
// made. A full table folds the request into its last entry, which ends in the
// same fade as carrying out both.
void requestFade(int32_t target, int32_t step, int32_t start);

// The title picture the title sequence wants laid over this frame.
struct TitleRequest {
    int32_t picture;  // texture index of the picture; 0 = no picture this frame
    int32_t level;    // fade level: texels at or above it brighten the frame
};

extern TitleRequest titleRequest;
