// The program's spine: start-up order, the main loop, the window events, and
// the exact order of the work inside one frame and one tick.
#include "shell/frame.h"

#include <cstdio>

#include "content/assets.h"
#include "content/objects.h"
#include "content/plane_inputs.h"
#include "content/rockmesh.h"
#include "content/rockshapes.h"
#include "content/title.h"
#include "core/requests.h"
#include "core/settings.h"
#include "hud/font.h"
#include "hud/hud.h"
#include "hud/status.h"
#include "net/packets.h"
#include "net/peer.h"
#include "platform/sockets.h"
#include "render/camera.h"
#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/framebuffer.h"
#include "render/planes.h"
#include "render/spans.h"
#include "shell/clock.h"
#include "shell/keyboard.h"
#include "shell/player.h"
#include "sim/modes.h"
#include "sim/pilot.h"
#include "sim/random.h"
#include "sim/collide.h"
#include "sim/debris.h"
#include "sim/merge.h"
#include "sim/rocks.h"
#include "sim/shots.h"
#include "sim/ship.h"
#include "core/world.h"
#include "sound/mixer.h"

int32_t windowActive;
int32_t pacedFrames = 1;

namespace {
constexpr int32_t START_OUTER_WIDTH = 512;
constexpr int32_t START_OUTER_HEIGHT = 384;
constexpr int32_t MINIMISED_WAIT_MS = 100;
// While paused the still picture is drawn again a few times a second (the
// window may have been resized or uncovered meanwhile).
constexpr int32_t PAUSED_WAIT_MS = 50;
// Exit status when no window can be made (the network set-up owns 2 to 5 and 9).
constexpr int NO_WINDOW_EXIT_STATUS = 6;

// The longest paced wait: the clock is looked at again at least this often.
constexpr uint32_t MAX_PACED_WAIT_MS = 100;

int32_t framesRunning = 1;  // 0 while minimised
bool quitRequested;
// Something arrived since the last frame (a window event, a key, a
// datagram, the packet's turn on the line): the next pass draws a frame.
bool frameWanted;

// Every waiting event through windowProc; true when there was one.
bool handleWindowEvents() {
    bool any = false;
    WindowEvent event;
    while (!quitRequested && windowNextEvent(&event)) {
        windowProc(event);
        any = true;
    }
    return any;
}

// What the paced wait waits for by the clock: the next tick, and in network
// play the next packet's turn on the line when that comes first (a turn
// already come is taken by the next frame, with its tick).
uint32_t pacedWaitMs(bool* forSend) {
    uint32_t wait = msUntilNextTick(MAX_PACED_WAIT_MS);
    *forSend = false;
    if (peerLink.active) {
        uint32_t untilSend = peerLink.nextSendTime - localTime();
        if (untilSend != 0 && untilSend < wait) {
            wait = untilSend;
            *forSend = true;
        }
    }
    return wait;
}

// The frames a paced wait stands for would have shown nothing new, but each
// of them read the clock and stepped the title sequence (whose timers and
// fades go by ticksDue): those steps are kept, once, when the wait ends. The
// status text stays as the last frame left it (with the credit text, if its
// keys were held) for the frame that draws it.
void readClockBetweenFrames() {
    updateTickTarget();
    stepGameMode();
    applyFadeRequests();
}

// Paced frames: when nothing is due, the loop sleeps until something is.
void waitForWork() {
    bool forSend = false;
    uint32_t waitMs = pacedWaitMs(&forSend);
    int32_t socket = peerLink.active ? peerLink.socket : SOCKET_NONE;
    bool woken = windowWaitWork(static_cast<int32_t>(waitMs), socket);
    readClockBetweenFrames();
    if (woken || forSend) frameWanted = true;
}

// The status line, centred at the foot of the frame; a line too long for
// the frame's width at the usual glyph size (the F2 figures) is drawn
// smaller, so that its first and last glyphs show too.
void drawStatusLine() {
    int32_t length = textLength(statusText);
    float size = statusGlyphSize(length);
    drawText(255, statusText, 0.5f - static_cast<float>(length) * size * 0.5f, 0.97f + (STATUS_GLYPH_SIZE - size) * 0.5f,
             size);
}

}  // namespace

void resetShellState() {
    framesRunning = 1;
    windowActive = 0;
    pacedFrames = 1;
    quitRequested = false;
    frameWanted = false;
    resetPlayerState();
}

bool createMainWindow() {
    if (!windowCreate(START_OUTER_WIDTH, START_OUTER_HEIGHT, &windowIcon)) return false;
    // A new window reports its size and activation at once; handle them
    // before the frame buffer exists, as the window system would.
    WindowEvent event;
    while (windowNextEvent(&event)) windowProc(event);
    return true;
}

void windowProc(const WindowEvent& event) {
    switch (event.type) {
        case WINDOW_EVENT_SIZE: resizeFrameBuffer(); break;
        case WINDOW_EVENT_ACTIVATE: windowActive = event.value != 0 ? 1 : 0; break;
        case WINDOW_EVENT_MINIMIZE: framesRunning = 0; break;
        case WINDOW_EVENT_RESTORE: framesRunning = 1; break;
        case WINDOW_EVENT_CLOSE: quitRequested = true; break;
        default: break;
    }
}

