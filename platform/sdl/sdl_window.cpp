// SDL main window: creation at an outer size, its events, and the presentation of the 8-bit frame.
#include <SDL.h>

#include <cstring>
#include <poll.h>

#include "platform/event_ring.h"
#include "platform/scale.h"
#include "platform/sdl/internal.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/sockets.h"
#include "platform/window.h"

SDL_Window* sdlWindow;

namespace {

constexpr Uint32 BORDER_WAIT_MS = 300;       // how long the window manager gets to frame a new window
constexpr Uint32 PLACEMENT_REPORT_MS = 1000;  // and to report where it put it

WindowEventRing eventRing;

bool videoStarted;
bool minimised;
bool closeDelivered;
// Where the client area was asked to go; the window manager's first report
// of the real place is checked against it once.
int placedX, placedY;
bool placementChecked;
Uint32 placementAskedAt;
// Client sizes that keep the outer size within the window limits.
int minClientWidth = 1, minClientHeight = 1;
int maxClientWidth = WINDOW_MAX_OUTER_WIDTH, maxClientHeight = WINDOW_MAX_OUTER_HEIGHT;
Uint32 pixelLookup[256];  // colour table entries in the window surface's format
// The frame size windowClientSize last gave in fullscreen (0 x 0 in a window).
int shapedWidth, shapedHeight;
// The window's client size before fullscreen, given back when it ends.
int windowedWidth, windowedHeight;

// Fullscreen by our own request or by the window manager's: a client area
// that covers its whole screen counts as fullscreen too.
bool fillsScreen() {
    if (sdlWindow == nullptr) return false;
    if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) != 0) return true;
    SDL_Rect screen;
    int display = SDL_GetWindowDisplayIndex(sdlWindow);
    if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    return w >= screen.w && h >= screen.h;
}

// The window manager's own fullscreen keeps to the size limits (and a
// window already at its largest only moves): taken over as ours, which
// lifts them.
void takeOverManagerFullscreen() {
    if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) == 0 && x11WindowManagerFullscreen(sdlWindow))
        windowSetFullscreen(true);
}

// F11 and Alt+Enter toggle fullscreen. Escape belongs to the game, which
// pauses with it in play and leaves fullscreen with it elsewhere.
void fullscreenKeys(const SDL_Event& sdl) {
    if (sdl.type != SDL_KEYDOWN || sdl.key.repeat != 0) return;
    SDL_Scancode key = sdl.key.keysym.scancode;
    bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
    if (key == SDL_SCANCODE_F11 || (enter && (sdl.key.keysym.mod & KMOD_ALT) != 0)) {
        windowSetFullscreen(!fillsScreen());
    }
}

void pushEvent(WindowEvent event) { pushWindowEvent(eventRing, event); }

bool popEvent(WindowEvent* event) { return popWindowEvent(eventRing, event); }

// Where a window manager first puts a new framed window is its own choice,
// and SDL hears of the real place only from the window manager's report,
// which comes with the first events after the window is shown. A new window
// found elsewhere is moved once more, now that SDL knows its frame.
void checkPlacement(int x, int y) {
    if (placementChecked || SDL_GetTicks() - placementAskedAt > PLACEMENT_REPORT_MS) return;
    if (x == placedX && y == placedY) return;
    placementChecked = true;
    SDL_SetWindowPosition(sdlWindow, placedX, placedY);
}

// Not every window manager enforces the size limits on every request; a size
// outside them is put back.
void keepWithinLimits(int width, int height) {
    int keptWidth = width < minClientWidth ? minClientWidth : width > maxClientWidth ? maxClientWidth : width;
    int keptHeight = height < minClientHeight ? minClientHeight : height > maxClientHeight ? maxClientHeight : height;
    if (keptWidth != width || keptHeight != height) SDL_SetWindowSize(sdlWindow, keptWidth, keptHeight);
}

