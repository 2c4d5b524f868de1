// The main window, its messages, and presentation of an 8-bit DIB section
// that the game draws into directly.
#include <winsock.h>
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "platform/event_ring.h"
#include "platform/scale.h"
#include "platform/sockets.h"
#include "platform/win32/win32.h"
#include "platform/window.h"

namespace {
constexpr char CLASS_NAME[] = "ZOR-3D";
constexpr int ICON_RESOURCE = 101;
// Posted to the window by the socket layer when a datagram is waiting.
constexpr UINT WM_DATAGRAM_WAITING = WM_APP + 1;
// What ends a paced wait: every kind of input but the mouse moving.
constexpr DWORD WAKING_INPUT = QS_ALLINPUT & ~static_cast<DWORD>(QS_MOUSEMOVE);

HWND mainWindow;
HDC windowDC;
HWND windowDCOwner;  // the window windowDC belongs to, kept after WM_DESTROY
HDC memoryDC;
HBITMAP dibSection;
HGDIOBJ originalBitmap;
uint8_t* dibPixels;
// The socket whose datagrams post WM_DATAGRAM_WAITING to the window.
int32_t watchedSocket = -1;
// The system timer was asked for millisecond waits.
bool finePeriod;
// Fullscreen by our own toggle: the window's style and place before it.
bool fullscreen;
// The window manager asked for a place covering the whole monitor (its own
// fullscreen, as Wine passes it on): the size limits are lifted for it.
bool managerFullscreen;
LONG windowedStyle;
RECT windowedRect;
// The frame size windowClientSize last gave for a screen-filling client
// area (0 x 0 in a window), and that client area.
int32_t shapedWidth, shapedHeight;
int32_t filledWidth, filledHeight;
// Whether the game was last told that the window is iconic (frames stopped).
bool reportedIconic;

struct BitmapInfo256 {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};
BitmapInfo256 bitmapInfo;

// Events found by the window procedure, handed out by windowNextEvent.
WindowEventRing eventRing;

// False when the ring is full and the event was dropped.
bool queueEvent(WindowEventType type, int32_t value) { return pushWindowEvent(eventRing, {type, value}); }

// Frames stop whenever the window is iconic and run whenever it is not, by
// whatever way it got there (system menu, window manager, ShowWindow from
// another program): the game hears of every change of the iconic state.
void reportIconic(bool iconic) {
    if (iconic == reportedIconic) return;
    if (queueEvent(iconic ? WINDOW_EVENT_MINIMIZE : WINDOW_EVENT_RESTORE, 0)) reportedIconic = iconic;
}

RECT monitorRect(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    RECT whole = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) whole = info.rcMonitor;
    return whole;
}

// Fullscreen by our own toggle or by the window manager's (under Wine the X
// window manager's fullscreen resizes the window): a client area that covers
// its whole monitor counts too.
bool fillsScreen(HWND window) {
    if (fullscreen) return true;
    if (window == nullptr) return false;
    RECT client = {}, screen = monitorRect(window);
    GetClientRect(window, &client);
    return client.right - client.left >= screen.right - screen.left && client.bottom - client.top >= screen.bottom - screen.top;
}

// F11 and Alt+Enter toggle fullscreen. Escape belongs to the game, which
// pauses with it in play and leaves fullscreen with it elsewhere. True when
// the key was taken.
bool fullscreenKey(UINT message, WPARAM key, LPARAM flags) {
    bool first = (flags & (1 << 30)) == 0;  // not a repeat
    bool alt = (flags & (1 << 29)) != 0;
    if (!first) return key == VK_F11 || (alt && key == VK_RETURN);
    if (key == VK_F11 || (message == WM_SYSKEYDOWN && alt && key == VK_RETURN)) {
        windowSetFullscreen(!fillsScreen(mainWindow));
        return true;
    }
    return false;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (fullscreenKey(message, wParam, lParam)) return 0;
            break;
        case WM_ERASEBKGND: return 1;  // every frame paints the whole client area, black where no picture
        case WM_WINDOWPOSCHANGING: {
            const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!fullscreen && (pos->flags & SWP_NOSIZE) == 0) {
                RECT screen = monitorRect(window);
                managerFullscreen = pos->x <= screen.left && pos->y <= screen.top &&
                                    pos->x + pos->cx >= screen.right && pos->y + pos->cy >= screen.bottom;
            }
            break;  // the default handling holds the place to the limits of WM_GETMINMAXINFO
        }

        case WM_DATAGRAM_WAITING: return 0;
        case WM_DESTROY:
            mainWindow = nullptr;
            PostQuitMessage(0);
            return 1;
        case WM_SIZE:
            queueEvent(WINDOW_EVENT_SIZE, 0);
            reportIconic(wParam == SIZE_MINIMIZED || IsIconic(window));
            break;
        case WM_ACTIVATE: queueEvent(WINDOW_EVENT_ACTIVATE, LOWORD(wParam) != WA_INACTIVE ? 1 : 0); break;
        case WM_GETMINMAXINFO: {
            MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = WINDOW_MIN_OUTER_WIDTH;
            info->ptMinTrackSize.y = WINDOW_MIN_OUTER_HEIGHT;
            info->ptMaxTrackSize.x = WINDOW_MAX_OUTER_WIDTH;
            info->ptMaxTrackSize.y = WINDOW_MAX_OUTER_HEIGHT;
            if (fullscreen || managerFullscreen) {
                info->ptMaxTrackSize.x = MAX_SCALED_WIDTH;
                info->ptMaxTrackSize.y = MAX_SCALED_WIDTH;
            }
            break;
        }
        case WM_SYSCOMMAND: {
            if (wParam == SC_RESTORE && queueEvent(WINDOW_EVENT_RESTORE, 0)) reportedIconic = false;
            if (wParam == SC_MINIMIZE && queueEvent(WINDOW_EVENT_MINIMIZE, 0)) reportedIconic = true;
            // The command may not have done what it says (a refused minimise):
            // what counts is the state it left.
            LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            reportIconic(IsIconic(window));
            return result;
        }
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool takeQueuedEvent(WindowEvent* event) { return popWindowEvent(eventRing, event); }

