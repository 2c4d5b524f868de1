// The window-event ring every backend keeps: order, the capacity limit and wrapping.
#include <gtest/gtest.h>

#include "platform/event_ring.h"

namespace {

TEST(WindowEventRing, fullRingRefusesNewEventsAndKeepsTheOldOnesInOrder) {
    static WindowEventRing ring;
    ring = {};
    for (int32_t k = 0; k < WINDOW_EVENT_RING_CAPACITY + 3; k++) pushWindowEvent(ring, {WINDOW_EVENT_ACTIVATE, k});
    EXPECT_EQ(ring.count, WINDOW_EVENT_RING_CAPACITY);
    WindowEvent event{};
    for (int32_t k = 0; k < WINDOW_EVENT_RING_CAPACITY; k++) {
        ASSERT_TRUE(popWindowEvent(ring, &event));
        EXPECT_EQ(event.value, k);
    }
    EXPECT_FALSE(popWindowEvent(ring, &event));
}

TEST(WindowEventRing, eventsComeOutInOrderAcrossTheEndOfTheStorage) {
    static WindowEventRing ring;
    ring = {};
    WindowEvent event{};
    int32_t next = 0, expected = 0;
    // Three events in, two out, many times: head and tail wrap round the storage.
    for (int32_t round = 0; round < 3 * WINDOW_EVENT_RING_CAPACITY; round++) {
        for (int32_t k = 0; k < 3 && ring.count < WINDOW_EVENT_RING_CAPACITY; k++) {
            pushWindowEvent(ring, {WINDOW_EVENT_SIZE, next++});
        }
        for (int32_t k = 0; k < 2; k++) {
            ASSERT_TRUE(popWindowEvent(ring, &event));
            ASSERT_EQ(event.value, expected++);
        }
    }
    while (popWindowEvent(ring, &event)) ASSERT_EQ(event.value, expected++);
    EXPECT_EQ(expected, next);
}

}  // namespace