// SDL's events as the game's; false for the ones the game does not hear about.
bool translate(const SDL_Event& sdl, WindowEvent* event) {
    *event = {WINDOW_EVENT_NONE, 0};
    fullscreenKeys(sdl);
    if (sdl.type == SDL_QUIT) {
        event->type = WINDOW_EVENT_CLOSE;
    } else if (sdl.type == SDL_WINDOWEVENT && sdlWindow != nullptr &&
               sdl.window.windowID == SDL_GetWindowID(sdlWindow)) {
        switch (sdl.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                takeOverManagerFullscreen();
                if (!fillsScreen()) keepWithinLimits(sdl.window.data1, sdl.window.data2);
                event->type = WINDOW_EVENT_SIZE;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: *event = {WINDOW_EVENT_ACTIVATE, 1}; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: *event = {WINDOW_EVENT_ACTIVATE, 0}; break;
            case SDL_WINDOWEVENT_CLOSE: event->type = WINDOW_EVENT_CLOSE; break;
            case SDL_WINDOWEVENT_MINIMIZED:
                if (!minimised) event->type = WINDOW_EVENT_MINIMIZE;
                minimised = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (minimised) event->type = WINDOW_EVENT_RESTORE;
                minimised = false;
                break;
            case SDL_WINDOWEVENT_MOVED:
                takeOverManagerFullscreen();
                checkPlacement(sdl.window.data1, sdl.window.data2);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                // The window has no maximised state: the size limits are its whole range.
                SDL_RestoreWindow(sdlWindow);
                break;
            default: break;
        }
    }
    if (event->type == WINDOW_EVENT_CLOSE) {
        // Both SDL_WINDOWEVENT_CLOSE and SDL_QUIT arrive for one click on the close button.
        if (closeDelivered) return false;
        closeDelivered = true;
    }
    return event->type != WINDOW_EVENT_NONE;
}

// The frame the window manager puts around the client area. X11 window
// managers tell it some time after the window is mapped, so wait a little.
void readBorders(int* top, int* left, int* bottom, int* right) {
    *top = *left = *bottom = *right = 0;
    Uint32 start = SDL_GetTicks();
    while (SDL_GetWindowBordersSize(sdlWindow, top, left, bottom, right) != 0 ||
           (*top == 0 && *left == 0 && *bottom == 0 && *right == 0)) {
        if (SDL_GetTicks() - start >= BORDER_WAIT_MS) {
            SDL_GetWindowBordersSize(sdlWindow, top, left, bottom, right);
            return;
        }
        SDL_PumpEvents();
        SDL_Delay(5);
    }
}

void setIcon(const WindowIcon* icon) {
    if (icon == nullptr || icon->rgba == nullptr || icon->width <= 0 || icon->height <= 0) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->rgba), icon->width, icon->height, 32,
                                           icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(sdlWindow, surface);
    SDL_FreeSurface(surface);
}

// Without a display SDL falls back to drivers that draw into memory; a window
// nobody can see counts as no window, unless that driver was asked for by name.
bool onScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::strcmp(asked, driver) == 0;
}

int clampSize(int size, int smallest) { return size < smallest ? smallest : size; }

// The window surface is the frame's only way to the screen. Unless told
// otherwise SDL backs it with a texture of its 2D renderer, which under X11
// without a GPU means an OpenGL software rasteriser with a thread per core
// and some 100 MB; its plain path (shared-memory images) keeps the game one
// thread and a few MB. The player's own SDL_FRAMEBUFFER_ACCELERATION still
// wins. Other drivers keep SDL's choice: Wayland's only window surface is
// the texture.
void preferPlainWindowSurface() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

}  // namespace

// SDL sizes and places the client area; the outer size and position asked for
// are reached by subtracting the frame the window manager reports. On X11 the
// window is prepared while still hidden (black background, no maximise in the
// Motif hints, the frame asked for in advance) and shown once at its place.
// Where the maximise button stays, a maximise the window manager reports is
// undone, and one it does not report is held to the maximum size.
bool windowCreate(int32_t outerWidth, int32_t outerHeight, const WindowIcon* icon) {
    if (sdlWindow != nullptr) return true;
    sdlStopWatchingEscape();
    // Docks match the window to the desktop entry by this class (StartupWMClass).
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "zor", 1);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zor", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    videoStarted = true;
    if (!onScreen()) {
        windowDestroy();
        return false;
    }
    preferPlainWindowSurface();
    SDL_Rect usable = {0, 0, outerWidth, outerHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    int outerX = usable.x + ((usable.w - outerWidth) >> 1);
    int outerY = usable.y + ((usable.h - outerHeight) >> 1);
    sdlWindow = SDL_CreateWindow("", outerX, outerY, outerWidth, outerHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (sdlWindow == nullptr) {
        windowDestroy();
        return false;
    }
    // SDL may make the window anew when it first gives it a surface (to suit
    // its presentation path); that happens here, before the window is
    // prepared and shown, rather than at the first frame.
    SDL_GetWindowSurface(sdlWindow);
    setIcon(icon);
    X11Frame frame;
    bool shown = false;
    if (!x11PrepareWindow(sdlWindow, &frame)) {
        // The frame is known only once the window manager has framed the window.
        SDL_ShowWindow(sdlWindow);
        shown = true;
        readBorders(&frame.top, &frame.left, &frame.bottom, &frame.right);
    }
    X11Rect place = x11PlaceBesideOwnWindows(sdlWindow, {outerX, outerY, outerWidth, outerHeight},
                                             {usable.x, usable.y, usable.w, usable.h});
    int frameWidth = frame.left + frame.right;
    int frameHeight = frame.top + frame.bottom;
    minClientWidth = clampSize(WINDOW_MIN_OUTER_WIDTH - frameWidth, 1);
    minClientHeight = clampSize(WINDOW_MIN_OUTER_HEIGHT - frameHeight, 1);
    maxClientWidth = clampSize(WINDOW_MAX_OUTER_WIDTH - frameWidth, 1);
    maxClientHeight = clampSize(WINDOW_MAX_OUTER_HEIGHT - frameHeight, 1);
    SDL_SetWindowMinimumSize(sdlWindow, minClientWidth, minClientHeight);
    SDL_SetWindowMaximumSize(sdlWindow, maxClientWidth, maxClientHeight);
    SDL_SetWindowSize(sdlWindow, clampSize(outerWidth - frameWidth, 1), clampSize(outerHeight - frameHeight, 1));
    placedX = place.x + frame.left;
    placedY = place.y + frame.top;
    placementChecked = false;
    // SDL reads the frame from the window manager's answer (it places the
    // client area by subtracting it); a window not yet shown is then shown
    // once, at its place.
    SDL_PumpEvents();
    SDL_SetWindowPosition(sdlWindow, placedX, placedY);
    if (!shown) SDL_ShowWindow(sdlWindow);
    placementAskedAt = SDL_GetTicks();
    SDL_RaiseWindow(sdlWindow);
    minimised = false;
    closeDelivered = false;
    // What a new window tells its owner as it appears.
    pushEvent({WINDOW_EVENT_SIZE, 0});
    pushEvent({WINDOW_EVENT_ACTIVATE, 1});
    return true;
}

bool windowNextEvent(WindowEvent* event) {
    if (popEvent(event)) return true;
    if (!videoStarted) return false;
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl) != 0)
        if (translate(sdl, event)) return true;
    return false;
}

