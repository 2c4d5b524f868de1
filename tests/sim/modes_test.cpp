// The game-mode machine, the start keys and layout choice, the title
// picture cycle, and a new game's state.
#include <cstring>

#include "content/assets.h"
#include "content/title.h"
#include "render/framebuffer.h"
#include "sim/debris.h"
#include "sim/rocks.h"
#include "sim_fixture.h"
#include "sound/events.h"
#include "sound/mixer.h"

namespace {
// Start-key codes as the keyboard reports them in each layout.
constexpr int32_t P_IN_LAYOUT_0 = FIRE, Q_IN_LAYOUT_0 = TURN_LEFT;
// FIRE means P in layout 0 but Q in layout 1, so a key mask says which key was pressed only
// together with keyLayout.
constexpr int32_t P_IN_LAYOUT_1 = TURN_RIGHT, Q_IN_LAYOUT_1 = FIRE;
}  // namespace

// Tests drive the mode machine by setting keyboardControls and ticksDue and calling stepGameMode;
// each begins in MODE_TUNE unless it sets another mode.
class ModesTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        world.gameMode = MODE_TUNE;
        savedFrame = frameBuffer;
        // With no pixels the mode machine runs without a drawing target. TitleCycleTest supplies
        // its own buffer after this.
        frameBuffer.pixels = nullptr;
    }
    void TearDown() override {
        // frameBuffer is global, so a pointer into a finished test's pixels would outlive the
        // fixture if it were not put back.
        frameBuffer = savedFrame;
        SimTest::TearDown();
    }
    FrameBuffer savedFrame{};
};

TEST_F(ModesTest, TitleWaitsUntilEveryKeyIsReleased) {
    keyboardControls = KEY_ONE;
    // One call passes through the tune and stops at the release wait, because a key is down.
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_RELEASE_WAIT);
    // The timer takes the tick at which the tune began; the title cycle is later counted from it.
    EXPECT_EQ(modeTimer, ticksDue);
    keyboardControls = FIRE;  // still a held key: no start
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_RELEASE_WAIT);
    keyboardControls = 0;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_TITLE);
}

// P gives layout 0 and Q gives layout 1, whichever layout was active. With both held, the key that
// is not FIRE decides: layout 0 goes to 1 by TURN_LEFT, and layout 1 goes to 0 by TURN_RIGHT.
TEST_F(ModesTest, StartKeyChoosesTheLayout) {
    struct Case { int32_t layout, keys, newLayout; } cases[] = {
        {0, P_IN_LAYOUT_0, 0}, {1, P_IN_LAYOUT_1, 0}, {0, Q_IN_LAYOUT_0, 1}, {1, Q_IN_LAYOUT_1, 1},
        {0, P_IN_LAYOUT_0 | Q_IN_LAYOUT_0, 1}, {1, P_IN_LAYOUT_1 | Q_IN_LAYOUT_1, 0}};
    for (const Case& c : cases) {
        world.gameMode = MODE_TITLE;
        keyLayout = c.layout;
        keyboardControls = c.keys;
        stepGameMode();
        EXPECT_EQ(world.gameMode, MODE_STARTING) << c.layout << " " << c.keys;
        EXPECT_EQ(keyLayout, c.newLayout) << c.layout << " " << c.keys;
    }
}

// A turn key starts a game only in the layout where it stands for P or Q, so TURN_RIGHT is ignored
// in layout 0 and TURN_LEFT in layout 1.
TEST_F(ModesTest, OtherKeysDoNothingOnTheTitle) {
    struct Case { int32_t layout, keys; } cases[] = {
        {0, THRUST}, {0, TURN_RIGHT}, {0, HYPERSPACE}, {0, KEY_ONE}, {0, KEY_TWO},
        {1, THRUST}, {1, TURN_LEFT}, {1, HYPERSPACE | KEY_ONE | KEY_TWO}};
    for (const Case& c : cases) {
        world.gameMode = MODE_TITLE;
        keyLayout = c.layout;
        keyboardControls = c.keys;
        stepGameMode();
        EXPECT_EQ(world.gameMode, MODE_TITLE) << c.layout << " " << c.keys;
        EXPECT_EQ(keyLayout, c.layout);
    }
}

