// Weak stand-ins for units still being built, so that every executable links
// while the subsystems land one by one. A real definition anywhere replaces
// the stand-in; this file is deleted once every unit exists.
#include "content/assets.h"
#include "content/objects.h"
#include "content/rockmesh.h"
#include "content/rockshapes.h"
#include "content/title.h"
#include "hud/font.h"
#include "hud/hud.h"
#include "hud/status.h"
#include "net/packets.h"
#include "net/peer.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/drawlist.h"
#include "render/lines.h"
#include "render/planes.h"
#include "render/spans.h"
#include "shell/clock.h"
#include "sim/collide.h"
#include "sim/debris.h"
#include "sim/modes.h"
#include "sim/pilot.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "sim/world.h"
#include "sound/events.h"
#include "sound/mixer.h"

// Defines the globals and functions of many subsystems as weak symbols, which the linker drops in
// favour of an ordinary definition of the same name. Most function bodies do nothing or return a
// plain negative answer, so callers take their quiet path: no rock alive, no key held, no window,
// no socket. A few do keep state moving, because other code leans on it: the random generator
// still steps, the status line still updates the tick target, and command-line parsing still
// resets the clock. Each symbol is replaced on its own, so weak and ordinary definitions may work
// side by side.
#define WEAK __attribute__((weak))

WEAK RandomGenerator randomGenerator;
// Puts the seed into the first three members, so the same seed gives the same sequence again.
WEAK void randomSeed(uint32_t s) { randomGenerator = {s, s, s}; }
WEAK void randomStep() { randomGenerator.tablePosition++; }
WEAK void randomWarmUp() {}
// Steps first, then scales the position modulo 2^32: position 1 gives 2654435761 and position 2
// gives 1013904226. As a weak function randomStep is called through its symbol, so an ordinary
// definition of it is used here too.
WEAK uint32_t randomNext() { randomStep(); return randomGenerator.tablePosition * 2654435761u; }

WEAK void stepShip(int32_t) {}
WEAK void tryFire(int32_t) {}
WEAK void tryHyperspace(int32_t) {}
WEAK bool launchBullet(int32_t, float, float, float, float) { return false; }

// With every slot dead, the loop of rockClearance in sim/collide.cpp skips all rocks and reports
// no overlap.
WEAK bool rockAlive(int32_t, int32_t) { return false; }
WEAK int32_t rockVelocityX(int32_t) { return 0; }
WEAK int32_t rockVelocityZ(int32_t) { return 0; }
WEAK void startLevel(uint32_t, uint32_t) {}
WEAK void nextLevel() {}
WEAK void stepRocks() {}
WEAK void moveRock(int32_t, int32_t) {}
WEAK void splitRock(int32_t, int32_t) {}
WEAK void addScore(uint32_t) {}
WEAK void normalizeVector(float&, float&) {}

// The same answer the full search gives for a field without live rocks: no overlap and the largest
// clearance.
WEAK RockClearance rockClearance(float, float, float) { return {false, 0, 2147483647}; }
WEAK bool shipHitByBullet(int32_t, float, float, float) { return false; }
WEAK bool shipTouchesShip(int32_t, float, float, float) { return false; }
WEAK void collideShip(int32_t) {}
WEAK void shipDestroyed(int32_t) {}
WEAK void respawnShip(int32_t, int32_t) {}
WEAK void resetShips() {}
WEAK void stepBullet(int32_t) {}
WEAK void stepBullets() {}
WEAK void stepRemoteBullets() {}
WEAK void bulletHitsRock(int32_t) {}

WEAK void spawnDebris(int32_t, float, float) {}
WEAK void stepDebris() {}
WEAK void clearDebris() {}
WEAK void explodeShip(int32_t) {}
WEAK void stepWrecks() {}

WEAK PilotState pilotState;
WEAK void pilotTick(int32_t, int32_t) {}
WEAK uint8_t pilotControls(int32_t, int32_t) { return 0; }
WEAK int32_t pilotLookAhead(int32_t, int32_t) { return -1; }

WEAK uint32_t modeTimer;
WEAK void startGame() {}
WEAK void stepGameMode() {}

WEAK ProjectedVertex vertexPool[VERTEX_POOL_SIZE];
// Static storage starts zeroed, so this count and the pools around it begin empty without an
// initialiser.
WEAK int32_t vertexCount;
WEAK int32_t batchBase;
WEAK ViewTransform viewerTransform;
WEAK ViewTransform cameraTransform;
WEAK void setObjectTransform(ViewTransform&, uint16_t) {}
WEAK void placeShipTransform(int32_t, ViewTransform&, uint16_t) {}
WEAK void placeRockTransform(int32_t, ViewTransform&) {}
WEAK void composeTransform(ViewTransform&, const ViewTransform&, const ViewTransform&) {}
WEAK void setCamera(const ViewTransform&) {}
WEAK void projectVertices(const ModelVertex*, int32_t, const ViewTransform&) {}