// The event that ends the wait is kept for windowNextEvent.
void windowWaitEvent(int32_t timeoutMs) {
    if (eventRing.count > 0 || timeoutMs <= 0) return;
    if (!videoStarted) {
        SDL_Delay(static_cast<Uint32>(timeoutMs));
        return;
    }
    SDL_Event sdl;
    WindowEvent event;
    if (SDL_WaitEventTimeout(&sdl, timeoutMs) != 0 && translate(sdl, &event)) pushEvent(event);
}

namespace {

// What ends a paced wait: an event the game hears (kept for windowNextEvent)
// or a key going down or up. Mouse movement and the like keep waiting.
bool wakes(const SDL_Event& sdl) {
    WindowEvent event;
    if (translate(sdl, &event)) {
        pushEvent(event);
        return true;
    }
    return (sdl.type == SDL_KEYDOWN || sdl.type == SDL_KEYUP) && sdl.key.repeat == 0;
}

// Blocks until the X connection or the socket has something to read, at
// most timeoutMs. Without an X connection to watch, SDL is looked at again
// every few milliseconds.
constexpr int32_t UNWATCHED_DISPLAY_SLICE_MS = 4;
void waitDisplayOrSocket(int32_t socket, int32_t timeoutMs) {
    int display = x11ConnectionFd(sdlWindow);
    if (display < 0) {
        socketWait(socket, timeoutMs < UNWATCHED_DISPLAY_SLICE_MS ? timeoutMs : UNWATCHED_DISPLAY_SLICE_MS);
        return;
    }
    pollfd watched[2] = {{display, POLLIN, 0}, {socket, POLLIN, 0}};
    poll(watched, 2, timeoutMs);
}

}  // namespace

// SDL's own timed wait watches the display; with a socket to watch as well,
// the X connection and the socket are polled together.
bool windowWaitWork(int32_t timeoutMs, int32_t socket) {
    if (eventRing.count > 0) return true;
    if (!videoStarted) return socketWait(socket, timeoutMs);
    Uint32 start = SDL_GetTicks();
    for (;;) {
        SDL_Event sdl;
        while (SDL_PollEvent(&sdl) != 0)
            if (wakes(sdl)) return true;
        if (socketWait(socket, 0)) return true;
        Uint32 spent = SDL_GetTicks() - start;
        if (timeoutMs <= 0 || spent >= static_cast<Uint32>(timeoutMs)) return false;
        int32_t left = timeoutMs - static_cast<int32_t>(spent);
        if (socket == SOCKET_NONE) {
            if (SDL_WaitEventTimeout(&sdl, left) != 0 && wakes(sdl)) return true;
        } else {
            waitDisplayOrSocket(socket, left);
        }
    }
}