void releaseDib() {
    if (dibSection == nullptr) return;
    SelectObject(memoryDC, originalBitmap);
    DeleteObject(dibSection);
    dibSection = nullptr;
    dibPixels = nullptr;
}
}  // namespace

// A new top-down 8-bit section for every new frame size; the game draws into
// its bits.
uint8_t* dibResize(int32_t width, int32_t height, const uint8_t colours[256][4]) {
    releaseDib();
    if (memoryDC == nullptr) return nullptr;
    bitmapInfo.header.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo.header.biWidth = width;
    bitmapInfo.header.biHeight = -height;
    bitmapInfo.header.biPlanes = 1;
    bitmapInfo.header.biBitCount = 8;
    bitmapInfo.header.biCompression = BI_RGB;
    std::memcpy(bitmapInfo.colours, colours, sizeof(bitmapInfo.colours));
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memoryDC, reinterpret_cast<BITMAPINFO*>(&bitmapInfo), DIB_RGB_COLORS, &bits,
                                       nullptr, 0);
    if (section == nullptr || bits == nullptr) {
        if (section != nullptr) DeleteObject(section);
        return nullptr;
    }
    dibSection = section;
    originalBitmap = SelectObject(memoryDC, dibSection);
    dibPixels = static_cast<uint8_t*>(bits);
    return dibPixels;
}

// The colour table entries are blue, green, red, reserved, as RGBQUAD.
void dibSetColours(const uint8_t colours[256][4]) {
    std::memcpy(bitmapInfo.colours, colours, sizeof(bitmapInfo.colours));
    if (dibSection != nullptr) SetDIBColorTable(memoryDC, 0, 256, bitmapInfo.colours);
}

// Shut-down of the frame buffer: the bitmap, the memory DC, the window DC.
void dibRelease() {
    releaseDib();
    if (memoryDC != nullptr) DeleteDC(memoryDC);
    if (windowDC != nullptr) ReleaseDC(windowDCOwner, windowDC);
    memoryDC = nullptr;
    windowDC = nullptr;
}

bool windowCreate(int32_t outerWidth, int32_t outerHeight, const WindowIcon*) {
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = win32Instance;
    windowClass.hIcon = LoadIconA(win32Instance, MAKEINTRESOURCEA(ICON_RESOURCE));
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOWFRAME + 1));
    windowClass.lpszClassName = CLASS_NAME;
    if (RegisterClassA(&windowClass) == 0) return false;
    int x = (GetSystemMetrics(SM_CXFULLSCREEN) - outerWidth) >> 1;
    int y = (GetSystemMetrics(SM_CYFULLSCREEN) - outerHeight) >> 1;
    mainWindow = CreateWindowExA(WS_EX_APPWINDOW, CLASS_NAME, "",
                                 WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, x, y, outerWidth,
                                 outerHeight, nullptr, nullptr, win32Instance, nullptr);
    if (mainWindow == nullptr) return false;
    windowDC = GetDC(mainWindow);
    windowDCOwner = mainWindow;
    memoryDC = CreateCompatibleDC(windowDC);
    ShowWindow(mainWindow, SW_SHOW);
    UpdateWindow(mainWindow);
    return true;
}

bool windowNextEvent(WindowEvent* event) {
    if (takeQueuedEvent(event)) return true;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            *event = {WINDOW_EVENT_CLOSE, 0};
            return true;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        if (takeQueuedEvent(event)) return true;
    }
    // Nothing waiting: a change of the iconic state that came without a
    // message of its own still stops or resumes the frames.
    if (mainWindow != nullptr) reportIconic(IsIconic(mainWindow));
    return takeQueuedEvent(event);
}

