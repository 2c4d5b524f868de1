// Rock meshing: visibility on the centre, distance shade, grid layout, shape choice and the vertex pool limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/assets.h"
#include "content/rockmesh.h"
#include "content/rockshapes.h"
#include "render/coverage.h"
#include "scene_fixture.h"
#include "sim/random.h"

namespace {

SceneItem items[SCENE_ITEM_CAPACITY];

class RockMesh : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        randomSeed(0);
        generateRockShapes();
        decodeTextures();
    }
    void SetUp() override {
        setUpScene();
        world.rockGroupCount = 4;
    }
    // A rock of the given size in the slot, at world (x, z).
    static void putRock(int32_t slot, int32_t size, int32_t x, int32_t z) {
        world.rocks[slot] = {x, z, size};
    }
};

TEST_F(RockMesh, visibilityIsDecidedOnTheCentre) {
    const struct {
        int32_t x, z;
        bool drawn;
    } cases[] = {
        {0, -512, false}, {0, -511, true},       // behind the viewer by the half side
        {1123, 100, true}, {1124, 100, false},   // right of the view by twice the half side
        {-1123, 100, true}, {-1124, 100, false},
    };
    for (const auto& k : cases) {
        setUpScene();
        world.rockGroupCount = 4;
        putRock(0, 4, k.x, k.z);
        drawRocks(cameraTransform);
        EXPECT_EQ(vertexCount, k.drawn ? ROCK_GRID_VERTICES : 0) << k.x << "," << k.z;
    }
}

TEST_F(RockMesh, poolGrowsBy289PerVisibleRockAndDeadSlotsDrawNothing) {
    putRock(0, 4, 0, 1000);
    putRock(4, 4, 500, 1500);
    putRock(5, 2, 0, -3000);   // behind
    putRock(6, 2, -200, 2000);
    putRock(9, 4, 0, 800);     // placeholder of a group: not alive
    putRock(16, 4, 0, 900);    // beyond the level's four groups
    drawRocks(cameraTransform);
    EXPECT_EQ(vertexCount, 3 * ROCK_GRID_VERTICES);
    EXPECT_EQ(batchBase, 2 * ROCK_GRID_VERTICES);
}

TEST_F(RockMesh, distanceDimsTheRockInWholeGreySteps) {
    const struct {
        int32_t x, z;
        uint32_t shade;
    } cases[] = {
        {0, 1000, 0},
        {0, 3072, 0},
        {0, 3087, 0},
        {0, 3088, 0xFEFEFEFFu},
        {0, 4080, 0xC0C0C0C1u},
        {3000, 3000, 0xC0C0C0C1u},  // 4242 units away
    };
    for (const auto& k : cases) {
        setUpScene();
        world.rockGroupCount = 4;
        putRock(0, 4, k.x, k.z);
        drawRocks(cameraTransform);
        ASSERT_EQ(vertexCount, ROCK_GRID_VERTICES);
        EXPECT_EQ(static_cast<uint32_t>(currentShade), k.shade) << k.x << "," << k.z;
        EXPECT_EQ(currentTexture, textureImages[TEXTURE_ROCK]);
        int32_t n = collectItems(items);
        EXPECT_GT(n, 0);
        for (int32_t i = 0; i < n; i++) {
            ASSERT_EQ(static_cast<uint32_t>(items[i].item.shade), k.shade);
            ASSERT_EQ(items[i].item.texture, textureImages[TEXTURE_ROCK]);
        }
    }
}

TEST_F(RockMesh, gridSpansFromMinusRToJustShortOfR) {
    const struct {
        int32_t size;
        int32_t first, last;
    } cases[] = {{4, -512, 448}, {2, -256, 224}, {1, -128, 112}};
    for (const auto& k : cases) {
        setUpScene();
        world.rockGroupCount = 4;
        putRock(0, k.size, 0, 2000);  // spin 0 at tick 0: grid axes are the view axes
        drawRocks(cameraTransform);
        ASSERT_EQ(vertexCount, ROCK_GRID_VERTICES);
        const ProjectedVertex* g = vertexPool;
        EXPECT_EQ(g[0].depth, 2000 + k.first);
        EXPECT_EQ(g[16 * 17].depth, 2000 + k.last);
        float z0 = static_cast<float>(2000 + k.first);
        EXPECT_NEAR((g[0].sx / 256.0f - 1.0f) * z0, k.first, 0.05);
        EXPECT_NEAR((g[16].sx / 256.0f - 1.0f) * z0, k.last, 0.05);
        EXPECT_EQ(g[16].u, 16 * 128);
        EXPECT_EQ(g[16 * 17].v, 16 * 128);
        EXPECT_EQ(g[17 * 8 + 8].u, 8 * 128);
    }
}