TEST_F(ModesTest, GameStartsOnReleaseWithAFreshWorldKeepingTheHighScore) {
    world.highScore = 5000;
    world.score[0] = 1234;
    // A count far out of range shows that starting a game sets the lives outright instead of
    // adjusting them.
    world.lives[0] = 0xFFFFFFF0u;
    world.debris[3].life = 20;
    world.bullets[5].life = 20;
    world.wrecks[1].countdown = 20;
    world.rockGroupCount = 16;
    world.gameMode = MODE_TITLE;
    keyboardControls = FIRE;
    // The first call takes the press and enters MODE_STARTING; the second sees the key still down
    // and must stay there.
    stepGameMode();
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_STARTING);  // held: waiting for the release
    keyboardControls = 0;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_PLAYING);
    EXPECT_EQ(world.score[0], 0u);
    EXPECT_EQ(world.lives[0], 3u);
    EXPECT_EQ(world.highScore, 5000u);
    EXPECT_EQ(world.rockGroupCount, 4u);
    int32_t live = 0;
    // Each of the four groups begins with one live large rock in its first slot; rockAlive leaves
    // out the placeholders in the other three.
    for (int32_t i = 0; i < MAX_ROCKS; i++) live += rockAlive(i, world.rocks[i].size) ? 1 : 0;
    EXPECT_EQ(live, 4);
    for (int32_t g = 0; g < 4; g++) EXPECT_EQ(world.rocks[4 * g].size, 4);
    for (const Debris& d : world.debris) EXPECT_EQ(d.life, 0);
    for (const Bullet& b : world.bullets) EXPECT_EQ(b.life, 0);
    for (const Wreck& w : world.wrecks) EXPECT_EQ(w.countdown, 0);
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_PLAYING);
}

TEST_F(ModesTest, GameOverHoldsWhiteThenStartsTheTune) {
    world.gameMode = MODE_GAME_OVER;
    ticksDue = 1000;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_WHITE_HOLD);
    // The hold lasts 128 ticks from tick 1000 and ends only once the timer is passed: 1128 still
    // holds, 1129 moves on.
    EXPECT_EQ(modeTimer, 1128u);
    // stepGameMode only requests a fade; fadeState changes when the requests are applied.
    applyFadeRequests();
    EXPECT_EQ(fadeState.level, 0x1000000);
    ticksDue = 1128;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_WHITE_HOLD);
    ticksDue = 1129;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_TITLE);  // tune, release wait and title in one call
    // The title counts from the tick of the call that started it, not from the end of the hold at
    // 1128.
    EXPECT_EQ(modeTimer, 1129u);
    applyFadeRequests();
    EXPECT_EQ(fadeState.target, 0x800000);
}

TEST_F(ModesTest, TuneStartsWithTheTitleAndStopsOnTheStartPress) {
    loadSoundSamples();
    // Every channel starts silent, with a null position, so a position at the tune's start can
    // only come from the step below.
    for (SoundChannel& c : soundChannels) c = {};
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_TITLE);
    EXPECT_EQ(soundChannels[0].position, soundSamples[SOUND_TITLE_TUNE].start);
    keyboardControls = FIRE;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_STARTING);
    EXPECT_EQ(soundChannels[0].position, nullptr);
}

// FIRE would start a game on the title, and 77 is a marker that any write to the timer would
// destroy.
TEST_F(ModesTest, PlayingModeDoesNothing) {
    world.gameMode = MODE_PLAYING;
    keyboardControls = FIRE;
    modeTimer = 77;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_PLAYING);
    EXPECT_EQ(modeTimer, 77u);
}

