// Runs the whole game for a few hundred frames and counts heap allocations
// made after start-up: there must be none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/headless/headless.h"
#include "shell/frame.h"

namespace {
std::atomic<uint64_t> allocationCount{0};
uint64_t countAtFirstFrame;
uint64_t countAtLastFrame;
uint32_t framesSeen;
constexpr uint32_t FRAMES = 600;

void* countedAllocation(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) std::abort();
    return p;
}

// Frame 0 follows start-up; from then on nothing may allocate. A game is
// started (P pressed and released), flown, fired and jumped, then left.
void onFrame(const uint8_t*, int32_t, int32_t, int32_t, const uint8_t[256][4], int32_t) {
    uint32_t frame = framesSeen++;
    if (frame == 0) countAtFirstFrame = allocationCount.load();
    headlessReleaseAllKeys();
    if (frame >= 10 && frame < 14) headlessSetKey('P', true);
    if (frame >= 40 && frame < 400) headlessSetKey('O', true);
    if (frame >= 60 && frame < 400 && (frame & 8) != 0) headlessSetKey('P', true);
    if (frame >= 200 && frame < 210) headlessSetKey(' ', true);
    if (frame == FRAMES) {
        countAtLastFrame = allocationCount.load();
        headlessQueueEvent({WINDOW_EVENT_CLOSE, 0});
    }
}
}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(NoAllocation, FramesAfterStartUpAllocateNothing) {
    headlessSetFrameMs(16);
    headlessSetFrameHook(onFrame);
    int status = zorMain("");
    EXPECT_EQ(status, 1);
    ASSERT_GT(framesSeen, FRAMES);
    EXPECT_EQ(countAtLastFrame - countAtFirstFrame, 0u);
}
