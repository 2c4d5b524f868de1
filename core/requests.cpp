// The tables of requested effects.
#include "core/requests.h"

// Queues fades in call order until the table is full, then merges later ones into the last entry.
FadeRequest fadeRequests[FADE_REQUEST_CAPACITY];
int32_t fadeRequestCount;
TitleRequest titleRequest;

void requestFade(int32_t target, int32_t step, int32_t start) {
    if (fadeRequestCount < FADE_REQUEST_CAPACITY) {
        fadeRequests[fadeRequestCount++] = {target, step, start};
        return;
    }
    FadeRequest& last = fadeRequests[FADE_REQUEST_CAPACITY - 1];
    last.target = target;
    last.step = step;
    // A negative start must leave the stored one standing.
    if (start >= 0) last.start = start;
}