// Each title picture gets a texel of 63 at (0, 0), which shows the fade
// level, and one at row 1, column k, which shows which picture k it is.
class TitleCycleTest : public ModesTest {
protected:
    void SetUp() override {
        ModesTest::SetUp();
        // One copy covers all six pictures, which relies on images 7 to 12 lying back to back.
        std::memcpy(savedPictures, textureImages[7], sizeof savedPictures);
        for (int32_t k = 7; k <= 12; k++) {
            std::memset(textureImages[k], 0, TEXTURE_BYTES);
            textureImages[k][0] = 63;
            // Rows are 256 texels wide, so index 256 + k is row 1, column k.
            textureImages[k][256 + k] = 63;
        }
        frameBuffer.pixels = pixels;
        frameBuffer.width = 512;
        frameBuffer.height = 384;
        frameBuffer.pitch = 512;
        world.gameMode = MODE_TITLE;
    }
    void TearDown() override {
        // The random generator reads these images too, so marked pictures left behind would change
        // the sequences of later tests in the same process.
        std::memcpy(textureImages[7], savedPictures, sizeof savedPictures);
        ModesTest::TearDown();
    }
    // Draws the title at e ticks into the cycle; returns the picture shown
    // (0 if none) and the fade level it was drawn with.
    int32_t drawAt(uint32_t e, int32_t& level) {
        // Without clearing, the marker of an earlier picture would still be found when nothing is
        // drawn.
        std::memset(pixels, 0, sizeof pixels);
        // A non-zero start shows that the cycle runs on ticksDue - modeTimer and not on ticksDue
        // alone.
        modeTimer = 5000;
        ticksDue = 5000 + e;
        stepGameMode();
        drawRequestedTitle();
        // A 256 by 256 picture centred in 512 by 384 starts at column (512 - 256) / 2 = 128 and
        // row (384 - 256) / 2 = 64.
        const uint8_t* origin = pixels + 64 * 512 + 128;  // centred destination
        // The fade is subtracted from the texel, so a level of 8 leaves 55. At level 63 the
        // markers are black as well, and the function then returns 0 even if a picture was drawn.
        level = 63 - origin[0];
        for (int32_t k = 7; k <= 12; k++) {
            if (origin[512 + k] != 0) return k;
        }
        return 0;
    }
    uint8_t pixels[512 * 384];
    uint8_t savedPictures[6 * TEXTURE_BYTES];
};

TEST_F(TitleCycleTest, PicturesChangeEveryPeriodInTheirOrder) {
    // Picture 12 comes fourth, before 10 and 11, and the seventh period returns to 7.
    const int32_t order[] = {7, 8, 9, 12, 10, 11, 7};
    for (int32_t p = 0; p < 7; p++) {
        int32_t level;
        // Tick 500 of a period lies on the steady stretch, where the level is 8.
        EXPECT_EQ(drawAt(static_cast<uint32_t>(p) * 1024 + 500, level), order[p]) << p;
        EXPECT_EQ(level, 8);
    }
}

// The level is the largest of 8, 64 - t and t - 960: t = 20 gives 44, t = 56 reaches 8, t = 969
// gives 9 and t = 1023 gives 63.
TEST_F(TitleCycleTest, FadeLevels) {
    struct Case { uint32_t t; int32_t level; } cases[] = {
        {1, 63}, {20, 44}, {55, 9}, {56, 8}, {968, 8}, {969, 9}, {1000, 40}, {1023, 63}};
    for (const Case& c : cases) {
        int32_t level;
        // Starting in the fourth period shows that t counts from the start of each period. The
        // returned picture is not checked because a level of 63 hides its marker.
        drawAt(3 * 1024 + c.t, level);
        EXPECT_EQ(level, c.level) << c.t;
    }
}

// Tick 500 would normally show a picture, so the step must cope with a null pixel pointer and stay
// on the title.
TEST_F(TitleCycleTest, NoPictureWithoutFrameBuffer) {
    frameBuffer.pixels = nullptr;
    modeTimer = 0;
    ticksDue = 500;
    stepGameMode();
    EXPECT_EQ(world.gameMode, MODE_TITLE);
}
