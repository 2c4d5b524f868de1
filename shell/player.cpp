// The player's own keys and the files kept between runs.
#include "shell/player.h"

#include <cstdio>

#include "core/clock.h"
#include "core/settings.h"
#include "core/world.h"
#include "net/peer.h"
#include "platform/keys.h"
#include "platform/pad.h"
#include "platform/storage.h"
#include "platform/window.h"
#include "render/framebuffer.h"
#include "shell/frame.h"
#include "sim/modes.h"

namespace {

// Turns held keys and pad buttons into single presses, applies them to pause, volume, flash and
// fullscreen state, and carries the settings and the high score between runs. In each
// pollPlayerKeys pass readPlayerKeys samples what is held, heldBefore reduces that to new presses,
// and whatever changed in the settings ends in one saveSettings call. The high score goes a
// separate way: loadKeptFiles fills keptHighScore and hands it to the world, and keepHighScore
// later writes only a score above it, so loading has to come first.
enum PlayerKey : int32_t {
    PLAYER_PAUSE = 0,
    PLAYER_QUIETER,
    PLAYER_LOUDER,
    PLAYER_MUTE,
    PLAYER_FLASHES,
    PLAYER_ESCAPE,
    PLAYER_FULLSCREEN,
    PLAYER_KEY_COUNT
};

// The window backends switch fullscreen on F11 and Alt+Enter themselves,
// and a window manager may take a moment to follow: for this long after the
// player's key the setting follows the window. A window manager's own
// fullscreen is not kept.
constexpr uint32_t FULLSCREEN_FOLLOW_MS = 1000;
// A localTime value with meaning only while fullscreenFollowing is true; the separate flag is
// needed because 0 is itself a possible time.
uint32_t fullscreenFollowEnd;
bool fullscreenFollowing;

bool heldBefore[PLAYER_KEY_COUNT];
uint32_t keptHighScore;

// Which of the player's keys are held now; none without the focus.
void readPlayerKeys(bool held[PLAYER_KEY_COUNT]) {
    // Clearing first makes every key read as released without the focus, so a key still down when
    // the focus returns counts as a new press.
    for (int32_t k = 0; k < PLAYER_KEY_COUNT; k++) held[k] = false;
    if (windowActive == 0) return;
    PadState pad;
    padRead(&pad);
    // Escape also feeds PLAYER_ESCAPE below. Pausing leaves gameMode alone, so Start can resume a
    // game as well as pause it.
    held[PLAYER_PAUSE] = keyHeld(KEY_CODE_ESCAPE) || keyHeld(KEY_CODE_PAUSE) ||
                         (world.gameMode == MODE_PLAYING && (pad.buttons & PAD_START) != 0);
    held[PLAYER_QUIETER] = keyHeld(KEY_CODE_MINUS) || keyHeld(KEY_CODE_KEYPAD_MINUS);
    held[PLAYER_LOUDER] = keyHeld(KEY_CODE_EQUALS) || keyHeld(KEY_CODE_KEYPAD_PLUS);
    held[PLAYER_MUTE] = keyHeld('0');
    held[PLAYER_FLASHES] = keyHeld(KEY_CODE_F8);
    held[PLAYER_ESCAPE] = keyHeld(KEY_CODE_ESCAPE);
    held[PLAYER_FULLSCREEN] = keyHeld(KEY_CODE_F11) || (keyHeld(KEY_CODE_ALT) && keyHeld(KEY_CODE_ENTER));
}

void showNotice(PlayerNotice notice) {
    playerNotice = notice;
    playerNoticeEnd = localTime() + NOTICE_MS;
}

// The file's bytes, or -1 when it is missing; a damaged one is reported.
int32_t readKept(StoredFile file, uint8_t* bytes) {
    int32_t n = storageRead(file, bytes, STORED_TEXT_CAPACITY);
    // An oversize count is cut to one past the capacity, the size of the caller's buffer: the
    // parser's length stays inside the array and still differs from that of a full file.
    return n > STORED_TEXT_CAPACITY ? STORED_TEXT_CAPACITY + 1 : n;
}

void reportDamaged(const char* what, StoredFile file) {
    std::fprintf(stderr, "zor: the %s file %s is damaged; using the defaults\n", what, storagePlace(file));
}

}  // namespace

void saveSettings() {
    uint8_t bytes[STORED_TEXT_CAPACITY];
    int32_t n = formatSettings(settings, bytes, STORED_TEXT_CAPACITY);
    if (!storageWrite(STORED_SETTINGS, bytes, n))
        std::fprintf(stderr, "zor: cannot write the settings file %s\n", storagePlace(STORED_SETTINGS));
}

void resetPlayerState() {
    fullscreenFollowEnd = 0;
    fullscreenFollowing = false;
    for (bool& held : heldBefore) held = false;
    // From here a world.highScore above 0 counts as new until loadKeptFiles has run.
    keptHighScore = 0;
}