// Never more than the limits allow, even while an oversized window is being
// put back; in fullscreen the screen's shape within the frame limits.
void windowClientSize(int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (sdlWindow != nullptr) SDL_GetWindowSize(sdlWindow, &w, &h);
    shapedWidth = shapedHeight = 0;
    if (w > 0 && h > 0 && fillsScreen()) {
        fitFrameToScreen(w, h, WINDOW_MAX_OUTER_WIDTH, WINDOW_MAX_OUTER_HEIGHT, &shapedWidth, &shapedHeight);
        *width = shapedWidth;
        *height = shapedHeight;
        return;
    }
    *width = w < 0 ? 0 : w > maxClientWidth ? maxClientWidth : w;
    *height = h < 0 ? 0 : h > maxClientHeight ? maxClientHeight : h;
}

// The window's size limits are lifted while fullscreen: only fullscreen scales.
void windowSetFullscreen(bool on) {
    if (sdlWindow == nullptr) return;
    bool was = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    if (on && !was) {
        SDL_GetWindowSize(sdlWindow, &windowedWidth, &windowedHeight);
        if (windowedWidth > maxClientWidth) windowedWidth = maxClientWidth;
        if (windowedHeight > maxClientHeight) windowedHeight = maxClientHeight;
        SDL_SetWindowMaximumSize(sdlWindow, MAX_SCALED_WIDTH, MAX_SCALED_WIDTH);
    }
    SDL_SetWindowFullscreen(sdlWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on) {
        SDL_SetWindowMaximumSize(sdlWindow, maxClientWidth, maxClientHeight);
        if (was && windowedWidth > 0) SDL_SetWindowSize(sdlWindow, windowedWidth, windowedHeight);
    }
    pushEvent({WINDOW_EVENT_SIZE, 0});
}

bool windowIsFullscreen() { return fillsScreen(); }

// Maps every byte through the colour table straight into the window surface;
// the surface is made by SDL when the window is created or resized, so nothing
// is allocated per frame. Window column x shows frame column x - blitOffsetX;
// what the frame does not cover is black. In fullscreen the frame's visible
// part is scaled to the letterbox of the screen. (Measured on a 1024 x 768
// frame: this lookup takes 0.30 ms, SDL's blit of an 8-bit palettised
// surface 0.36 ms, a streaming texture through SDL's renderer 0.54 ms.)
void windowPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                   const uint8_t colourTable[256][4], int32_t blitOffsetX) {
    if (sdlWindow == nullptr || pixels == nullptr || colourTable == nullptr) return;
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    if (surface == nullptr || surface->format == nullptr) return;
    int bytesPerPixel = surface->format->BytesPerPixel;
    if (bytesPerPixel < 1 || bytesPerPixel > 4) return;
    for (int32_t i = 0; i < 256; i++)
        pixelLookup[i] = SDL_MapRGB(surface->format, colourTable[i][2], colourTable[i][1], colourTable[i][0]);
    Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (bytesPerPixel == 4) {
        // The frame's visible columns start -blitOffsetX into its padded rows.
        // One to one the window shows what fits of them; scaled, the frame's client size.
        bool scaled = shapedWidth > 0 && (surface->w != shapedWidth || surface->h != shapedHeight);
        int32_t visibleWidth = width + blitOffsetX;
        int32_t visibleHeight = height;
        int32_t keptWidth = scaled ? shapedWidth : surface->w;
        int32_t keptHeight = scaled ? shapedHeight : surface->h;
        if (keptWidth < visibleWidth) visibleWidth = keptWidth;
        if (keptHeight < visibleHeight) visibleHeight = keptHeight;
        ScaledRect rect = {0, 0, visibleWidth, visibleHeight};
        if (scaled) rect = letterbox(visibleWidth, visibleHeight, surface->w, surface->h);
        scaleFrame32(pixels - blitOffsetX, visibleWidth, visibleHeight, pitch, pixelLookup, black,
                     static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch, rect);
    } else {
        // Window columns firstColumn..endColumn-1 show the frame; the rest is black.
        int32_t firstColumn = blitOffsetX > 0 ? blitOffsetX : 0;
        int32_t endColumn = width + blitOffsetX;
        if (endColumn > surface->w) endColumn = surface->w;
        if (endColumn < firstColumn) endColumn = firstColumn;
        for (int32_t y = 0; y < surface->h; y++) {
            uint8_t* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
            bool covered = y < height;
            const uint8_t* source = covered ? pixels + static_cast<size_t>(y) * pitch : nullptr;
            for (int32_t x = 0; x < surface->w; x++) {
                bool shown = covered && x >= firstColumn && x < endColumn;
                Uint32 value = shown ? pixelLookup[source[x - blitOffsetX]] : black;
                std::memcpy(row + x * bytesPerPixel, &value, static_cast<size_t>(bytesPerPixel));
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(sdlWindow);
}

void windowDestroy() {
    if (sdlWindow != nullptr) SDL_DestroyWindow(sdlWindow);
    sdlWindow = nullptr;
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
    eventRing.count = 0;
}
