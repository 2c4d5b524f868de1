// Ship, wreck, shot and debris drawing: culling, part styles, the flame's flicker, wrapping and the point colours.
#include <gtest/gtest.h>

#include <cmath>

#include "content/assets.h"
#include "content/objects.h"
#include "render/lines.h"
#include "scene_fixture.h"
#include "shell/keyboard.h"

namespace {

SceneItem items[SCENE_ITEM_CAPACITY];

// A closed wedge listed with both windings, so some faces pass the facing test from anywhere.
ModelVertex hullVertices[SHIP_PART_COUNT][4];
// The indices are local to a part, so all six hull parts can share this one list over their own
// four vertices. Each of the four faces appears twice, the second time with two corners swapped.
const ModelTriangle hullTriangles[8] = {{{0, 1, 2}}, {{0, 2, 1}}, {{0, 2, 3}}, {{0, 3, 2}},
                                        {{0, 3, 1}}, {{0, 1, 3}}, {{1, 3, 2}}, {{1, 2, 3}}};
ModelVertex shadowVertices[12] = {
    {-40, 0, 45, 0, 0},  {0, 0, 80, 0, 0},    {40, 0, 45, 0, 0},  {0, 0, -85, 0, 0},
    {-20, 0, -20, 0, 0}, {-50, 0, -20, 0, 0}, {-50, 0, 80, 0, 0}, {-36, 0, -78, 0, 0},
    {20, 0, -20, 0, 0},  {50, 0, -20, 0, 0},  {50, 0, 80, 0, 0},  {36, 0, -78, 0, 0}};
const ModelTriangle shadowTriangles[6] = {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 7, 5}},
                                          {{4, 5, 6}}, {{8, 9, 11}}, {{8, 10, 9}}};
// The tip must stay last: the flicker test finds it as the last vertex a ship adds to the pool.
ModelVertex flameVertices[5] = {
    {0, 28, 82, 0, 0}, {20, 12, 82, 0, 0}, {0, 4, 82, 0, 0}, {-20, 12, 82, 0, 0}, {0, 12, 150, 0, 0}};
const ModelTriangle flameTriangles[4] = {{{0, 4, 1}}, {{1, 4, 2}}, {{2, 4, 3}}, {{3, 4, 0}}};

// Parts enter the pool in order, which lets the tests tell a part from a vertex index: 0..23 are
// the hull with four per part, 24..35 the shadow and 36..40 the flame, 41 in all.
constexpr int32_t HULL_VERTICES = 6 * 4;
constexpr int32_t SHIP_VERTICES = HULL_VERTICES + 12 + 5;

// Swaps the global ship model for small shapes with known vertex counts, then sets up a fresh
// scene. The real parts are put back afterwards, since other tests in the same process read
// shipParts.
class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t p = 0; p < SHIP_PART_COUNT; p++) {
            saved[p] = shipParts[p];
        }
        for (int32_t p = 0; p < 6; p++) {
            // Shifts each part sideways by 10 units, from x = -30 for part 0 to x = 20 for part 5,
            // so that the wedges do not coincide.
            int16_t x = static_cast<int16_t>(10 * p - 30);
            hullVertices[p][0] = {x, 40, 0, 0, 0};
            hullVertices[p][1] = {static_cast<int16_t>(x - 20), 0, -40, 255, 0};
            hullVertices[p][2] = {static_cast<int16_t>(x + 20), 0, -40, 0, 255};
            hullVertices[p][3] = {x, 0, 40, 255, 255};
            shipParts[p] = {hullVertices[p], 4, hullTriangles, 8};
        }
        shipParts[6] = {shadowVertices, 12, shadowTriangles, 6};
        shipParts[7] = {flameVertices, 5, flameTriangles, 4};
        setUpScene();
    }
    void TearDown() override {
        for (int32_t p = 0; p < SHIP_PART_COUNT; p++) {
            shipParts[p] = saved[p];
        }
    }
    // Ship record at world (x, z); heading 0x8000 turns the model's +z to world +z.
    static void putShip(int32_t record, float x, float z, uint16_t heading) {
        world.ships[record].x = x;
        world.ships[record].z = z;
        world.ships[record].heading = heading;
    }
    ShipPart saved[SHIP_PART_COUNT];
};

