// The status line: single or network play, the F1/F2/F3 diagnostics lines and the hidden credit text.
#include "hud/status.h"

#include "content/objects.h"
#include "net/packets.h"
#include "net/meet_link.h"
#include "net/peer.h"
#include "platform/keys.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/world.h"

// Chooses the glyph string that stands in the status line and publishes it through the pointer
// statusText. updateStatusLine picks either a constant text or a line built field by field in
// diagnosticsLine; checkCreditKeys can then point statusText at creditText instead. The credit
// check has to follow updateStatusLine within a frame, because updateStatusLine sets statusText
// again on each of its paths. Strings end with 0, so a gap inside a text has to be GLYPH_BLANK.
extern const SegmentGlyph STATUS_SINGLE[5] = {0x7D, 0x08, 0x4F, 0x76, 0};
extern const SegmentGlyph STATUS_WAITING[16] = {0x2D, 0x7D, 0x7C, 0x7C, 0x2F, 0x2D, 0x84, 0x80,
                                                0x7C, 0x3D, 0xFF, 0x7D, 0x08, 0x4F, 0x76, 0};
extern const SegmentGlyph STATUS_RECEIVING[15] = {0x2D, 0x7D, 0x7C, 0x7C, 0x2F, 0x2D, 0x84, 0x2F,
                                                  0x7D, 0xFF, 0x7D, 0x08, 0x4F, 0x76, 0};
extern const SegmentGlyph DEFAULT_STATUS[4] = {0x02, 0x85, 0x02, 0};
extern const SegmentGlyph STATUS_PAUSED[7] = {0x6E, 0x7E, 0x79, 0x37, 0x2F, 0x7D, 0};
extern const SegmentGlyph STATUS_NO_PAUSE[9] = {0x7C, 0x7D, 0xFF, 0x6E, 0x7E, 0x79, 0x37, 0x2F, 0};

// Shared by the F1, F2 and F3 lines and the sound notice. They are branches of one if chain, so at
// most one of them writes here per update.
SegmentGlyph diagnosticsLine[DIAGNOSTICS_CAPACITY];
SegmentGlyph creditText[CREDIT_CAPACITY];
// Points into static arrays and owns nothing, so it stays valid between frames, but its text
// changes when the buffer behind it is rewritten.
const SegmentGlyph* statusText = DEFAULT_STATUS;

namespace {

// SCRAMBLED_CREDIT fits only this start and step; changing either one means scrambling the text
// again.
constexpr uint32_t CREDIT_START = 0x6D2B79F5u;
constexpr uint32_t CREDIT_STEP = 0x9E3779B9u;

// The credit text, scrambled with the byte stream of nextCreditByte.
const uint8_t SCRAMBLED_CREDIT[CREDIT_GLYPHS + 1] = {
    0x7F, 0xEF, 0xFE, 0xA9, 0x48, 0xE6, 0x55, 0xF4, 0x4C, 0x5F, 0x2B, 0x19, 0x3F, 0xD8, 0x76,
    0xDC, 0x37, 0xD2, 0x6D, 0xF6, 0x2B, 0x01, 0x13, 0xF3, 0x25, 0x3D, 0x22, 0xFA, 0x66, 0xBB,
    0x59, 0x72, 0x14, 0xE2, 0x76, 0x70, 0x74, 0x28, 0x9B, 0xE9, 0x51, 0x59, 0x47, 0xB2, 0};

uint32_t creditState;

// Appends value as n digit glyphs and a blank; returns the next free position.
SegmentGlyph* appendField(SegmentGlyph* at, int32_t n, uint32_t value) {
    // formatNumber ends its digits with a 0 at at[n], which the blank replaces so that the line
    // goes on. A field therefore takes n + 1 cells, and the caller must write the final 0.
    formatNumber(at, n, value);
    at[n] = GLYPH_BLANK;
    return at + n + 1;
}

// An average over the whole clock reading, rounded down: 600 packets at 20000 ms give 600000 /
// 20000 = 30. At 0 ms it returns 0 instead of dividing by zero.
uint32_t perSecond(uint32_t count, uint32_t ms) { return ms == 0 ? 0 : count * 1000u / ms; }

uint32_t average(uint32_t bytes, uint32_t packets) { return packets == 0 ? 0 : bytes / packets; }

const SegmentGlyph SOUND_WORD[6] = {0x37, 0x7D, 0x79, 0x7C, 0x7D, GLYPH_BLANK};  // "SOUND "
// Has no closing 0, so it is copied by count and the caller ends the line.
const SegmentGlyph OFF_WORD[3] = {0x7D, 0x2E, 0x2E};
const SegmentGlyph SOFT_FLASH[11] = {0x37, 0x7D, 0x2E, 0x84, GLYPH_BLANK, 0x2E, 0x29, 0x7E, 0x37, 0x7A, 0};
const SegmentGlyph FULL_FLASH[11] = {0x2E, 0x79, 0x29, 0x29, GLYPH_BLANK, 0x2E, 0x29, 0x7E, 0x37, 0x7A, 0};

SegmentGlyph* appendGlyphs(SegmentGlyph* at, const SegmentGlyph* glyphs, int32_t n) {
    for (int32_t k = 0; k < n; k++) *at++ = glyphs[k];
    return at;
}

// The notice of the player's last own key while it lasts, or null.
const SegmentGlyph* noticeText() {
    // The signed difference keeps working when the millisecond clock wraps. With the end at 5000,
    // a clock of 4999 leaves 1 and the notice shows; at 5000 it is over.
    if (playerNotice == NOTICE_NONE || static_cast<int32_t>(playerNoticeEnd - localTime()) <= 0) return nullptr;
    if (playerNotice == NOTICE_NO_PAUSE) return STATUS_NO_PAUSE;
    if (playerNotice == NOTICE_FLASHES) return settings.gentleFlashes != 0 ? SOFT_FLASH : FULL_FLASH;
    // Any other notice value ends up here as the volume notice. Writing into diagnosticsLine
    // disturbs no diagnostics, since this is called only when none of F1 to F3 is held.
    SegmentGlyph* at = appendGlyphs(diagnosticsLine, SOUND_WORD, 6);
    if (outputVolume() == 0) {
        at = appendGlyphs(at, OFF_WORD, 3);
    } else {
        formatNumber(at, 1, static_cast<uint32_t>(outputVolume()));
        at++;
    }
    *at = 0;
    return diagnosticsLine;
}

}  // namespace

