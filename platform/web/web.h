// The browser functions of the web backend (library_zor.js), as the service
// files call them (not for the game).
#pragma once
#include <cstdint>

extern "C" {
// Window: the page's canvas, its events and the presentation of a frame.
int32_t zorWebWindowCreate(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight);
// Event kinds as the page reports them.
enum WebEventKind : int32_t { WEB_EVENT_SIZE = 1, WEB_EVENT_FOCUS = 2, WEB_EVENT_HIDDEN = 3, WEB_EVENT_SHOWN = 4 };
int32_t zorWebNextEvent(int32_t* kind, int32_t* value);
// The frame's size on the page: the canvas area's shape within the window limits.
void zorWebCanvasSize(int32_t* width, int32_t* height);
// The 8-bit frame and its colour table (blue, green, red, reserved) drawn by
// the GPU, scaled to the canvas; 0 when the page has no WebGL and the frame
// is to come as RGBA pixels to zorWebPresent instead.
int32_t zorWebPresentIndexed(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                             const uint8_t* colourTable, int32_t blitOffsetX);
void zorWebPresent(const uint8_t* rgba, int32_t width, int32_t height);
void zorWebWindowDestroy();

// Keys: KeyboardEvent.code names bound to the game's key codes, and the table of held keys.
void zorWebBindKey(const char* code, int32_t keyCode);
int32_t zorWebKeyHeld(int32_t keyCode);

// Pads: buttons (platform/pad.h), stick x and y, left and right trigger,
// merged over the Gamepad API's pads and the touch controls.
void zorWebPadRead(int32_t values[5]);

// localStorage entries of the kept files (platform/storage.h's rules).
int32_t zorWebStorageRead(int32_t file, uint8_t* bytes, int32_t capacity);
int32_t zorWebStorageWrite(int32_t file, const uint8_t* bytes, int32_t count);

// Web Audio output of the two wave buffers.
int32_t zorWebWaveOpen();
int32_t zorWebWaveDone(int32_t index);
void zorWebWaveWrite(int32_t index, const uint8_t* bytes, int32_t count, int32_t sampleRate);
void zorWebWaveReset();
void zorWebWaveClose();

// WebSockets to the meeting server, one per socket number: the first send
// opens ws://name:port/ (wss from a secure page); datagrams are binary frames.
// Send returns count, or -1 once the stream has closed; frames sent while it
// opens wait for it. Receive copies the oldest waiting frame into at most
// capacity bytes and returns its length, -1 when none waits.
int32_t zorWebSocketSend(int32_t socket, const char* name, int32_t port, const uint8_t* bytes, int32_t count);
int32_t zorWebSocketReceive(int32_t socket, uint8_t* bytes, int32_t capacity);
int32_t zorWebSocketWaiting(int32_t socket);
void zorWebSocketClose(int32_t socket);

// A message box as a notice over the page; a question asks with the
// browser's own dialog. Returns 1 for OK or Retry, 0 for Cancel.
int32_t zorWebMessage(const char* text, int32_t question);
}

// True while the page runs the network set-up before its first frame: the
// socket calls may then sleep (the set-up's loops give the browser its turn).
extern bool webSettingUp;

// True between windowCreate and windowDestroy.
extern bool webWindowExists;