// The cases pin both sides of each limit: z = -128 is out and -127 is in, x = 256 is in and 257 is
// out. A ship is added whole or not at all, so the count is 41 or 0 even when part of the hull
// would reach into view.
TEST_F(Objects, shipIsCulledOnItsCentre) {
    const struct {
        float x, z;
        bool drawn;
    } cases[] = {{0, -128, false}, {0, -127, true}, {256, 0, true}, {-256, 0, true},
                 {257, 0, false},  {-257, 0, false}, {0, 5000, false}};
    for (const auto& k : cases) {
        setUpScene();
        putShip(1, k.x, k.z, 0);
        drawShip(1, cameraTransform);
        EXPECT_EQ(vertexCount, k.drawn ? SHIP_VERTICES : 0) << k.x << "," << k.z;
    }
    // Across the seam the ship is seen at its image nearest ship 0.
    setUpScene(-4000.0f);
    // The world is 8192 wide, so x = 4000 seen from -4000 is not 8000 away but 192 to the left, at
    // 4000 - 8192 = -4192.
    putShip(1, 4000, 300, 0);
    drawShip(1, cameraTransform);
    EXPECT_EQ(vertexCount, SHIP_VERTICES);
}

TEST_F(Objects, eachPartIsSubmittedWithItsTextureAndShade) {
    putShip(1, 0, 600, 0x4000);
    drawShip(1, cameraTransform);
    ASSERT_EQ(vertexCount, SHIP_VERTICES);
    // Drawing a ship must leave the shared shade and texture cleared, or whatever is submitted
    // next would inherit them.
    EXPECT_EQ(currentShade, 0);
    EXPECT_EQ(currentTexture, nullptr);
    // Indexed by hull part; parts 0 and 1 share one image.
    const uint8_t* textures[6] = {textureImages[6], textureImages[6], textureImages[2],
                                  textureImages[5], textureImages[3], textureImages[4]};
    int32_t n = collectItems(items);
    bool seen[SHIP_PART_COUNT] = {};
    for (int32_t i = 0; i < n; i++) {
        const DrawItem& d = items[i].item;
        // A negative index would map to a wrong part or reach outside seen, so the test stops
        // here.
        ASSERT_GE(d.a, 0);
        // Finds the part from the first corner's pool index: 13 / 4 gives hull part 3, 30 lies in
        // the shadow and 38 in the flame.
        int32_t part = d.a < HULL_VERTICES ? d.a / 4 : (d.a < HULL_VERTICES + 12 ? 6 : 7);
        seen[part] = true;
        if (part < 6) {
            EXPECT_EQ(d.texture, textures[part]) << "part " << part;
            EXPECT_EQ(d.shade, 0) << "part " << part;
        } else if (part == 6) {
            EXPECT_EQ(d.texture, nullptr);
            EXPECT_EQ(d.shade, SHADOW_SHADE);
            EXPECT_EQ(items[i].key, DEPTH_BUCKETS - 1);
        } else {
            EXPECT_EQ(d.texture, nullptr);
            EXPECT_EQ(static_cast<uint32_t>(d.shade), 16u * 0x01010101u);
        }
    }
    // The loop above judges just the items that were submitted, so a part that produced none would
    // pass unnoticed without this check.
    for (int32_t p = 0; p < SHIP_PART_COUNT; p++) {
        EXPECT_TRUE(seen[p]) << "part " << p;
    }
}

TEST_F(Objects, flameFlickersWithTheClockAndGrowsWhileThrusting) {
    // The shade climbs from 16 to 31 over ticks 0..15 and falls back, staying at 16 for both tick
    // 30 and tick 31. The pattern repeats every 32 ticks, so 32 * 7 + 15 behaves like 15. The tip
    // lies at 100 + 2 * (shade - 16), and 50 further out under thrust: shade 30 gives 128 or 178.
    const struct {
        uint32_t tick;
        int32_t tip, thrustTip;
        uint32_t shade;
    } cases[] = {{0, 100, 150, 16},  {15, 130, 180, 31}, {16, 128, 178, 30}, {30, 100, 150, 16},
                 {31, 100, 150, 16}, {32 * 7 + 15, 130, 180, 31}};
    for (const auto& k : cases) {
        for (bool thrust : {false, true}) {
            setUpScene(0.0f, k.tick);
            // Heading 0: the model's +z (the engines) points back at the viewer.
            putShip(1, 0, 1000, 0);
            world.ships[1].controls = thrust ? THRUST : 0;
            drawShip(1, cameraTransform);
            ASSERT_EQ(vertexCount, SHIP_VERTICES);
            int32_t tip = thrust ? k.thrustTip : k.tip;
            // The tip points at the viewer, so a longer flame has a smaller depth: at tick 15 with
            // thrust it is 1000 - 180 = 820.
            EXPECT_EQ(vertexPool[SHIP_VERTICES - 1].depth, 1000 - tip) << "tick " << k.tick;
            int32_t n = collectItems(items);
            int32_t flames = 0;
            for (int32_t i = 0; i < n; i++) {
                if (items[i].item.a >= HULL_VERTICES + 12) {
                    EXPECT_EQ(static_cast<uint32_t>(items[i].item.shade), k.shade * 0x01010101u);
                    flames++;
                }
            }
            // Without this, a flame whose faces were all rejected would skip the shade check and
            // still pass.
            EXPECT_GT(flames, 0) << "tick " << k.tick;
        }
    }
    EXPECT_EQ(flameVertices[4].z, 150);  // the shared model is never written
}

