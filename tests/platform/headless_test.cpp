// The headless backend: virtual clock, window events, wave timing, keys and message boxes.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "platform/wave.h"
#include "platform/window.h"

namespace {

// Drives the headless backend through the ordinary platform calls and checks what comes back:
// clock ticks, window events, key states, wave buffers and message box answers. The backend's
// state outlives a test, so the fixture puts its settings back and empties the event queue before
// a test begins. The clock is not set back, which is why the tests compare tick differences with a
// reading taken at their start. Frames and wave data are observed through callbacks that add to
// counters kept in this namespace.
uint8_t frame[32 * 4];
uint8_t palette[256][4];

// The callbacks are plain functions with no context argument, so their tallies live at namespace
// scope; SetUp zeroes them.
int32_t sinkCalls;
int32_t sinkBytes;
void countWave(const uint8_t*, int32_t count) {
    sinkCalls++;
    sinkBytes += count;
}

int32_t hookCalls;
void countFrame(const uint8_t*, int32_t, int32_t, int32_t, const uint8_t[256][4], int32_t) { hookCalls++; }

// The 32 by 4 size and the row length of 32 match the 128 bytes of frame, so array and call must
// change together.
void present() { windowPresent(frame, 32, 4, 32, palette, 0); }

// Lets real time pass, which the virtual clock must ignore. Keep ms below 1000: nanosleep refuses
// a nanosecond field of a full second or more.
void sleepMs(long ms) {
    timespec pause = {0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        headlessSetFrameMs(16);
        headlessSetClientSize(512, 384);
        headlessReleaseAllKeys();
        headlessSetFrameHook(nullptr);
        headlessSetWaveSink(nullptr);
        headlessSetWaveDevicePresent(true);
        headlessSetAnswer(MESSAGE_ANSWER_OK);
        // A window's creation ends any real-time stretch a message box began.
        windowCreate(512, 384, nullptr);
        windowDestroy();
        WindowEvent event;
        // Takes both the events of the creation above and those an earlier test left behind, so a
        // test starts with an empty queue.
        while (windowNextEvent(&event)) {
        }
        sinkCalls = sinkBytes = hookCalls = 0;
    }

    // Creates the window and takes the events of its creation.
    void openWindow() {
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
        ASSERT_TRUE(windowCreate(512, 384, nullptr));
        WindowEvent event;
        while (windowNextEvent(&event)) {
        }
    }
};

// Two presentations at 16 ms give 32, one more at 5 ms gives 37, and the explicit advance of 1000
// gives 1037.
TEST_F(Headless, presentationAdvancesVirtualClockByFrameMs) {
    openWindow();
    headlessSetFrameHook(countFrame);
    uint32_t before = platformTickCount();
    uint32_t framesBefore = headlessFramesPresented();
    present();
    present();
    EXPECT_EQ(platformTickCount() - before, 32u);
    EXPECT_EQ(headlessFramesPresented() - framesBefore, 2u);
    EXPECT_EQ(hookCalls, 2);
    headlessSetFrameMs(5);
    present();
    EXPECT_EQ(platformTickCount() - before, 37u);
    headlessAdvanceClock(1000);
    EXPECT_EQ(platformTickCount() - before, 1037u);
    // Without presentations or waits the virtual clock stands still.
    sleepMs(20);
    EXPECT_EQ(platformTickCount() - before, 1037u);
}

// Opens the window directly, because openWindow would swallow the two events under test. Size must
// come before activation, and nothing may follow.
TEST_F(Headless, creationQueuesSizeAndActivation) {
    ASSERT_TRUE(windowCreate(512, 384, nullptr));
    WindowEvent event;
    ASSERT_TRUE(windowNextEvent(&event));
    EXPECT_EQ(event.type, WINDOW_EVENT_SIZE);
    ASSERT_TRUE(windowNextEvent(&event));
    EXPECT_EQ(event.type, WINDOW_EVENT_ACTIVATE);
    EXPECT_EQ(event.value, 1);
    EXPECT_FALSE(windowNextEvent(&event));
    int32_t width = 0, height = 0;
    windowClientSize(&width, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 384);
}

TEST_F(Headless, closeRemovesTheWindow) {
    openWindow();
    headlessSetFrameHook(countFrame);
    headlessQueueEvent({WINDOW_EVENT_CLOSE, 0});
    WindowEvent event;
    ASSERT_TRUE(windowNextEvent(&event));
    EXPECT_EQ(event.type, WINDOW_EVENT_CLOSE);
    // Starting from -1 shows that the call itself writes the zeros.
    int32_t width = -1, height = -1;
    windowClientSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The hook is still set, so a count of zero means that a presentation without a window never
    // reaches it.
    present();
    EXPECT_EQ(hookCalls, 0);
}

// Of 100 events the first 64 come out, with values 0 to 63. Matching the values shows that the
// newest are dropped, not the oldest overwritten.
TEST_F(Headless, fullEventQueueDropsNewEvents) {
    for (int32_t i = 0; i < 100; i++) headlessQueueEvent({WINDOW_EVENT_ACTIVATE, i});
    WindowEvent event;
    int32_t delivered = 0;
    while (windowNextEvent(&event)) {
        EXPECT_EQ(event.value, delivered);
        delivered++;
    }
    EXPECT_EQ(delivered, 64);
}

TEST_F(Headless, waitAdvancesClockOnlyWhenNothingIsQueued) {
    openWindow();
    uint32_t before = platformTickCount();
    windowWaitEvent(100);
    EXPECT_EQ(platformTickCount() - before, 100u);
    headlessQueueEvent({WINDOW_EVENT_ACTIVATE, 0});
    // With an event queued the wait returns at once, so the total stays at 100. The wait does not
    // take the event; the next SetUp does.
    windowWaitEvent(100);
    EXPECT_EQ(platformTickCount() - before, 100u);
}

TEST_F(Headless, timedMinimiseRestoresAfterItsTime) {
    openWindow();
    // The value of a queued minimise event is its duration in milliseconds; the event handed out
    // carries 0 instead.
    headlessQueueEvent({WINDOW_EVENT_MINIMIZE, 250});
    WindowEvent event;
    ASSERT_TRUE(windowNextEvent(&event));
    EXPECT_EQ(event.type, WINDOW_EVENT_MINIMIZE);
    EXPECT_EQ(event.value, 0);
    uint32_t minimisedAt = platformTickCount();
    int32_t waits = 0;
    // The poll comes before each wait: waits of 100, 100 and 50 ms reach 250, and the next poll
    // delivers the restore. The limit of 100 waits ends the loop if no restore ever comes.
    while (!windowNextEvent(&event) && waits < 100) {
        windowWaitEvent(100);
        waits++;
    }
    EXPECT_EQ(event.type, WINDOW_EVENT_RESTORE);
    // Two full waits, then one cut short at the restore time.
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(platformTickCount() - minimisedAt, 250u);
}

TEST_F(Headless, messageBoxBeforeWindowLetsRealTimePass) {
    uint32_t before = platformTickCount();
    sleepMs(30);
    EXPECT_EQ(platformTickCount(), before);
    showMessageBox("Press OK", "ZOR", MESSAGE_BOX_OK);
    uint32_t afterBox = platformTickCount();
    sleepMs(30);
    // Only a lower bound is checked, a little under the 30 ms slept: ticks are whole milliseconds,
    // and a sleep may last longer than asked.
    EXPECT_GE(platformTickCount() - afterBox, 25u);
    openWindow();
    uint32_t windowed = platformTickCount();
    sleepMs(30);
    EXPECT_EQ(platformTickCount(), windowed);
}

// An answer the box has no button for is replaced: an OK box gives OK whatever is scripted, and a
// retry/cancel box scripted with OK gives cancel.
TEST_F(Headless, messageBoxAnswers) {
    struct Case {
        MessageBoxButtons buttons;
        MessageBoxAnswer scripted;
        MessageBoxAnswer expected;
    };
    const Case cases[] = {
        {MESSAGE_BOX_OK, MESSAGE_ANSWER_OK, MESSAGE_ANSWER_OK},
        {MESSAGE_BOX_OK, MESSAGE_ANSWER_CANCEL, MESSAGE_ANSWER_OK},
        {MESSAGE_BOX_OK, MESSAGE_ANSWER_RETRY, MESSAGE_ANSWER_OK},
        {MESSAGE_BOX_RETRY_CANCEL, MESSAGE_ANSWER_RETRY, MESSAGE_ANSWER_RETRY},
        {MESSAGE_BOX_RETRY_CANCEL, MESSAGE_ANSWER_CANCEL, MESSAGE_ANSWER_CANCEL},
        {MESSAGE_BOX_RETRY_CANCEL, MESSAGE_ANSWER_OK, MESSAGE_ANSWER_CANCEL},
    };
    openWindow();
    for (const Case& c : cases) {
        headlessSetAnswer(c.scripted);
        EXPECT_EQ(showMessageBox("text", "caption", c.buttons), c.expected)
            << "buttons " << c.buttons << " scripted " << c.scripted;
    }
}

// A key set before the window exists is remembered, not lost: P reads as released at first and as
// held once the window opens. Codes outside the key range, such as -1 and 100000, read as
// released.
TEST_F(Headless, onlyEscapeIsKnownBeforeTheWindow) {
    headlessSetKey('P', true);
    headlessSetKey(KEY_CODE_ESCAPE, true);
    EXPECT_FALSE(keyHeld('P'));
    EXPECT_TRUE(keyHeld(KEY_CODE_ESCAPE));
    openWindow();
    EXPECT_TRUE(keyHeld('P'));
    EXPECT_FALSE(keyHeld('O'));
    EXPECT_FALSE(keyHeld(-1));
    EXPECT_FALSE(keyHeld(100000));
    headlessReleaseAllKeys();
    EXPECT_FALSE(keyHeld('P'));
}

// 1280 bytes at 11025 Hz play for 116.1 ms.
TEST_F(Headless, waveBufferIsBusyForItsPlayingTime) {
    headlessSetWaveSink(countWave);
    ASSERT_TRUE(waveOpen());
    uint8_t bytes[1280] = {};
    // A buffer that was never written counts as done, so a caller can fill both straight away.
    EXPECT_TRUE(waveBufferDone(0));
    EXPECT_TRUE(waveBufferDone(1));
    waveWrite(0, bytes, 1280);
    waveWrite(1, bytes, 1280);
    // The sink has both buffers before the clock moves: data is passed on at the write, not when
    // it would be heard.
    EXPECT_EQ(sinkBytes, 2560);
    EXPECT_FALSE(waveBufferDone(0));
    headlessAdvanceClock(116);
    EXPECT_FALSE(waveBufferDone(0));
    headlessAdvanceClock(1);
    EXPECT_TRUE(waveBufferDone(0));
    // The second buffer starts when the first ends.
    EXPECT_FALSE(waveBufferDone(1));
    // The second buffer ends at 232.2 ms, so it is busy at 232 and done at 233. Had its start been
    // rounded up to 117, it would end at 233.1 and the last check would fail.
    headlessAdvanceClock(115);
    EXPECT_FALSE(waveBufferDone(1));
    headlessAdvanceClock(1);
    EXPECT_TRUE(waveBufferDone(1));
    // After the device ran dry a buffer starts when it is written.
    headlessAdvanceClock(1000);
    waveWrite(0, bytes, 1280);
    headlessAdvanceClock(116);
    EXPECT_FALSE(waveBufferDone(0));
    headlessAdvanceClock(1);
    EXPECT_TRUE(waveBufferDone(0));
    waveClose();
}

// Of the four writes only the first counts: buffer 0 is then busy, and 2 and -1 are no buffers.
// The clock never moves here, so it is the reset that frees buffer 0.
TEST_F(Headless, waveRefusesBusyBuffersAndResetFreesThem) {
    headlessSetWaveSink(countWave);
    ASSERT_TRUE(waveOpen());
    uint8_t bytes[1280] = {};
    waveWrite(0, bytes, 1280);
    waveWrite(0, bytes, 1280);
    waveWrite(2, bytes, 1280);
    waveWrite(-1, bytes, 1280);
    EXPECT_EQ(sinkCalls, 1);
    EXPECT_FALSE(waveBufferDone(2));
    waveReset();
    EXPECT_TRUE(waveBufferDone(0));
    waveClose();
    waveWrite(0, bytes, 1280);
    EXPECT_EQ(sinkCalls, 1);
}

// A failed open must leave later writes harmless: they reach no sink. SetUp makes the device
// present again for the next test.
TEST_F(Headless, noWaveDevice) {
    headlessSetWaveDevicePresent(false);
    headlessSetWaveSink(countWave);
    EXPECT_FALSE(waveOpen());
    uint8_t bytes[16] = {};
    waveWrite(0, bytes, 16);
    EXPECT_EQ(sinkCalls, 0);
}

}  // namespace
