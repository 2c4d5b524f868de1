// Control side of the headless backend: what the harness and the tests script
// and capture. The game itself only sees the platform service headers.
#pragma once
#include <cstdint>
#include "platform/msgbox.h"
#include "platform/window.h"

// Called at every presentation with the frame as the window would show it.
using HeadlessFrameHook = void (*)(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                   const uint8_t colourTable[256][4], int32_t blitOffsetX);
// Called with every byte string written to the wave output, in order.
using HeadlessWaveSink = void (*)(const uint8_t* bytes, int32_t count);

// Virtual milliseconds added to the clock at each presentation; 0 switches to
// the real monotonic clock. Default 16.
void headlessSetFrameMs(int32_t ms);
// Advances the virtual clock by ms (tests; also used while "waiting").
void headlessAdvanceClock(uint32_t ms);
// Client area size of the window that windowCreate will report. Default 512 x 384.
void headlessSetClientSize(int32_t width, int32_t height);
void headlessSetFrameHook(HeadlessFrameHook hook);
void headlessSetWaveSink(HeadlessWaveSink sink);
// Whether waveOpen finds a device (default true).
void headlessSetWaveDevicePresent(bool present);
// Scripted key state, read by keyHeld.
void headlessSetKey(int32_t keyCode, bool held);
void headlessReleaseAllKeys();
// Queues a window event as if the user had acted (close, minimise, resize...).
// A WINDOW_EVENT_SIZE event's value is ignored; the size comes from
// headlessSetClientSize.
void headlessQueueEvent(WindowEvent event);
// Answer given to every message box (default OK). Boxes are printed to stderr.
void headlessSetAnswer(MessageBoxAnswer answer);
// Number of frames presented so far.
uint32_t headlessFramesPresented();