TEST_F(Objects, wrecksShowTheHullAsABrighteningSilhouette) {
    const struct {
        int32_t countdown;
        bool drawn;
    } cases[] = {{0, false}, {1, true}, {63, true}};
    for (const auto& k : cases) {
        setUpScene();
        world.wrecks[3].countdown = k.countdown;
        // A wreck keeps its countdown in world.wrecks but its place and heading in a ship record,
        // number WRECK_SHIP_BASE plus its own index.
        putShip(WRECK_SHIP_BASE + 3, 0, 500, 0x1000);
        drawWrecks(cameraTransform);
        // A wreck adds the 24 hull vertices and leaves out shadow and flame. A countdown of 0
        // marks a free slot, which adds nothing.
        EXPECT_EQ(vertexCount, k.drawn ? HULL_VERTICES : 0) << k.countdown;
        EXPECT_EQ(currentShade, 0);
        int32_t n = collectItems(items);
        EXPECT_EQ(n > 0, k.drawn);
        for (int32_t i = 0; i < n; i++) {
            EXPECT_EQ(items[i].item.texture, nullptr);
            // The countdown itself is the shade, repeated in all four bytes: 63 gives 0x3F3F3F3F.
            EXPECT_EQ(static_cast<uint32_t>(items[i].item.shade), static_cast<uint32_t>(k.countdown) * 0x01010101u);
        }
    }
}

TEST_F(Objects, bulletIsALineFromItToEightTicksAhead) {
    // The fields are x, z, their speeds per tick and the remaining life. Eight ticks ahead lies x
    // = 10 + 8 * 1 = 18 and z = 100 + 8 * 5 = 140, the second vertex.
    world.bullets[2] = {10, 100, 1, 5, 200};
    drawBullets(cameraTransform);
    ASSERT_EQ(vertexCount, 2);
    EXPECT_EQ(vertexPool[0].depth, 100);
    EXPECT_EQ(vertexPool[1].depth, 140);
    EXPECT_FLOAT_EQ(vertexPool[0].sx, 256.0f * (10.0f / 100.0f + 1.0f));
    EXPECT_FLOAT_EQ(vertexPool[1].sx, 256.0f * (18.0f / 140.0f + 1.0f));
    EXPECT_FLOAT_EQ(vertexPool[0].sy, 192.0f * (1.0f + 12.0f / 100.0f));
    int32_t n = collectItems(items);
    ASSERT_EQ(n, 1);
    // For a line, a holds a marker instead of a vertex index, and b and c name the two end points.
    EXPECT_EQ(items[0].item.a, ITEM_LINE);
    EXPECT_EQ(items[0].item.b, 0);
    EXPECT_EQ(items[0].item.c, 1);
    EXPECT_EQ(items[0].item.shade & 255, BULLET_COLOUR);
}

// Both ends must lie in front of the viewer, as the line is not clipped. Bullet 9 starts at z =
// -50 and ends at -50 + 8 * 16 = 78, yet adds no vertex. The live count still includes it, since
// it depends on the bullet's life and not on its visibility.
TEST_F(Objects, bulletWithAnEndBehindTheViewerDrawsNothingButIsCounted) {
    world.bullets[0] = {0, 5, 0, -1, 10};     // far end at z = -3
    world.bullets[9] = {0, -50, 0, 16, 10};   // near end behind
    world.bullets[15] = {0, 300, 0, 16, 1};   // visible
    drawBullets(cameraTransform);
    EXPECT_EQ(liveBulletCount, 3);
    EXPECT_EQ(vertexCount, 2);
    EXPECT_EQ(collectItems(items), 1);
}