TEST_F(RockMesh, spinTurnsTheGridWithTheGameClock) {
    // A large rock in slot 0 turns 64 units per tick: a quarter turn at tick 256.
    setUpScene(0.0f, 256);
    world.rockGroupCount = 4;
    putRock(0, 4, 0, 2000);
    drawRocks(cameraTransform);
    ASSERT_EQ(vertexCount, ROCK_GRID_VERTICES);
    // Model x now runs along view z and model z against view x.
    EXPECT_EQ(vertexPool[0].depth, 2000 - 512);
    EXPECT_NEAR(vertexPool[16].depth, 2000 + 448, 1);
    EXPECT_NEAR((vertexPool[0].sx / 256.0f - 1.0f) * 1488.0f, 512.0f, 0.1);
    EXPECT_NEAR((vertexPool[16 * 17].sx / 256.0f - 1.0f) * 1488.0f, -448.0f, 0.1);
}

TEST_F(RockMesh, rockAcrossTheSeamIsDrawnAtTheImageNearestTheViewer) {
    setUpScene(-4000.0f);
    world.rockGroupCount = 4;
    putRock(0, 2, 4000, 1000);
    drawRocks(cameraTransform);
    ASSERT_EQ(vertexCount, ROCK_GRID_VERTICES);
    // Centre vertex (8, 8) lies at model (-16, -16): view x = -192 - 16.
    const ProjectedVertex& centre = vertexPool[17 * 8 + 8];
    EXPECT_EQ(centre.depth, 1000 - 16);
    EXPECT_NEAR((centre.sx / 256.0f - 1.0f) * 984.0f, -208.0f, 0.1);
    EXPECT_EQ(world.rocks[0].x, 4000);
}

TEST_F(RockMesh, heightsComeFromTheSlotsShapeScaledBySize) {
    const struct {
        int32_t slot, size, groups, shape, shift;
    } cases[] = {{5, 2, 4, 69, 1}, {120, 4, 31, 104, 0}, {7, 1, 2, 39, 2}};
    for (const auto& k : cases) {
        setUpScene();
        world.rockGroupCount = static_cast<uint32_t>(k.groups);
        putRock(k.slot, k.size, 0, 1500);
        drawRocks(cameraTransform);
        ASSERT_EQ(vertexCount, ROCK_GRID_VERTICES) << "slot " << k.slot;
        for (int32_t r = 0; r <= 16; r++) {
            for (int32_t c = 0; c <= 16; c++) {
                int32_t y = (2 * rockShapeCell(k.shape, r, c)) >> k.shift;
                const ProjectedVertex& p = vertexPool[17 * r + c];
                ASSERT_EQ(p.aux, y) << "slot " << k.slot << " cell " << r << "," << c;
                // Screen y follows the height: Y = y - 32 at depth Z.
                float z = static_cast<float>(p.depth);
                ASSERT_NEAR((1.0f - p.sy / 192.0f) * z, y - 32, 0.5) << r << "," << c;
            }
        }
    }
}

