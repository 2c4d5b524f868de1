// The main window, its messages, and presentation through an 8-bit DIB section.
#include <windows.h>

#include <cstring>

#include "platform/event_ring.h"
#include "platform/win32/win32.h"
#include "platform/window.h"

namespace {
constexpr char CLASS_NAME[] = "ZOR-3D";
constexpr int ICON_RESOURCE = 101;

HWND mainWindow;
HDC windowDC;
HDC memoryDC;
HBITMAP dibSection;
HGDIOBJ originalBitmap;
uint8_t* dibPixels;
int32_t dibWidth, dibHeight;
RGBQUAD lastColours[256];

struct BitmapInfo256 {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};
BitmapInfo256 bitmapInfo;

// Events found by the window procedure, handed out by windowNextEvent.
WindowEventRing eventRing;

void queueEvent(WindowEventType type, int32_t value) { pushWindowEvent(eventRing, {type, value}); }

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            mainWindow = nullptr;
            PostQuitMessage(0);
            return 1;
        case WM_SIZE: queueEvent(WINDOW_EVENT_SIZE, 0); break;
        case WM_ACTIVATE: queueEvent(WINDOW_EVENT_ACTIVATE, LOWORD(wParam) != WA_INACTIVE ? 1 : 0); break;
        case WM_GETMINMAXINFO: {
            MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = WINDOW_MIN_OUTER_WIDTH;
            info->ptMinTrackSize.y = WINDOW_MIN_OUTER_HEIGHT;
            info->ptMaxTrackSize.x = WINDOW_MAX_OUTER_WIDTH;
            info->ptMaxTrackSize.y = WINDOW_MAX_OUTER_HEIGHT;
            break;
        }
        case WM_SYSCOMMAND:
            if (wParam == SC_RESTORE) queueEvent(WINDOW_EVENT_RESTORE, 0);
            if (wParam == SC_MINIMIZE) queueEvent(WINDOW_EVENT_MINIMIZE, 0);
            break;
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

// A new top-down 8-bit section whenever the frame changes size.
bool ensureDib(int32_t width, int32_t height) {
    if (dibSection != nullptr && width == dibWidth && height == dibHeight) return true;
    releaseDib();
    bitmapInfo.header.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo.header.biWidth = width;
    bitmapInfo.header.biHeight = -height;
    bitmapInfo.header.biPlanes = 1;
    bitmapInfo.header.biBitCount = 8;
    bitmapInfo.header.biCompression = BI_RGB;
    std::memcpy(bitmapInfo.colours, lastColours, sizeof(lastColours));
    void* bits = nullptr;
    dibSection = CreateDIBSection(memoryDC, reinterpret_cast<BITMAPINFO*>(&bitmapInfo), DIB_RGB_COLORS, &bits,
                                  nullptr, 0);
    if (dibSection == nullptr || bits == nullptr) {
        dibSection = nullptr;
        return false;
    }
    originalBitmap = SelectObject(memoryDC, dibSection);
    dibPixels = static_cast<uint8_t*>(bits);
    dibWidth = width;
    dibHeight = height;
    return true;
}
}  // namespace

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
    return false;
}

void windowWaitEvent(int32_t timeoutMs) {
    if (eventRing.count > 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeoutMs), QS_ALLINPUT);
}

void windowClientSize(int32_t* width, int32_t* height) {
    RECT rect = {};
    if (mainWindow != nullptr) GetClientRect(mainWindow, &rect);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

void windowPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                   const uint8_t colourTable[256][4], int32_t blitOffsetX) {
    if (mainWindow == nullptr || width <= 0 || height <= 0) return;
    if (std::memcmp(lastColours, colourTable, sizeof(lastColours)) != 0) {
        std::memcpy(lastColours, colourTable, sizeof(lastColours));
        if (dibSection != nullptr) SetDIBColorTable(memoryDC, 0, 256, lastColours);
    }
    if (!ensureDib(width, height)) return;
    // DIB rows are padded to 4 bytes; our widths are multiples of 32.
    for (int32_t y = 0; y < height; y++) {
        std::memcpy(dibPixels + static_cast<size_t>(y) * width, pixels + static_cast<size_t>(y) * pitch, width);
    }
    GdiFlush();
    BitBlt(windowDC, blitOffsetX, 0, width, height, memoryDC, 0, 0, SRCCOPY);
}

void windowDestroy() {
    releaseDib();
    if (memoryDC != nullptr) DeleteDC(memoryDC);
    if (windowDC != nullptr && mainWindow != nullptr) ReleaseDC(mainWindow, windowDC);
    memoryDC = nullptr;
    windowDC = nullptr;
    if (mainWindow != nullptr) DestroyWindow(mainWindow);
    mainWindow = nullptr;
}