WEAK DrawItem drawItems[ITEM_POOL_SIZE];
WEAK int32_t itemCount;
WEAK uint16_t bucketHeads[DEPTH_BUCKETS];
// Null until something assigns it, as a static pointer without an initialiser.
WEAK const uint8_t* currentTexture;
WEAK int32_t currentShade;
WEAK void clearDrawList() {}
WEAK void submitTriangle(const uint16_t*) {}
WEAK void addTriangle(int32_t, int32_t, int32_t) {}
WEAK void renderDrawList() {}

WEAK void fillSpanTextured(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
WEAK void addToBytes(uint8_t*, int32_t, int32_t) {}
WEAK void fillBytes(uint8_t*, int32_t, int32_t) {}
WEAK void resetShadeBands() {}
WEAK void applyShadeBands() {}
WEAK void drawSky() {}
WEAK void drawGround() {}
WEAK void addLine(int32_t, int32_t, int32_t) {}
WEAK void addPoint(int32_t, int32_t) {}

WEAK TextureImage textureImages[TEXTURE_COUNT];
// One zero byte that all six sample pointers share; its size has to agree with the lengths given
// below.
static uint8_t unbuiltSample[1];
// A const object at namespace scope has internal linkage by default; extern makes the symbol
// visible to other units, and the initialiser still makes this a definition. The list has six
// entries: a larger SAMPLE_COUNT would leave null pointers at the end, and a smaller one would not
// compile.
WEAK extern uint8_t* const sampleStarts[SAMPLE_COUNT] = {unbuiltSample, unbuiltSample, unbuiltSample,
                                                          unbuiltSample, unbuiltSample, unbuiltSample};
// A length of 1 keeps a reader inside unbuiltSample. Change these together with that array.
WEAK extern const uint32_t sampleLengths[SAMPLE_COUNT] = {1, 1, 1, 1, 1, 1};
WEAK ShipPart shipParts[SHIP_PART_COUNT];
static const uint8_t unbuiltIcon[4] = {255, 255, 255, 255};
// Needs extern for the same linkage reason as the sample tables. The icon bytes are static, so the
// pointer stays valid for the whole run.
WEAK extern const WindowIcon windowIcon = {1, 1, unbuiltIcon};
WEAK void decodeTextures() {}
WEAK void decodeImage(uint8_t*, bool) {}
WEAK void decodeSamples() {}
WEAK void decodeSampleBytes(uint8_t*, int32_t) {}

WEAK uint8_t rockShapeStore[SHAPE_STORE_BYTES];
WEAK void generateRockShapes() {}
WEAK uint8_t rockShapeCell(int32_t, int32_t, int32_t) { return 0; }
WEAK void drawRocks(const ViewTransform&) {}
WEAK int32_t liveBulletCount;
WEAK void drawShip(int32_t, const ViewTransform&) {}
WEAK void drawWrecks(const ViewTransform&) {}
WEAK void drawWreck(int32_t, const ViewTransform&) {}
WEAK void drawBullets(const ViewTransform&) {}
WEAK void drawBullet(int32_t, const ViewTransform&) {}
WEAK void projectDebris(const ViewTransform&) {}
WEAK void drawTitleImage(const uint8_t*, int32_t, int32_t, int32_t) {}

WEAK extern const SegmentGlyph DIGIT_GLYPHS[10] = {0x7D, 0x80, 0x4F, 0x57, 0x72, 0x37, 0x3B, 0x54, 0x7F, 0x76};
WEAK void drawText(uint16_t, const SegmentGlyph*, float, float, float) {}
WEAK void drawTextPixels(uint16_t, const SegmentGlyph*, float, float) {}
// Writes only the terminator at index n, so the buffer needs n + 1 entries; those before it keep
// what the caller put there.
WEAK void formatNumber(SegmentGlyph* buffer, int32_t n, uint32_t) { buffer[n] = 0; }
// Counts up to the first zero glyph, which the text must contain: {0x7D, 0x80, 0} gives 2, and a
// leading zero gives 0.
WEAK int32_t textLength(const SegmentGlyph* text) { int32_t n = 0; while (text[n]) n++; return n; }
WEAK void drawSegmentH(uint16_t, float, float, float) {}
WEAK void drawSegmentV(uint16_t, float, float, float) {}
WEAK void drawSegmentHPixels(int32_t, int32_t, int32_t, uint16_t) {}
WEAK void drawSegmentVPixels(int32_t, int32_t, int32_t, uint16_t) {}
WEAK void drawHud() {}
WEAK void darkenScreenEdges() {}
WEAK void drawRadarRock(int32_t) {}
WEAK void drawRadarMarker(const SegmentGlyph*, float, float) {}
WEAK void drawLine2D(int32_t, int32_t, int32_t, int32_t, uint16_t) {}
static const SegmentGlyph unbuiltStatus[1] = {0};
// Points at a terminated array from the start and not at null, so a reader that walks to the zero
// glyph stops at once.
WEAK const SegmentGlyph* statusText = unbuiltStatus;
// Leaves the text alone but still calls updateTickTarget, so the tick target does not depend on a
// status line being composed.
WEAK void updateStatusLine() { updateTickTarget(); }
WEAK uint32_t rockChecksum() { return 0; }
WEAK void checkCreditKeys() {}
WEAK uint8_t nextCreditByte(bool) { return 0; }

WEAK SoundChannel soundChannels[SOUND_CHANNELS];
// Zeroed at start and left so by the empty buildVolumeTable below, so each lookup gives 0 while
// both are in use.
WEAK int16_t volumeTable[32][256];
WEAK void openAudio() {}
WEAK void pumpAudio() {}
WEAK void closeAudio() {}
WEAK void setLoopVolume(int32_t) {}
WEAK bool fillWaveBuffer(int32_t) { return false; }
WEAK void mixChannel(int16_t*, int32_t, const int16_t*, const uint8_t*) {}
WEAK void buildVolumeTable() {}
WEAK uint32_t thrustRequests;
WEAK void playSound(int32_t, int32_t, int32_t) {}
WEAK void playSoundAt(int32_t, int32_t, float, float) {}

// Being constexpr, it lets peerLink be initialised at compile time, before any dynamic initialiser
// could read it. The braces initialise every member first; then only sendBudget is changed.
static constexpr PeerLink startLink() {
    PeerLink link{};
    link.sendBudget = 1024;
    return link;
}
WEAK PeerLink peerLink = startLink();
WEAK uint8_t datagramBuffer[RECEIVE_BUFFER_BYTES];
// Ignores its text but still sets two starting conditions: a reset clock, and a minimum round trip
// so large that an ordinary measurement lies below it.
WEAK void parseCommandLine(const char*) { resetClock(); peerLink.minimumRoundTrip = 2147483647u; }
WEAK void openPeerLink(const char*, int32_t, const char*, int32_t) {}
WEAK void closePeerLink() {}
WEAK void sendState() {}
WEAK void receiveStates() {}

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "platform/sockets.h"
#include "platform/wave.h"
// Two readings never differ, so a wait measured by this counter alone does not end.
WEAK uint32_t platformTickCount() { return 0; }
WEAK bool windowCreate(int32_t, int32_t, const WindowIcon*) { return false; }
// A loop that drains events until false ends on its first call; the event is not written.
WEAK bool windowNextEvent(WindowEvent*) { return false; }
WEAK void windowWaitEvent(int32_t) {}
// Both outputs are written, so callers read defined values, but a size of 0 by 0 must not be used
// as a divisor.
WEAK void windowClientSize(int32_t* w, int32_t* h) { *w = 0; *h = 0; }
WEAK void windowPresent(const uint8_t*, int32_t, int32_t, int32_t, const uint8_t[256][4], int32_t) {}
WEAK void windowDestroy() {}
// With this in use readPlayerKeys in shell/player.cpp can see only the pad's Start button.
WEAK bool keyHeld(int32_t) { return false; }
// Answers at once without showing anything, so the caller is not held up.
WEAK MessageBoxAnswer showMessageBox(const char*, const char*, MessageBoxButtons) { return MESSAGE_ANSWER_OK; }
WEAK bool waveOpen() { return false; }
WEAK bool waveBufferDone(int32_t) { return false; }
WEAK void waveWrite(int32_t, const uint8_t*, int32_t) {}
WEAK void waveReset() {}
WEAK void waveClose() {}
WEAK bool socketStartup() { return false; }
WEAK bool socketResolve(const char*, uint32_t*) { return false; }
WEAK int32_t socketOpenUdp(uint32_t, uint16_t) { return SOCKET_NONE; }
WEAK int32_t socketSendTo(int32_t, const uint8_t*, int32_t, uint32_t, uint16_t) { return -1; }
// A count of -1 cannot be confused with an empty datagram, whose length is 0. The buffer and the
// sender's address stay unwritten, so callers must test the count first.
WEAK int32_t socketReceiveFrom(int32_t, uint8_t*, int32_t, uint32_t*, uint16_t*) { return -1; }
WEAK void socketClose(int32_t) {}
WEAK void socketCleanup() {}
#include "shell/frame.h"
