// Control side of the headless backend: what the harness and the tests script
// and capture. The game itself only sees the platform service headers.
#pragma once
#include <cstdint>
#include "platform/msgbox.h"
#include "platform/pad.h"
#include "platform/window.h"

// Called at every presentation with the frame as the window would show it.
using HeadlessFrameHook = void (*)(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                   const uint8_t colourTable[256][4], int32_t blitOffsetX);
// Called with every byte string written to the wave output, in order.
using HeadlessWaveSink = void (*)(const uint8_t* bytes, int32_t count);

// Virtual milliseconds added to the clock at each presentation; 0 switches to
// the real monotonic clock. Default 16. The virtual clock starts at 0 and also
// moves in windowWaitEvent (by the timeout when nothing is queued). Once a
// message box has been shown before the window exists (network set-up), the
// clock follows real time until windowCreate: the handshake with the other
// copy is timed in real milliseconds.
void headlessSetFrameMs(int32_t ms);
// Advances the clock by ms (tests).
void headlessAdvanceClock(uint32_t ms);
// Client area size of the window that windowCreate will report. Default 512 x 384.
void headlessSetClientSize(int32_t width, int32_t height);
void headlessSetFrameHook(HeadlessFrameHook hook);
void headlessSetWaveSink(HeadlessWaveSink sink);
// Whether waveOpen finds a device (default true).
void headlessSetWaveDevicePresent(bool present);
// Scripted key state, read by keyHeld (before windowCreate only Escape counts,
// as in the windowed build).
void headlessSetKey(int32_t keyCode, bool held);
void headlessReleaseAllKeys();
// Scripted pad state, read by padRead once the window exists.
void headlessSetPad(const PadState& state);
// Kept files (platform/storage.h): in memory, empty at process start, unless
// a directory is named; then they are files in it, written as the Linux
// build writes them. An empty path goes back to memory.
void headlessSetStorageDirectory(const char* path);
// Forgets the files kept in memory (tests).
void headlessClearStorage();
// Queues a window event as if the user had acted (close, minimise, resize...).
// A WINDOW_EVENT_SIZE event's value is ignored; the size comes from
// headlessSetClientSize. A WINDOW_EVENT_MINIMIZE with a value above 0 is
// followed by a WINDOW_EVENT_RESTORE once that many milliseconds of clock time
// have passed after its delivery; the game sees the value as 0. Delivering
// WINDOW_EVENT_CLOSE removes the window. The queue holds 64 events; a full
// queue drops new ones.
void headlessQueueEvent(WindowEvent event);
// Answer given to message boxes (default OK). Boxes are printed to stderr as
// "caption: text" and a line with the buttons and the answer. An OK box is
// always answered OK; a Retry/Cancel box gets Retry when the answer is
// MESSAGE_ANSWER_RETRY and Cancel otherwise.
void headlessSetAnswer(MessageBoxAnswer answer);
// Number of frames presented so far.
uint32_t headlessFramesPresented();
// Sleeps ms of real time when the clock follows real time; nothing otherwise.
void headlessRestReal(uint32_t ms);
