// The arrow block and the pads become the same control bits as the lettered
// keys, once a frame, through the real poll; the player's own keys pause,
// step the volume and keep the settings.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/settings.h"
#include "core/world.h"
#include "net/peer.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "platform/storage.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/keyboard.h"
#include "shell/player.h"
#include "tests/support/test_window.h"

namespace {

// One poll's input and the bits it must give. All of keys are held at the same time, together with
// pad. The comparison is with the whole value of keyboardControls, so a stray extra bit fails a
// row just as a missing one does.
struct ControlCase {
    const char* what;
    int32_t layout;
    std::initializer_list<int32_t> keys;
    PadState pad;
    bool playing;
    int32_t expected;
};

// Replaces the input of the previous row completely: keys are released first and the pad is
// overwritten, so rows cannot add up. The game mode is set before pollKeyboard because Start and
// Back depend on it. windowActive is left alone, which lets a test switch it off beforehand.
int32_t poll(const ControlCase& c) {
    headlessReleaseAllKeys();
    for (int32_t key : c.keys) headlessSetKey(key, true);
    headlessSetPad(c.pad);
    keyLayout = c.layout;
    world.gameMode = c.playing ? MODE_PLAYING : MODE_TITLE;
    pollKeyboard();
    return keyboardControls;
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        ensureTestWindow();
        windowActive = 1;
    }
    // Keys, pad, world and shell state are globals shared by the tests of the binary, so whatever
    // a test left held or set is undone here.
    void TearDown() override {
        headlessReleaseAllKeys();
        headlessSetPad({});
        resetCoreState();
        resetShellState();
    }
};

}  // namespace

TEST_F(Controls, ArrowBlockGivesTheLetterKeysBitsInBothLayouts) {
    // Letters O and P are the thrust and fire keys of layout 0 and may be held along with the
    // arrows. Bits are or-ed, so Up with O is still plain THRUST. Enter alone fires, but with Alt
    // held it gives 0.
    const ControlCase cases[] = {
        {"up", 0, {KEY_CODE_UP}, {}, true, THRUST},
        {"up", 1, {KEY_CODE_UP}, {}, true, THRUST},
        {"left and right", 1, {KEY_CODE_LEFT, KEY_CODE_RIGHT}, {}, true, TURN_LEFT | TURN_RIGHT},
        {"right ctrl", 0, {KEY_CODE_RIGHT_CONTROL}, {}, true, FIRE},
        {"enter", 1, {KEY_CODE_ENTER}, {}, false, FIRE},
        {"alt+enter is the window's", 0, {KEY_CODE_ENTER, KEY_CODE_ALT}, {}, true, 0},
        {"down", 0, {KEY_CODE_DOWN}, {}, true, HYPERSPACE},
        {"arrows and letters add", 0, {KEY_CODE_UP, 'P'}, {}, true, THRUST | FIRE},
        {"same bit twice is one", 0, {KEY_CODE_UP, 'O'}, {}, true, THRUST},
        {"pause and volume keys are no control", 0,
         {KEY_CODE_ESCAPE, KEY_CODE_PAUSE, KEY_CODE_MINUS, KEY_CODE_EQUALS, '0', KEY_CODE_F8}, {}, true, 0},
    };
    for (const ControlCase& c : cases) EXPECT_EQ(poll(c), c.expected) << c.what << " layout " << c.layout;
}

TEST_F(Controls, PadTurnsThrustsFiresAndJumps) {
    // The pad values are buttons, stick x, stick y, left trigger, right trigger. Stick up is
    // negative. Thresholds belong to the active side: PAD_STICK_TURN itself turns and one less
    // does not, and -PAD_STICK_THRUST thrusts while one nearer the centre does not.
    const ControlCase cases[] = {
        {"direction pad", 0, {}, {PAD_LEFT | PAD_UP, 0, 0, 0, 0}, true, TURN_LEFT | THRUST},
        {"stick just short of a turn", 0, {}, {0, PAD_STICK_TURN - 1, 0, 0, 0}, true, 0},
        {"stick turns right", 0, {}, {0, PAD_STICK_TURN, 0, 0, 0}, true, TURN_RIGHT},
        {"stick turns left", 1, {}, {0, -PAD_STICK_TURN, 0, 0, 0}, true, TURN_LEFT},
        {"stick half up does not thrust", 0, {}, {0, 0, -PAD_STICK_THRUST + 1, 0, 0}, true, 0},
        {"stick well up thrusts", 0, {}, {0, 0, -PAD_STICK_THRUST, 0, 0}, true, THRUST},
        {"stick down does nothing", 0, {}, {0, 0, PAD_AXIS_MAX, 0, 0}, true, 0},
        {"light trigger", 0, {}, {0, 0, 0, 0, PAD_TRIGGER_THRUST - 1}, true, 0},
        {"trigger thrusts", 0, {}, {0, 0, 0, 0, PAD_TRIGGER_THRUST}, true, THRUST},
        {"left trigger is no control", 0, {}, {0, 0, 0, PAD_TRIGGER_MAX, 0}, true, 0},
        {"B and shoulder thrust", 0, {}, {PAD_B | PAD_RIGHT_SHOULDER, 0, 0, 0, 0}, true, THRUST},
        {"A fires", 1, {}, {PAD_A, 0, 0, 0, 0}, true, FIRE},
        {"X and Y jump", 0, {}, {PAD_X | PAD_Y, 0, 0, 0, 0}, true, HYPERSPACE},
        {"pad and keys add", 0, {'O'}, {PAD_A, 0, 0, 0, 0}, true, THRUST | FIRE},
    };
    for (const ControlCase& c : cases) EXPECT_EQ(poll(c), c.expected) << c.what;
}