TEST_F(Objects, bulletAcrossTheSeamIsMovedToTheImageNearestTheViewer) {
    setUpScene(-4000.0f);
    world.bullets[4] = {4000, 100, 0, 16, 50};
    drawBullets(cameraTransform);
    // Drawing writes the wrapped position back into the world: 4000 - 8192 = -4192. Debris, in
    // contrast, keeps its stored x.
    EXPECT_FLOAT_EQ(world.bullets[4].x, -4192.0f);
    EXPECT_EQ(liveBulletCount, 1);
    ASSERT_EQ(vertexCount, 2);
    EXPECT_EQ(vertexPool[0].depth, 100);
}

TEST_F(Objects, debrisFadesWithItsLife) {
    // The colours fit 96 + life * 63 / 128 with the division truncated: 64 gives 31 and so 127, 3
    // gives 1 and so 97. Lives 2 and 1 give step 0, where the vertex is still projected but no
    // point is submitted.
    const struct {
        int32_t life;
        int32_t colour;  // 0: vertex but no point
    } cases[] = {{128, 159}, {64, 127}, {3, 97}, {2, 0}, {1, 0}};
    for (const auto& k : cases) {
        setUpScene();
        world.debris[7] = {5, 40, 200, 0, 0, 0, k.life};
        projectDebris(cameraTransform);
        ASSERT_EQ(vertexCount, 1) << k.life;
        EXPECT_EQ(vertexPool[0].depth, 200);
        int32_t n = collectItems(items);
        if (k.colour == 0) {
            EXPECT_EQ(n, 0) << k.life;
        } else {
            ASSERT_EQ(n, 1) << k.life;
            EXPECT_EQ(items[0].item.a, ITEM_POINT);
            EXPECT_EQ(items[0].item.b, 0);
            EXPECT_EQ(items[0].item.shade & 255, k.colour) << k.life;
        }
    }
}

// Three reasons to skip a piece: it lies behind the viewer, it is too close at z = 0.5 to be
// projected, or its life is 0 and the slot is free.
TEST_F(Objects, debrisBehindTheViewerOrFreeAddsNoVertex) {
    world.debris[0] = {0, 10, -20, 0, 0, 0, 100};
    world.debris[1] = {0, 10, 0.5f, 0, 0, 0, 100};
    world.debris[2] = {0, 10, 300, 0, 0, 0, 0};
    projectDebris(cameraTransform);
    EXPECT_EQ(vertexCount, 0);
}

TEST_F(Objects, debrisAcrossTheSeamIsSeenButNotMoved) {
    setUpScene(-4000.0f);
    world.debris[0] = {4000, 10, 300, 0, 0, 0, 100};
    projectDebris(cameraTransform);
    ASSERT_EQ(vertexCount, 1);
    // The projection uses the wrapped offset of -192 while the stored x stays at 4000, so the wrap
    // must work on a copy.
    EXPECT_FLOAT_EQ(vertexPool[0].sx, 256.0f * (-192.0f / 300.0f + 1.0f));
    EXPECT_EQ(world.debris[0].x, 4000.0f);
    EXPECT_EQ(collectItems(items), 1);
}

TEST_F(Objects, nothingIsAddedPastTheAddressablePool) {
    world.bullets[0] = {0, 100, 0, 16, 10};
    world.debris[0] = {0, 10, 300, 0, 0, 0, 100};
    putShip(1, 0, 600, 0);
    // Leaves room for a single vertex. A bullet needs two and a ship 41, so both must be dropped
    // whole rather than in part; a piece of debris needs one and takes the last place.
    vertexCount = ADDRESSABLE_VERTICES - 1;
    drawBullets(cameraTransform);
    drawShip(1, cameraTransform);
    EXPECT_EQ(vertexCount, ADDRESSABLE_VERTICES - 1);
    projectDebris(cameraTransform);
    EXPECT_EQ(vertexCount, ADDRESSABLE_VERTICES);
    for (int32_t i = 0, n = collectItems(items); i < n; i++) {
        EXPECT_LT(items[i].item.b, ADDRESSABLE_VERTICES);
    }
}

}  // namespace
