// X11 services beyond SDL, through libX11 loaded at run time (SDL itself
// loads it the same way, so a build on a machine without X11 still runs).
#include "platform/sdl/x11_desktop.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

namespace {

constexpr Uint32 FRAME_WAIT_MS = 300;  // how long the window manager gets to tell the frame
constexpr KeySym ESCAPE_KEYSYM = 0xFF1B;

// Motif window-manager hints: which fields count, and the functions and
// decorations asked for (all but maximise).
constexpr long MWM_HINTS_FUNCTIONS = 1, MWM_HINTS_DECORATIONS = 2;
constexpr long MWM_FUNC_RESIZE = 2, MWM_FUNC_MOVE = 4, MWM_FUNC_MINIMIZE = 8, MWM_FUNC_CLOSE = 32;
constexpr long MWM_DECOR_BORDER = 2, MWM_DECOR_RESIZEH = 4, MWM_DECOR_TITLE = 8, MWM_DECOR_MENU = 16,
               MWM_DECOR_MINIMIZE = 32;

struct X11Calls {
    bool tried;
    bool loaded;
    decltype(&XOpenDisplay) openDisplay;
    decltype(&XCloseDisplay) closeDisplay;
    decltype(&XKeysymToKeycode) keysymToKeycode;
    decltype(&XQueryKeymap) queryKeymap;
    decltype(&XInternAtom) internAtom;
    decltype(&XChangeProperty) changeProperty;
    decltype(&XGetWindowProperty) getWindowProperty;
    decltype(&XFree) free;
    decltype(&XSendEvent) sendEvent;
    decltype(&XSync) sync;
    decltype(&XSetWindowBackground) setWindowBackground;
    decltype(&XChangeWindowAttributes) changeWindowAttributes;
    decltype(&XBlackPixel) blackPixel;
    decltype(&XDefaultScreen) defaultScreen;
    decltype(&XDefaultRootWindow) defaultRootWindow;
    decltype(&XGetGeometry) getGeometry;
    decltype(&XTranslateCoordinates) translateCoordinates;
    decltype(&XSetErrorHandler) setErrorHandler;
};

X11Calls x;
Display* keyboardDisplay;  // our own connection while the keyboard is watched
bool keyboardTried;

template <typename Call>
bool bind(void* library, const char* name, Call* call) {
    *call = reinterpret_cast<Call>(dlsym(library, name));
    return *call != nullptr;
}

bool loadX11() {
    if (x.tried) return x.loaded;
    x.tried = true;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    x.loaded = bind(library, "XOpenDisplay", &x.openDisplay) && bind(library, "XCloseDisplay", &x.closeDisplay) &&
               bind(library, "XKeysymToKeycode", &x.keysymToKeycode) &&
               bind(library, "XQueryKeymap", &x.queryKeymap) && bind(library, "XInternAtom", &x.internAtom) &&
               bind(library, "XChangeProperty", &x.changeProperty) &&
               bind(library, "XGetWindowProperty", &x.getWindowProperty) && bind(library, "XFree", &x.free) &&
               bind(library, "XSendEvent", &x.sendEvent) && bind(library, "XSync", &x.sync) &&
               bind(library, "XSetWindowBackground", &x.setWindowBackground) &&
               bind(library, "XChangeWindowAttributes", &x.changeWindowAttributes) &&
               bind(library, "XBlackPixel", &x.blackPixel) && bind(library, "XDefaultScreen", &x.defaultScreen) &&
               bind(library, "XDefaultRootWindow", &x.defaultRootWindow) &&
               bind(library, "XGetGeometry", &x.getGeometry) &&
               bind(library, "XTranslateCoordinates", &x.translateCoordinates) &&
               bind(library, "XSetErrorHandler", &x.setErrorHandler);
    // The library stays loaded for the life of the process, as SDL's does.
    return x.loaded;
}

// SDL's display connection and X11 window of an SDL window, when it has them.
bool sdlX11Window(SDL_Window* window, Display** display, Window* handle) {
    if (window == nullptr || !loadX11()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *handle = info.info.x11.window;
    return *display != nullptr && *handle != 0;
}

// Up to `capacity` items of a property of format 32 (longs on the client side);
// the number read, 0 when the property is missing or of another type.
int readLongs(Display* display, Window window, Atom property, Atom type, unsigned long* out, int capacity) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (x.getWindowProperty(display, window, property, 0, capacity, False, type, &actualType, &actualFormat,
                            &count, &remaining, &data) != Success)
        return 0;
    int got = 0;
    if (data != nullptr && actualType == type && actualFormat == 32) {
        got = count < static_cast<unsigned long>(capacity) ? static_cast<int>(count) : capacity;
        std::memcpy(out, data, static_cast<size_t>(got) * sizeof(unsigned long));
    }
    if (data != nullptr) x.free(data);
    return got;
}

// The class part of WM_CLASS ("name\0class\0"); empty when there is none.
void readClass(Display* display, Window window, char* out, size_t capacity) {
    out[0] = '\0';
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (x.getWindowProperty(display, window, XA_WM_CLASS, 0, 64, False, XA_STRING, &actualType, &actualFormat,
                            &count, &remaining, &data) != Success)
        return;
    if (data != nullptr && actualFormat == 8) {
        size_t nameLength = strnlen(reinterpret_cast<const char*>(data), count);
        if (nameLength + 1 < count) {
            const char* windowClass = reinterpret_cast<const char*>(data) + nameLength + 1;
            size_t classLength = strnlen(windowClass, count - nameLength - 1);
            if (classLength < capacity) {
                std::memcpy(out, windowClass, classLength);
                out[classLength] = '\0';
            }
        }
    }
    if (data != nullptr) x.free(data);
}

bool readFrame(Display* display, Window window, X11Frame* frame) {
    unsigned long extents[4] = {};
    if (readLongs(display, window, x.internAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, extents, 4) !=
        4)
        return false;
    *frame = {static_cast<int>(extents[2]), static_cast<int>(extents[0]), static_cast<int>(extents[3]),
              static_cast<int>(extents[1])};
    return true;
}

// A managed window's outer rectangle on the screen.
bool outerRect(Display* display, Window window, X11Rect* rect) {
    Window root = 0, child = 0;
    int localX = 0, localY = 0, screenX = 0, screenY = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (x.getGeometry(display, window, &root, &localX, &localY, &width, &height, &border, &depth) == 0) return false;
    if (x.translateCoordinates(display, window, root, 0, 0, &screenX, &screenY, &child) == 0) return false;
    X11Frame frame = {0, 0, 0, 0};
    readFrame(display, window, &frame);
    *rect = {screenX - frame.left, screenY - frame.top, static_cast<int>(width) + frame.left + frame.right,
             static_cast<int>(height) + frame.top + frame.bottom};
    return true;
}

// Another client's window may go away while it is looked at; the error that
// follows is ignored instead of ending the process.
int ignoreError(Display*, XErrorEvent*) { return 0; }

int overlapArea(X11Rect a, X11Rect b) {
    int left = a.x > b.x ? a.x : b.x;
    int right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    int top = a.y > b.y ? a.y : b.y;
    int bottom = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// Moved as little as needed to lie on the screen (its left or top edge wins
// when it is larger than the screen).
X11Rect keptOnScreen(X11Rect place, X11Rect screen) {
    if (place.x + place.width > screen.x + screen.width) place.x = screen.x + screen.width - place.width;
    if (place.y + place.height > screen.y + screen.height) place.y = screen.y + screen.height - place.height;
    if (place.x < screen.x) place.x = screen.x;
    if (place.y < screen.y) place.y = screen.y;
    return place;
}

}  // namespace

bool x11EscapeHeld() {
    if (!keyboardTried) {
        keyboardTried = true;
        if (loadX11()) keyboardDisplay = x.openDisplay(nullptr);
    }
    if (keyboardDisplay == nullptr) return false;
    KeyCode escape = x.keysymToKeycode(keyboardDisplay, ESCAPE_KEYSYM);
    if (escape == 0) return false;
    char keys[32] = {};
    x.queryKeymap(keyboardDisplay, keys);
    return (static_cast<unsigned char>(keys[escape >> 3]) >> (escape & 7) & 1) != 0;
}

void x11StopKeyboard() {
    if (keyboardDisplay != nullptr) x.closeDisplay(keyboardDisplay);
    keyboardDisplay = nullptr;
}

bool x11PrepareWindow(SDL_Window* window, X11Frame* frame) {
    *frame = {0, 0, 0, 0};
    Display* display = nullptr;
    Window handle = 0;
    if (!sdlX11Window(window, &display, &handle)) return false;
    // Growing keeps the picture where it is; only the new area is cleared, to black.
    x.setWindowBackground(display, handle, x.blackPixel(display, x.defaultScreen(display)));
    XSetWindowAttributes attributes = {};
    attributes.bit_gravity = NorthWestGravity;
    x.changeWindowAttributes(display, handle, CWBitGravity, &attributes);

    long hints[5] = {MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS,
                     MWM_FUNC_RESIZE | MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE,
                     MWM_DECOR_BORDER | MWM_DECOR_RESIZEH | MWM_DECOR_TITLE | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE, 0, 0};
    Atom motif = x.internAtom(display, "_MOTIF_WM_HINTS", False);
    x.changeProperty(display, handle, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);

    // Ask the window manager for the frame it will give the window, so the
    // window can be shown at its final place at once.
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = handle;
    request.xclient.message_type = x.internAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    x.sendEvent(display, x.defaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                &request);
    Uint32 start = SDL_GetTicks();
    while (!readFrame(display, handle, frame)) {
        if (SDL_GetTicks() - start >= FRAME_WAIT_MS) {
            x.sync(display, False);
            return false;
        }
        SDL_Delay(5);
    }
    x.sync(display, False);
    return true;
}

X11Rect x11PlaceBesideOwnWindows(SDL_Window* window, X11Rect centred, X11Rect screen) {
    Display* display = nullptr;
    Window handle = 0;
    if (!sdlX11Window(window, &display, &handle)) return centred;
    char ownClass[64];
    readClass(display, handle, ownClass, sizeof ownClass);
    if (ownClass[0] == '\0') return centred;

    constexpr int MAX_OWN_WINDOWS = 16;
    X11Rect own[MAX_OWN_WINDOWS];
    int ownCount = 0;
    x.sync(display, False);
    auto previousHandler = x.setErrorHandler(ignoreError);
    unsigned long clients[256];
    int clientCount = readLongs(display, x.defaultRootWindow(display),
                                x.internAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, clients, 256);
    for (int i = 0; i < clientCount && ownCount < MAX_OWN_WINDOWS; i++) {
        if (clients[i] == handle) continue;
        char otherClass[64];
        readClass(display, clients[i], otherClass, sizeof otherClass);
        if (std::strcmp(otherClass, ownClass) == 0 && outerRect(display, clients[i], &own[ownCount])) ownCount++;
    }
    x.sync(display, False);
    x.setErrorHandler(previousHandler);

    // How much of a place the other windows cover, in pixels.
    auto covered = [&](X11Rect place) {
        int area = 0;
        for (int i = 0; i < ownCount; i++) area += overlapArea(place, own[i]);
        return area;
    };
    for (int i = 0; i < ownCount; i++) {
        if (overlapArea(centred, own[i]) * 2 <= centred.width * centred.height) continue;
        // The centred place is taken: right of that window or left of it,
        // kept on the screen, whichever leaves more of the new window free.
        X11Rect right = keptOnScreen({own[i].x + own[i].width, centred.y, centred.width, centred.height}, screen);
        X11Rect left = keptOnScreen({own[i].x - centred.width, centred.y, centred.width, centred.height}, screen);
        X11Rect best = covered(left) < covered(right) ? left : right;
        return covered(best) < covered(centred) ? best : centred;
    }
    return centred;
}

int x11ConnectionFd(SDL_Window* window) {
    Display* display = nullptr;
    Window handle = 0;
    if (!sdlX11Window(window, &display, &handle)) return -1;
    return ConnectionNumber(display);
}

bool x11WindowManagerFullscreen(SDL_Window* window) {
    Display* display = nullptr;
    Window handle = 0;
    if (!sdlX11Window(window, &display, &handle)) return false;
    constexpr int MAX_STATES = 16;
    unsigned long states[MAX_STATES];
    Atom state = x.internAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    int count = readLongs(display, handle, state, XA_ATOM, states, MAX_STATES);
    for (int i = 0; i < count; i++)
        if (states[i] == fullscreen) return true;
    return false;
}