// Start is the P key of the layout, Back its Q key: the title then does
// what those keys do (P starts in layout 0, Q in layout 1).
TEST_F(Controls, StartAndBackAreTheStartKeysOutsidePlayOnly) {
    const ControlCase cases[] = {
        {"start, layout 0", 0, {}, {PAD_START, 0, 0, 0, 0}, false, FIRE},
        {"start, layout 1", 1, {}, {PAD_START, 0, 0, 0, 0}, false, TURN_RIGHT},
        {"back, layout 0", 0, {}, {PAD_BACK, 0, 0, 0, 0}, false, TURN_LEFT},
        {"back, layout 1", 1, {}, {PAD_BACK, 0, 0, 0, 0}, false, FIRE},
        {"start in play", 0, {}, {PAD_START, 0, 0, 0, 0}, true, 0},
        {"back in play", 1, {}, {PAD_BACK, 0, 0, 0, 0}, true, 0},
    };
    // Only the held key matters in these two; the expected value is a filler, since the result is
    // compared with what the pad gave.
    const ControlCase pKey = {"P", 0, {'P'}, {}, false, 0};
    const ControlCase qKey = {"Q", 0, {'Q'}, {}, false, 0};
    for (const ControlCase& c : cases) {
        int32_t withPad = poll(c);
        EXPECT_EQ(withPad, c.expected) << c.what;
        // In play Start and Back give 0 while the letters still steer and fire, so the comparison
        // with the key holds outside play only.
        if (c.playing) continue;
        // Copying a ControlCase copies the initializer_list but not the keys behind it. They stay
        // valid here because pKey and qKey live until the test ends.
        ControlCase key = (c.pad.buttons & PAD_START) != 0 ? pKey : qKey;
        key.layout = c.layout;
        EXPECT_EQ(poll(key), withPad) << c.what << ": not what the key gives";
    }
}

TEST_F(Controls, InactiveWindowReadsNoPad) {
    windowActive = 0;
    // Up, A, the pad's left, a full stick and a full trigger would each set a bit in an active
    // window; a result of 0 shows that keys and pad are both shut off.
    EXPECT_EQ(poll({"pad", 0, {KEY_CODE_UP}, {PAD_A | PAD_LEFT, PAD_AXIS_MAX, 0, 0, PAD_TRIGGER_MAX}, true, 0}), 0);
}

namespace {

// One pass of the player's keys with exactly these keys held.
void pressPlayerKeys(std::initializer_list<int32_t> keys) {
    headlessReleaseAllKeys();
    for (int32_t key : keys) headlessSetKey(key, true);
    pollPlayerKeys();
}

// Reads the settings back from storage instead of the global, so a change that was made but not
// written is noticed. EXPECT is used because ASSERT cannot return from a function with a result;
// after a failed parse the caller still gets a Settings.
Settings keptSettings() {
    uint8_t bytes[STORED_TEXT_CAPACITY];
    int32_t n = storageRead(STORED_SETTINGS, bytes, STORED_TEXT_CAPACITY);
    Settings kept = {};
    EXPECT_EQ(parseSettings(bytes, n, &kept), STORED_TEXT_OK);
    return kept;
}

}  // namespace

TEST_F(Controls, PauseKeyPausesSinglePlayOnlyAndSaysSoInNetworkPlay) {
    struct Case {
        bool network;
        int32_t mode;
        int32_t key;
        bool paused;
        PlayerNotice notice;
    };
    const Case cases[] = {
        {false, MODE_PLAYING, KEY_CODE_ESCAPE, true, NOTICE_NONE},
        {false, MODE_PLAYING, KEY_CODE_PAUSE, true, NOTICE_NONE},
        {false, MODE_TITLE, KEY_CODE_ESCAPE, false, NOTICE_NONE},
        {true, MODE_PLAYING, KEY_CODE_ESCAPE, false, NOTICE_NO_PAUSE},
        {true, MODE_PLAYING, KEY_CODE_PAUSE, false, NOTICE_NO_PAUSE},
    };
    for (const Case& c : cases) {
        peerLink.active = c.network;
        world.gameMode = c.mode;
        gamePaused = false;
        playerNotice = NOTICE_NONE;
        // A key counts when it goes down, not while it is held. This empty pass lets
        // pollPlayerKeys see the previous row's key released, or the next press of the same key
        // would be missed.
        pressPlayerKeys({});
        pressPlayerKeys({c.key});
        EXPECT_EQ(gamePaused, c.paused) << c.network << " " << c.mode << " " << c.key;
        EXPECT_EQ(playerNotice, c.notice) << c.network << " " << c.mode << " " << c.key;
        pressPlayerKeys({c.key});  // held: no second press
        EXPECT_EQ(gamePaused, c.paused);
        pressPlayerKeys({});
        pressPlayerKeys({c.key});  // pressed again: resumes
        EXPECT_FALSE(gamePaused);
    }
    // The last row ends with the link active and Pause held; both are undone so that the next test
    // starts in single play with no key down.
    peerLink.active = false;
    pressPlayerKeys({});
}