// Spin 0 at tick 0 puts grid vertex (r, c) at view X = x + c step - half,
// Z = z + r step - half and Y = its height less the eye's. The rocks straddle
// the eye's plane (a row at Z = 0, rows behind), reach past every side of the
// frame, and lie far off; the triangles queued must be the ones the
// one-triangle submission takes from the same vertices.
TEST_F(RockMesh, gridVerticesAreTheirViewPointsProjectedAndTheirSidesDecideTheQueue) {
    const struct {
        int32_t slot, size, x, z;
        bool eyeLevel;  // a patch of the shape raised to the eye: its triangles are seen edge on
    } cases[] = {
        {0, 4, 0, 32, false},     // row 8 at Z = 0: infinite and not-a-number projections
        {0, 4, -20, 33, false},   // row 8 at Z = 1: its cells reach from left of the frame to right of it
        {4, 4, 0, 200, false},    // near: past the top and bottom as well
        {8, 4, -900, 1500, false}, {12, 4, 900, 1500, false},  // across the left and right sides
        {1, 2, 130, 700, false}, {5, 1, -40, 3900, false},
        {0, 4, 0, 1500, true},
    };
    for (const auto& k : cases) {
        setUpScene();
        world.rockGroupCount = 4;
        putRock(k.slot, k.size, k.x, k.z);
        currentTexture = textureImages[0];
        // Shape 64 (slot 0 of four groups), rows and columns 6 to 10 at height 16: Y = 2 x 16 - 32.
        uint8_t saved[SHAPE_STORE_BYTES];
        std::memcpy(saved, rockShapeStore, sizeof saved);
        for (int32_t r = 6; k.eyeLevel && r <= 10; r++) {
            std::memset(rockShapeStore + (64 + r) * SHAPE_STORE_WIDTH + 6, 16, 5);
        }
        summariseRockShape(64);
        drawRocks(cameraTransform);
        std::memcpy(rockShapeStore, saved, sizeof saved);
        summariseRockShape(64);
        ASSERT_EQ(vertexCount, ROCK_GRID_VERTICES) << "slot " << k.slot;
        const int32_t half = 128 * k.size, step = 256 * k.size / 17;
        for (int32_t r = 0; r <= 16; r++) {
            for (int32_t c = 0; c <= 16; c++) {
                const ProjectedVertex& p = vertexPool[17 * r + c];
                const float x = static_cast<float>(k.x + c * step - half);
                const float z = static_cast<float>(k.z + r * step - half);
                const float y = static_cast<float>(p.aux - CAMERA_HEIGHT);
                const float inverse = 1.0f / z;
                const float sx = 256.0f * (x * inverse + 1.0f), sy = 192.0f * (1.0f - y * inverse);
                const bool same = (sx == p.sx || (sx != sx && p.sx != p.sx)) && (sy == p.sy || (sy != sy && p.sy != p.sy));
                ASSERT_TRUE(same) << "slot " << k.slot << " vertex " << r << "," << c << ": " << p.sx << " " << p.sy;
                ASSERT_EQ(p.depth, static_cast<int16_t>(k.z + r * step - half)) << r << "," << c;
                ASSERT_EQ(p.u, 128 * c);
                ASSERT_EQ(p.v, 128 * r);
            }
        }
        const int32_t n = collectItems(items);
        static SceneItem again[SCENE_ITEM_CAPACITY];
        std::memset(bucketHeads, 0, sizeof bucketHeads);
        itemCount = 1;
        batchBase = 0;
        for (uint16_t cell = 0; cell < 256; cell++) {
            const uint16_t i = static_cast<uint16_t>(17 * (cell >> 4) + (cell & 15));
            const uint16_t first[3] = {i, static_cast<uint16_t>(i + 17), static_cast<uint16_t>(i + 1)};
            const uint16_t second[3] = {static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 17),
                                        static_cast<uint16_t>(i + 18)};
            for (const uint16_t* tri : {first, second}) {
                if (vertexPool[tri[0]].aux != 0 || vertexPool[tri[1]].aux != 0 || vertexPool[tri[2]].aux != 0) {
                    submitTriangle(tri);
                }
            }
        }
        ASSERT_EQ(collectItems(again), n) << "slot " << k.slot;
        for (int32_t j = 0; j < n; j++) {
            const DrawItem &a = items[j].item, &b = again[j].item;
            ASSERT_TRUE(items[j].key == again[j].key && a.a == b.a && a.b == b.b && a.c == b.c)
                << "slot " << k.slot << " item " << j;
        }
    }
}

