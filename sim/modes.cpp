// The game-mode machine: game over, white hold, title tune, the title screen
// with its start keys and layout choice, and the set-up of a game.
#include "sim/modes.h"

#include "core/requests.h"
#include "core/clock.h"
#include "core/controls.h"
#include "sim/debris.h"
#include "sim/pilot.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "sim/ship.h"
#include "core/world.h"
#include "sound/events.h"

uint32_t modeTimer;

void resetSimState() {
    randomGenerator = RandomGenerator{};
    pilotState = PilotState{};
    modeTimer = 0;
}

void takeKeptHighScore(uint32_t score) { world.highScore = score; }

namespace {
constexpr int32_t TITLE_PICTURE_COUNT = 6;
constexpr int32_t TITLE_PICTURES[TITLE_PICTURE_COUNT] = {7, 8, 9, 12, 10, 11};
constexpr uint32_t TITLE_PERIOD_SHIFT = 10;  // each picture for 1024 ticks
constexpr uint32_t WHITE_HOLD_TICKS = 128;
constexpr uint32_t GAME_GROUPS_BEFORE_FIRST_LEVEL = 3;
constexpr uint32_t ATTRACT_GROUPS = 16;

// Fade level of the title picture t ticks into its period: 64 (nothing) down
// to 9 while fading in, 8 while fully shown, 9 up to 63 while fading out.
int32_t titleFadeLevel(uint32_t t) {
    if (t < 56) return 64 - static_cast<int32_t>(t);
    if (t > 968) return static_cast<int32_t>(t) - 960;
    return 8;
}

void requestCurrentTitle() {
    uint32_t e = ticksDue - modeTimer;
    titleRequest = {TITLE_PICTURES[(e >> TITLE_PERIOD_SHIFT) % TITLE_PICTURE_COUNT], titleFadeLevel(e & 0x3FF)};
}
}  // namespace

void startGame() {
    world.score[0] = 0;
    world.lives[0] = STARTING_LIVES;
    world.rockGroupCount = world.gameMode == MODE_PLAYING ? GAME_GROUPS_BEFORE_FIRST_LEVEL : ATTRACT_GROUPS;
    clearDebris();
    nextLevel();
    resetShips();
}

void stepGameMode() {
    int32_t& mode = world.gameMode;
    titleRequest.picture = 0;
    if (mode == MODE_PLAYING) return;
    if (mode == MODE_GAME_OVER) {
        requestFade(FADE_WHITE, 0, FADE_WHITE);
        mode = MODE_WHITE_HOLD;
        modeTimer = ticksDue + WHITE_HOLD_TICKS;
    }
    if (mode == MODE_WHITE_HOLD) {
        if (!tickAfter(ticksDue, modeTimer)) {
            requestCurrentTitle();
            return;
        }
        requestFade(FADE_NORMAL, FADE_STEP, FADE_FROM_PRESENT);
        mode = MODE_TUNE;
    }
    if (mode == MODE_TUNE) {
        playSound(SOUND_STOP_ALL, 0, FULL_VOLUME);
        playSound(SOUND_TITLE_TUNE, 0, FULL_VOLUME);
        mode = MODE_RELEASE_WAIT;
        modeTimer = ticksDue;
    }
    if (mode == MODE_RELEASE_WAIT) {
        if (keyboardControls != 0) {
            requestCurrentTitle();
            return;
        }
        mode = MODE_TITLE;
    }
    if (mode == MODE_TITLE) {
        // The key that starts the game becomes the fire key.
        int32_t c = keyboardControls;
        if ((c & FIRE) != 0) mode = MODE_STARTING;
        if (keyLayout == 1 && (c & TURN_RIGHT) != 0) {
            mode = MODE_STARTING;
            keyLayout = 0;
        } else if (keyLayout == 0 && (c & TURN_LEFT) != 0) {
            mode = MODE_STARTING;
            keyLayout = 1;
        }
        if (mode != MODE_STARTING) {
            requestCurrentTitle();
            return;
        }
    }
    if (mode == MODE_STARTING) {
        playSound(SOUND_STOP_ALL, 0, FULL_VOLUME);
        if (keyboardControls != 0) {
            requestCurrentTitle();
            return;
        }
        mode = MODE_PLAYING;
        startGame();
        return;
    }
    requestCurrentTitle();
}