// Frames are stopped: sleep until a message arrives (no processor time while iconic).
void windowWaitEvent(int32_t timeoutMs) {
    if (eventRing.count > 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeoutMs), QS_ALLINPUT);
}

// A paced wait ends at the next tick, so it needs millisecond timeouts: the
// system timer's default period is 15.6 ms.
bool windowWaitWork(int32_t timeoutMs, int32_t socket) {
    if (eventRing.count > 0) return true;
    if (!finePeriod) finePeriod = timeBeginPeriod(1) == TIMERR_NOERROR;
    if (socket != watchedSocket && mainWindow != nullptr && socket >= 0 &&
        WSAAsyncSelect(static_cast<SOCKET>(socket), mainWindow, WM_DATAGRAM_WAITING, FD_READ) == 0)
        watchedSocket = socket;
    if (socket >= 0 && socket != watchedSocket) return socketWait(socket, timeoutMs);
    if (socket >= 0 && socketWait(socket, 0)) return true;
    DWORD wait = static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 0);
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, WAKING_INPUT) == WAIT_OBJECT_0;
}

void windowClientSize(int32_t* width, int32_t* height) {
    RECT rect = {};
    if (mainWindow != nullptr) GetClientRect(mainWindow, &rect);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    shapedWidth = shapedHeight = 0;
    if (*width <= 0 || *height <= 0 || !fillsScreen(mainWindow)) return;
    filledWidth = *width;
    filledHeight = *height;
    fitFrameToScreen(filledWidth, filledHeight, WINDOW_MAX_OUTER_WIDTH, WINDOW_MAX_OUTER_HEIGHT, &shapedWidth,
                     &shapedHeight);
    *width = shapedWidth;
    *height = shapedHeight;
}

// A borderless window over the whole monitor, and back to the window's own
// style and place; the window's size limits hold again once it is back.
void windowSetFullscreen(bool on) {
    if (mainWindow == nullptr || on == fullscreen) return;
    if (on) {
        windowedStyle = GetWindowLongA(mainWindow, GWL_STYLE);
        GetWindowRect(mainWindow, &windowedRect);
        RECT screen = monitorRect(mainWindow);
        fullscreen = true;
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        SetWindowPos(mainWindow, HWND_TOP, screen.left, screen.top, screen.right - screen.left,
                     screen.bottom - screen.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        fullscreen = false;
        managerFullscreen = false;
        SetWindowLongA(mainWindow, GWL_STYLE, windowedStyle);
        SetWindowPos(mainWindow, nullptr, windowedRect.left, windowedRect.top, windowedRect.right - windowedRect.left,
                     windowedRect.bottom - windowedRect.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    queueEvent(WINDOW_EVENT_SIZE, 0);
}

bool windowIsFullscreen() { return fillsScreen(mainWindow); }

namespace {
void blackRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width > 0 && height > 0) PatBlt(windowDC, x, y, width, height, BLACKNESS);
}
}  // namespace

// The frame was drawn into the DIB section's bits: one blit, no copying.
void windowPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t, const uint8_t[256][4],
                   int32_t blitOffsetX) {
    if (mainWindow == nullptr || dibSection == nullptr || pixels != dibPixels) return;
    if (shapedWidth > 0) {
        // GDI scales the frame's visible part to the letterbox, nearest pixel.
        int32_t visibleWidth = shapedWidth < width + blitOffsetX ? shapedWidth : width + blitOffsetX;
        int32_t visibleHeight = shapedHeight < height ? shapedHeight : height;
        ScaledRect r = letterbox(visibleWidth, visibleHeight, filledWidth, filledHeight);
        SetStretchBltMode(windowDC, COLORONCOLOR);
        StretchBlt(windowDC, r.x, r.y, r.width, r.height, memoryDC, -blitOffsetX, 0, visibleWidth, visibleHeight,
                   SRCCOPY);
        blackRect(0, 0, filledWidth, r.y);
        blackRect(0, r.y + r.height, filledWidth, filledHeight - r.y - r.height);
        blackRect(0, r.y, r.x, r.height);
        blackRect(r.x + r.width, r.y, filledWidth - r.x - r.width, r.height);
    } else {
        BitBlt(windowDC, blitOffsetX, 0, width, height, memoryDC, 0, 0, SRCCOPY);
        // A client area the frame does not cover (a window held beyond its limits) is black.
        RECT client = {};
        GetClientRect(mainWindow, &client);
        blackRect(width + blitOffsetX, 0, client.right - (width + blitOffsetX), client.bottom);
        blackRect(0, height, client.right, client.bottom - height);
    }
    GdiFlush();  // done with the bits before the next frame draws into them
}

void windowDestroy() {
    if (finePeriod) timeEndPeriod(1);
    finePeriod = false;
    watchedSocket = -1;
    dibRelease();
    if (mainWindow != nullptr) DestroyWindow(mainWindow);
    mainWindow = nullptr;
}