TEST_F(RockMesh, onlyTrianglesTouchingTheDiscAreQueued) {
    putRock(0, 4, 0, 1200);
    drawRocks(cameraTransform);
    int32_t n = collectItems(items);
    ASSERT_GT(n, 0);
    for (int32_t i = 0; i < n; i++) {
        const DrawItem& d = items[i].item;
        ASSERT_GE(d.a, 0);
        bool touches = vertexPool[d.a].aux != 0 || vertexPool[d.b].aux != 0 || vertexPool[d.c].aux != 0;
        ASSERT_TRUE(touches) << d.a << " " << d.b << " " << d.c;
        // Cell (0, 0) lies wholly outside the disc.
        ASSERT_FALSE(std::max({d.a, d.b, d.c}) <= 17 && std::min({d.a, d.b, d.c}) == 0);
    }
}

// 31 groups of medium rocks, every one in view, farther the lower the slot.
void fillFieldNearestLast() {
    world.rockGroupCount = MAX_ROCK_GROUPS;
    for (int32_t slot = 0; slot < 4 * MAX_ROCK_GROUPS; slot++) {
        world.rocks[slot] = {0, 4000 - 30 * slot, 2};
    }
}

TEST_F(RockMesh, aFullFieldStopsAtTheAddressablePoolAndKeepsTheNearest) {
    const int32_t alreadyUsed[] = {0, 1000, ADDRESSABLE_VERTICES - ROCK_GRID_VERTICES, ADDRESSABLE_VERTICES};
    for (int32_t used : alreadyUsed) {
        setUpScene();
        fillFieldNearestLast();
        vertexCount = used;
        drawRocks(cameraTransform);
        int32_t fit = (ADDRESSABLE_VERTICES - used) / ROCK_GRID_VERTICES;
        ASSERT_LE(vertexCount, ADDRESSABLE_VERTICES);
        ASSERT_EQ(vertexCount, used + fit * ROCK_GRID_VERTICES) << "used " << used;
        // The meshed rocks are the `fit` nearest: slots 123 down to 124 - fit.
        int32_t centres[4 * MAX_ROCK_GROUPS];
        for (int32_t i = 0; i < fit; i++) {
            centres[i] = vertexPool[used + i * ROCK_GRID_VERTICES + 17 * 8 + 8].depth + 16;
        }
        std::sort(centres, centres + fit);
        for (int32_t i = 0; i < fit; i++) {
            ASSERT_EQ(centres[i], 4000 - 30 * (123 - i)) << "used " << used;
        }
        int32_t n = collectItems(items);
        for (int32_t i = 0; i < n; i++) {
            ASSERT_LT(std::max({items[i].item.a, items[i].item.b, items[i].item.c}), ADDRESSABLE_VERTICES);
        }
    }
}

TEST_F(RockMesh, aFieldThatFitsIsMeshedInSlotOrder) {
    world.rockGroupCount = 4;
    for (int32_t slot = 0; slot < 16; slot++) {
        world.rocks[slot] = {0, 4000 - 100 * slot, 2};
    }
    drawRocks(cameraTransform);
    ASSERT_EQ(vertexCount, 16 * ROCK_GRID_VERTICES);
    for (int32_t slot = 0; slot < 16; slot++) {
        EXPECT_EQ(vertexPool[slot * ROCK_GRID_VERTICES + 17 * 8 + 8].depth + 16, 4000 - 100 * slot);
    }
}

}  // namespace

namespace {
struct PlacedRock {
    int32_t slot, size, x, z;
};

// The rocks drawn into a 512 x 384 frame through the draw list at the tick,
// the rocks nearer things hide passed over or not; the shade drawRocks left.
int32_t drawRockFrame(const PlacedRock* rocks, int32_t count, uint32_t tick, bool passHidden, int32_t groups) {
    static uint8_t pixels[512 * 384];
    setUpScene(0.0f, tick);
    world.rockGroupCount = static_cast<uint32_t>(groups);
    for (int32_t i = 0; i < count; i++) world.rocks[rocks[i].slot] = {rocks[i].x, rocks[i].z, rocks[i].size};
    std::memset(pixels, 7, sizeof pixels);
    frameBuffer.pixels = pixels;
    resetCoverageMask();
    passHiddenRocks = passHidden;
    drawRocks(cameraTransform);
    const int32_t shade = currentShade;
    EXPECT_EQ(currentTexture, textureImages[TEXTURE_ROCK]);
    renderDrawList();
    passHiddenRocks = true;
    return shade;
}
}  // namespace