TEST_F(Controls, VolumeKeysStepClampAndMuteAndEveryChangeIsKept) {
    headlessClearStorage();
    settings = DEFAULT_SETTINGS;
    struct Step {
        int32_t key;
        int32_t volume, muted;
    };
    // Each row starts from the result of the one before. Plus at full volume stays at full, two
    // minus presses lead to 6, and 0 mutes without touching the volume. Minus while muted only
    // unmutes: the volume stays 6 and the next plus makes it 7.
    const Step steps[] = {
        {KEY_CODE_EQUALS, VOLUME_FULL, 0},     {KEY_CODE_MINUS, VOLUME_FULL - 1, 0}, {KEY_CODE_KEYPAD_MINUS, 6, 0},
        {'0', 6, 1},                           {KEY_CODE_MINUS, 6, 0},               {KEY_CODE_KEYPAD_PLUS, 7, 0},
        {'0', 7, 1},                           {'0', 7, 0},
    };
    for (const Step& s : steps) {
        pressPlayerKeys({});
        pressPlayerKeys({s.key});
        EXPECT_EQ(settings.volume, s.volume) << s.key;
        EXPECT_EQ(settings.muted, s.muted) << s.key;
        EXPECT_EQ(playerNotice, NOTICE_VOLUME);
        Settings kept = keptSettings();
        EXPECT_EQ(kept.volume, s.volume);
        EXPECT_EQ(kept.muted, s.muted);
    }
    // The steps above end at 7 and unmuted, so seven presses reach 0 and the other five must leave
    // it there.
    for (int32_t k = 0; k < 12; k++) {
        pressPlayerKeys({});
        pressPlayerKeys({KEY_CODE_MINUS});
    }
    EXPECT_EQ(settings.volume, 0);
    pressPlayerKeys({});
    pressPlayerKeys({KEY_CODE_F8});
    EXPECT_EQ(settings.gentleFlashes, 1);
    EXPECT_EQ(keptSettings().gentleFlashes, 1);
    pressPlayerKeys({});
    settings = DEFAULT_SETTINGS;
    headlessClearStorage();
}

TEST_F(Controls, EscapeLeavesFullscreenOnlyOutsideAGameAndTheSettingFollowsThePlayersKeys) {
    headlessClearStorage();
    settings = DEFAULT_SETTINGS;
    peerLink.active = false;
    // In a game Escape pauses and the picture stays fullscreen.
    world.gameMode = MODE_PLAYING;
    gamePaused = false;
    // Set directly and not by a key, so the passes that follow can show that a fullscreen window
    // alone does not change the setting.
    windowSetFullscreen(true);
    pressPlayerKeys({});
    pressPlayerKeys({KEY_CODE_ESCAPE});
    EXPECT_TRUE(gamePaused);
    EXPECT_TRUE(windowIsFullscreen());
    // Without this pass the second Escape would count as still held and the game would stay
    // paused.
    pressPlayerKeys({});
    pressPlayerKeys({KEY_CODE_ESCAPE});  // resumes; still fullscreen
    EXPECT_FALSE(gamePaused);
    EXPECT_TRUE(windowIsFullscreen());
    // A fullscreen the player did not ask for by key (the window manager's)
    // is not kept.
    pressPlayerKeys({});
    EXPECT_EQ(settings.fullscreen, 0);
    // The player's F11, as the window backend acts on it: kept.
    pressPlayerKeys({KEY_CODE_F11});
    // Kept as 1 first, so that the 0 expected after Escape on the title is a real change and not
    // just the default.
    EXPECT_EQ(settings.fullscreen, 1);
    EXPECT_EQ(keptSettings().fullscreen, 1);
    // On the title Escape leaves fullscreen, and that is kept too.
    world.gameMode = MODE_TITLE;
    pressPlayerKeys({});
    pressPlayerKeys({KEY_CODE_ESCAPE});
    EXPECT_FALSE(windowIsFullscreen());
    // The same key that paused in play must only leave fullscreen here.
    EXPECT_FALSE(gamePaused);
    EXPECT_EQ(keptSettings().fullscreen, 0);
    pressPlayerKeys({});
    // The global and the stored copy are both put back, so no later test reads this one's
    // settings.
    settings = DEFAULT_SETTINGS;
    headlessClearStorage();
}