// One tick: ship 0, ship 1, the shots, the rocks (a new level when none is
// left), the debris, the wrecks, then the fades the tick asked for and one
// step of the palette fade.
void stepWorld() {
    if (world.gameMode != MODE_PLAYING) {
        pilotTick(0, 0);
        if (peerLink.active) {
            stepShip(1);
        } else {
            pilotTick(1, 1);
        }
    } else {
        setLoopVolume(0);
        stepShip(0);
        if (peerLink.active) {
            stepShip(1);
        } else {
            pilotTick(1, 0);
        }
    }
    stepBullets();
    stepRocks();
    stepDebris();
    stepWrecks();
    applyFadeRequests();
    fadeTo(-1, 0, -1);
}

void mergeWaitingStates() {
    PeerReading reading{};
    while (const PeerState* peer = nextPeerState(&reading)) {
        if (!mergePeerState(*peer)) return;
    }
}

// The camera on ship 0, CAMERA_HEIGHT above the ground, and everything in
// view into the draw list and the planes' inputs.
void buildScene() {
    placeShipTransform(0, viewerTransform, 0);
    viewerTransform.t[1] += static_cast<float>(CAMERA_HEIGHT);
    setCamera(viewerTransform);
    clearDrawList();
    resetShadeBands();
    drawBullets(cameraTransform);
    drawShip(1, cameraTransform);
    drawWrecks(cameraTransform);
    projectDebris(cameraTransform);
    drawRocks(cameraTransform);
    placePlanes();
}

// Nearest first through the coverage mask, then the planes into what is
// left, then the see-through bands on top; the mixer pumped after each.
void drawScene() {
    renderDrawList();
    pumpAudio();
    drawSky();
    pumpAudio();
    drawGround();
    pumpAudio();
    applyShadeBands();
    pumpAudio();
}

// The credit keys, the frame to the window, the mixer, and every pixel free
// again for the next frame.
void endFrame() {
    checkCreditKeys();
    presentFrame();
    pumpAudio();
    resetCoverageMask();
}

void runFrame() {
    // The keys held now: ship 0's controls in play.
    pollKeyboard();
    takePlayerControls();
    // Every tick the clock has made due.
    runCatchUp();
    // The link: a state packet out when the budget allows, every waiting one
    // merged (a level adopted from one may ask for a fade).
    sendState();
    mergeWaitingStates();
    applyFadeRequests();
    pumpAudio();
    buildScene();
    pumpAudio();
    drawScene();
    // The display over the scene; the clock read for the next frame, whose
    // figures the status line then shows.
    drawHud();
    drawStatusLine();
    updateTickTarget();
    updateStatusLine();
    pumpAudio();
    // The title sequence: its fades, and outside play its picture over the frame.
    stepGameMode();
    applyFadeRequests();
    drawRequestedTitle();
    pumpAudio();
    endFrame();
}

// A paused frame: the world as it stands, drawn but not moved (no tick, no
// packet, no clock read, no title step), with PAUSED over the picture and in
// the status line. Like a minimised window, the ticks that fall due meanwhile
// come as a backlog on resuming, and in single play a long one is dropped.
void runPausedFrame() {
    pollKeyboard();
    buildScene();
    pumpAudio();
    drawScene();
    drawHud();
    updateStatusLine();
    drawStatusLine();
    drawText(255, STATUS_PAUSED, 0.5f - static_cast<float>(textLength(STATUS_PAUSED)) * 0.06f * 0.5f, 0.5f, 0.06f);
    endFrame();
}

int zorStart(const char* commandLine) {
    decodeTextures();
    parseCommandLine(commandLine != nullptr ? commandLine : "");
    loadKeptFiles();
    decodeSamples();
    openAudio();
    if (!createMainWindow()) {
        std::fprintf(stderr, "zor: cannot open the game window (no display available?)\n");
        closeAudio();
        closePeerLink();
        return NO_WINDOW_EXIT_STATUS;
    }
    // The player left the last run in fullscreen.
    if (settings.fullscreen != 0) windowSetFullscreen(true);
    openFrameBuffer();
    endFrame();  // a first, black frame
    randomWarmUp();
    generateRockShapes();
    startGame();
    applyFadeRequests();
    fadeTo(FADE_NORMAL, FADE_STEP, FADE_BLACK);
    quitRequested = false;
    gamePaused = false;
    return 0;
}

bool mainLoopPass() {
    // Every waiting event before the next frame.
    if (handleWindowEvents()) frameWanted = true;
    if (quitRequested) return false;
    if (framesRunning == 0) {
        windowWaitEvent(MINIMISED_WAIT_MS);
        return true;
    }
    pollPlayerKeys();
    if (gamePaused) {
        runPausedFrame();
        windowWaitEvent(PAUSED_WAIT_MS);
        return true;
    }
    // A frame with no tick to run and nothing arrived would show the last
    // picture again. What ends the wait is taken by the next pass, keys and
    // pause included, before the frame it brings.
    if (pacedFrames != 0 && !frameWanted && ticksDue == tickCount) {
        waitForWork();
        return true;
    }
    frameWanted = false;
    runFrame();
    keepHighScore(false);
    return true;
}

int zorStop() {
    keepHighScore(true);
    closeFrameBuffer();
    closeAudio();
    closePeerLink();
    windowDestroy();
    return 1;
}

void gameFigures(int32_t* mode, uint32_t* ticks) {
    *mode = world.gameMode;
    *ticks = tickCount;
}

uint32_t gameRockChecksum() { return rockChecksum(); }

int zorMain(const char* commandLine) {
    int status = zorStart(commandLine);
    if (status != 0) return status;
    while (mainLoopPass()) {
    }
    return zorStop();
}