TEST_F(RockMesh, hiddenRocksArePassedOverWithThePictureUnchanged) {
    static const PlacedRock behindOne[] = {{0, 4, 0, 700}, {4, 1, 0, 1800}, {5, 2, 60, 2400}, {6, 1, -80, 3000}};
    static const PlacedRock beside[] = {{0, 4, 0, 700}, {4, 2, 1200, 2500}, {8, 4, -700, 1600}};
    // Side by side at one depth: their triangles share buckets.
    static const PlacedRock abreast[] = {{4, 2, 150, 1500}, {0, 4, -150, 1500}, {8, 4, 400, 1600}, {5, 1, 0, 1450}};
    // A rock reaching behind the eye, with its depths unbounded, in front of others.
    static const PlacedRock atTheEye[] = {{8, 4, 0, 500}, {9, 1, 0, 2400}, {10, 2, 200, 2600}};
    // More rocks in view than the vertex pool holds: the nearest are meshed.
    static PlacedRock crowd[MAX_ROCKS];
    int32_t crowded = 0;
    for (int32_t slot = 0; slot < MAX_ROCKS; slot++) {
        const int32_t row = crowded / 10, column = crowded % 10;
        crowd[crowded++] = {slot, (slot & 3) == 0 ? 3 : 2, (column - 5) * (90 + 40 * row), 600 + 180 * row};
    }
    // A tall rock moved across behind a low one: hidden, then peeking out at
    // a side or over the top by a few pixels.
    static PlacedRock peeking[9][2];
    for (int32_t i = 0; i < 9; i++) {
        peeking[i][0] = {0, 4, 0, 900};
        peeking[i][1] = {4, 2, (i - 4) * 200, 2400 + 200 * (i & 1)};
    }
    const struct {
        const char* name;
        const PlacedRock* rocks;
        int32_t count, groups;
        bool somePassed;  // else some may be, or none
    } cases[] = {
        {"peeking 0", peeking[0], 2, 4, false}, {"peeking 1", peeking[1], 2, 4, false},
        {"peeking 2", peeking[2], 2, 4, false}, {"peeking 3", peeking[3], 2, 4, false},
        {"peeking 4", peeking[4], 2, 4, false}, {"peeking 5", peeking[5], 2, 4, false},
        {"peeking 6", peeking[6], 2, 4, false}, {"peeking 7", peeking[7], 2, 4, false},
        {"peeking 8", peeking[8], 2, 4, false},
        {"behind one", behindOne, 4, 4, true},
        {"beside", beside, 3, 4, false},
        {"abreast", abreast, 4, 4, false},
        {"at the eye", atTheEye, 3, 4, true},
        {"crowded", crowd, crowded, MAX_ROCK_GROUPS, true},
    };
    static uint8_t everyRock[512 * 384];
    static uint32_t everyRockMask[512 * 384 / 32];
    for (const auto& k : cases) {
        for (const uint32_t tick : {0u, 37u, 300u}) {
            const int32_t shade = drawRockFrame(k.rocks, k.count, tick, false, k.groups);
            std::memcpy(everyRock, frameBuffer.pixels, sizeof everyRock);
            std::memcpy(everyRockMask, coverageMask, sizeof everyRockMask);
            EXPECT_EQ(drawRockFrame(k.rocks, k.count, tick, true, k.groups), shade) << k.name << " " << tick;
            EXPECT_EQ(std::memcmp(everyRock, frameBuffer.pixels, sizeof everyRock), 0) << k.name << " " << tick;
            EXPECT_EQ(std::memcmp(everyRockMask, coverageMask, sizeof everyRockMask), 0) << k.name << " " << tick;
            EXPECT_TRUE(!k.somePassed || hiddenRocksPassed > 0) << k.name << " " << tick;
        }
    }
    frameBuffer.pixels = nullptr;
}