void updateStatusLine() {
    SegmentGlyph* at = diagnosticsLine;
    // The order of the tests is the priority: F1 hides F2 and F3, diagnostics hide the pause text,
    // and the pause text hides a notice.
    if (keyHeld(KEY_CODE_F1)) {
        at = appendField(at, 3, frameRateEstimate);
        at = appendField(at, 3, world.rockGroupCount);
        at = appendField(at, 8, world.levelStartTick);
        at = appendField(at, 3, static_cast<uint32_t>(world.liveRockCount));
        at = appendField(at, 2, static_cast<uint32_t>(liveBulletCount));
        at = appendField(at, 8, ticksDue);
        at = appendField(at, 8, peerLink.minimumRoundTrip);
        *at = 0;
        statusText = diagnosticsLine;
    } else if (keyHeld(KEY_CODE_F2)) {
        uint32_t ms = localTime();
        // This is the line that sets the buffer size: six fields of 8 cells, one of 5 and the
        // optional one of 2 make 55, and the closing 0 fills cell 56. Another field needs a larger
        // DIAGNOSTICS_CAPACITY.
        at = appendField(at, 7, peerLink.packetsSent);
        at = appendField(at, 7, perSecond(peerLink.packetsSent, ms));
        at = appendField(at, 7, peerLink.bytesSent);
        at = appendField(at, 7, peerLink.packetsReceived);
        at = appendField(at, 7, perSecond(peerLink.packetsReceived, ms));
        at = appendField(at, 7, peerLink.bytesReceived);
        // Seconds since a state packet of the peer was last taken.
        at = appendField(at, 4, msSinceStateTaken() / 1000u);
        // Met by code, one more digit: 1 while the link runs through the server's relay.
        if (peerLink.meetRole != MEET_ROLE_NONE) at = appendField(at, 1, peerLink.relayed ? 1 : 0);
        *at = 0;
        statusText = diagnosticsLine;
    } else if (keyHeld(KEY_CODE_F3)) {
        at = appendField(at, 8, rockChecksum());
        at = appendField(at, 8, average(peerLink.bytesSent, peerLink.packetsSent));
        at = appendField(at, 8, average(peerLink.bytesReceived, peerLink.packetsReceived));
        *at = 0;
        statusText = diagnosticsLine;
    } else if (gamePaused) {
        statusText = STATUS_PAUSED;
    } else if (const SegmentGlyph* notice = noticeText(); notice != nullptr) {
        statusText = notice;
    } else if (peerLink.active) {
        // Receiving while the peer's state packets are taken; waiting again
        // once none has been for a while (a dead or broken link).
        bool heard = peerLink.packetsReceived != 0 && msSinceStateTaken() <= LINK_QUIET_MS;
        statusText = heard ? STATUS_RECEIVING : STATUS_WAITING;
    } else {
        statusText = STATUS_SINGLE;
    }
}

// Steps the shared creditState and returns its top byte. A reset also consumes one step, so the
// byte it returns is the first of the stream and the next call gives the second.
uint8_t nextCreditByte(bool reset) {
    if (reset) creditState = CREDIT_START;
    creditState -= CREDIT_STEP;
    return static_cast<uint8_t>(creditState >> 24);
}

void checkCreditKeys() {
    // Empties the old text on each call; it is rebuilt only while all four keys are held.
    creditText[0] = 0;
    if (!keyHeld('K') || !keyHeld('M') || !keyHeld('7') || !keyHeld('3')) return;
    // The result is dropped on purpose: unscrambling starts with the second byte of the stream.
    nextCreditByte(true);
    int32_t k = 0;
    // A scrambled byte of 0 ends the text, so none may occur before the end of the table.
    for (; k < CREDIT_GLYPHS && SCRAMBLED_CREDIT[k] != 0; k++)
        creditText[k] = static_cast<SegmentGlyph>(SCRAMBLED_CREDIT[k] ^ nextCreditByte(false));
    creditText[k] = 0;
    statusText = creditText;
}