void loadKeptFiles() {
    uint8_t bytes[STORED_TEXT_CAPACITY + 1];
    // The defaults go in before the read, so a missing file, which gives -1 and skips the parser,
    // leaves them in force.
    settings = DEFAULT_SETTINGS;
    int32_t n = readKept(STORED_SETTINGS, bytes);
    if (n >= 0 && parseSettings(bytes, n, &settings) != STORED_TEXT_OK) reportDamaged("settings", STORED_SETTINGS);
    keptHighScore = 0;
    n = readKept(STORED_HIGH_SCORE, bytes);
    if (n >= 0 && parseHighScore(bytes, n, &keptHighScore) != STORED_TEXT_OK) reportDamaged("high score", STORED_HIGH_SCORE);
    // The world starts level with keptHighScore, so keepHighScore writes nothing until a game
    // beats it.
    takeKeptHighScore(keptHighScore);
}

void pollPlayerKeys() {
    bool held[PLAYER_KEY_COUNT];
    readPlayerKeys(held);
    bool pressed[PLAYER_KEY_COUNT];
    for (int32_t k = 0; k < PLAYER_KEY_COUNT; k++) {
        // A key held over two polls gives one press: held 0, 1, 1, 0 becomes pressed 0, 1, 0, 0.
        pressed[k] = held[k] && !heldBefore[k];
        heldBefore[k] = held[k];
    }
    // Outside a game Escape has no other use: it leaves fullscreen.
    bool leaveFullscreen = pressed[PLAYER_ESCAPE] && !gamePaused && world.gameMode != MODE_PLAYING;
    // The peer cannot wait: in network play nothing pauses, the key says so.
    if (pressed[PLAYER_PAUSE]) {
        if (gamePaused) {
            gamePaused = false;
        } else if (world.gameMode == MODE_PLAYING) {
            if (peerLink.active) {
                showNotice(NOTICE_NO_PAUSE);
            } else {
                gamePaused = true;
            }
        }
    }
    bool changed = false;
    if (pressed[PLAYER_QUIETER] || pressed[PLAYER_LOUDER]) {
        // If both keys go down in the same poll, louder wins.
        int32_t step = pressed[PLAYER_LOUDER] ? 1 : -1;
        // While muted the step is 0, so the first press only brings the sound back: a muted 3
        // stays 3, and the next louder press makes it 4 if VOLUME_FULL allows.
        int32_t volume = settings.volume + (settings.muted != 0 ? 0 : step);
        settings.volume = volume < 0 ? 0 : volume > VOLUME_FULL ? VOLUME_FULL : volume;
        settings.muted = 0;
        showNotice(NOTICE_VOLUME);
        changed = true;
    }
    if (pressed[PLAYER_MUTE]) {
        settings.muted = settings.muted != 0 ? 0 : 1;
        showNotice(NOTICE_VOLUME);
        changed = true;
    }
    if (pressed[PLAYER_FLASHES]) {
        settings.gentleFlashes = settings.gentleFlashes != 0 ? 0 : 1;
        rebuildPalette();
        showNotice(NOTICE_FLASHES);
        changed = true;
    }
    if (leaveFullscreen && windowIsFullscreen()) {
        windowSetFullscreen(false);
        // Counts as the fullscreen key from here on, so the block below records the window's new
        // state in the settings.
        pressed[PLAYER_FULLSCREEN] = true;
    }
    if (pressed[PLAYER_FULLSCREEN]) {
        fullscreenFollowing = true;
        fullscreenFollowEnd = localTime() + FULLSCREEN_FOLLOW_MS;
    }
    if (fullscreenFollowing) {
        // Read again on every poll until the deadline, since the window may change some time after
        // the key; only a real difference causes a write.
        int32_t full = windowIsFullscreen() ? 1 : 0;
        if (full != settings.fullscreen) {
            settings.fullscreen = full;
            changed = true;
        }
        // The signed difference survives the counter's wrap: with the end at 0x100 and the time at
        // 0xFFFFFF00 it is -512, so following goes on.
        if (static_cast<int32_t>(localTime() - fullscreenFollowEnd) >= 0) fullscreenFollowing = false;
    }
    if (changed) saveSettings();
}

void keepHighScore(bool shuttingDown) {
    if (world.highScore <= keptHighScore) return;
    // During play the score can still rise, so the write waits for the game to end unless the
    // program is closing.
    if (!shuttingDown && world.gameMode == MODE_PLAYING) return;
    // Raised before the write, so a failed write is reported once and not tried again after every
    // frame.
    keptHighScore = world.highScore;
    uint8_t bytes[STORED_TEXT_CAPACITY];
    int32_t n = formatHighScore(keptHighScore, bytes, STORED_TEXT_CAPACITY);
    if (!storageWrite(STORED_HIGH_SCORE, bytes, n))
        std::fprintf(stderr, "zor: cannot write the high score file %s\n", storagePlace(STORED_HIGH_SCORE));
}
