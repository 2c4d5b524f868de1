// Transforms and projection: turns, composition with the camera, rock spin,
// and the vertex pool's batches and limits.
#include <gtest/gtest.h>

#include <cmath>

#include "content/objects.h"
#include "content/rockmesh.h"
#include "render_fixture.h"
#include "shell/clock.h"
#include "core/world.h"

namespace {
// Builds transforms by hand, runs them through the render functions and compares the matrices,
// translations and pool entries that come out. Most expected matrices come from
// setObjectTransform, so its own test, which checks against literal numbers, underpins the rock
// and ship tests. The fixture works on shared globals: it resets the world around each test and
// puts ticksDue back, so a clock set by one test cannot turn the rocks of another. The pool tests
// also count on starting with no vertices, as their absolute values for batchBase and vertexCount
// show.
class CameraTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        resetWorld();
        savedTicks = ticksDue;
    }
    void TearDown() override {
        ticksDue = savedTicks;
        resetWorld();
        RenderTest::TearDown();
    }
    Tick savedTicks = 0;
};

void expectMatrix(const ViewTransform& t, const float (&m)[9], float tolerance) {
    for (int32_t i = 0; i < 9; i++) EXPECT_NEAR(t.m[i], m[i], tolerance) << "entry " << i;
}

TEST_F(CameraTest, objectTransformTurnsAboutTheVerticalAxis) {
    ViewTransform t{};
    t.t[0] = 5.0f;
    // Only the nine matrix entries are written; the translation set beforehand has to survive,
    // which the 5.0 checks.
    setObjectTransform(t, 0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int32_t i = 0; i < 9; i++) EXPECT_EQ(t.m[i], identity[i]);
    EXPECT_EQ(t.t[0], 5.0f);
    // Angles are 16-bit with 65536 to a full turn, so 16384 is a quarter. The sine entries must be
    // exactly 1 and -1, while the cosines may miss 0 by 1e-7.
    setObjectTransform(t, 16384);
    const float quarter[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    expectMatrix(t, quarter, 1e-7f);
    EXPECT_EQ(t.m[2], -1.0f);
    EXPECT_EQ(t.m[6], 1.0f);
}

TEST_F(CameraTest, cameraComposedWithItsViewerIsTheIdentity) {
    ViewTransform viewer{};
    viewer.t[0] = 1234.5f;
    viewer.t[1] = 32.0f;
    viewer.t[2] = -3071.25f;
    setObjectTransform(viewer, 12345);
    setCamera(viewer);
    ViewTransform out{};
    composeTransform(out, viewer, cameraTransform);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The translation gets a looser tolerance than the matrix because floats near 3071 are about
    // 0.00024 apart.
    expectMatrix(out, identity, 1e-6f);
    for (int32_t i = 0; i < 3; i++) EXPECT_NEAR(out.t[i], 0.0f, 1e-3f) << i;
}

TEST_F(CameraTest, composeInPlaceMatchesComposeIntoAnotherRecord) {
    ViewTransform object{}, camera{}, separate{};
    object.t[0] = 100.0f;
    object.t[2] = 250.0f;
    setObjectTransform(object, 5000);
    camera.t[0] = -30.0f;
    camera.t[1] = -32.0f;
    camera.t[2] = 77.0f;
    setObjectTransform(camera, 40000);
    composeTransform(separate, object, camera);
    // The output may alias either input, so composing must not read an entry it has already
    // overwritten. Equality is exact because the arithmetic is the same.
    ViewTransform inPlace = object;
    composeTransform(inPlace, inPlace, camera);
    ViewTransform cameraInPlace = camera;
    composeTransform(cameraInPlace, object, cameraInPlace);
    for (int32_t i = 0; i < 9; i++) {
        EXPECT_EQ(inPlace.m[i], separate.m[i]);
        EXPECT_EQ(cameraInPlace.m[i], separate.m[i]);
    }
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(inPlace.t[i], separate.t[i]);
        EXPECT_EQ(cameraInPlace.t[i], separate.t[i]);
    }
}

TEST_F(CameraTest, rocksSpinWithTheClockBySizeAndSlotParity) {
    ticksDue = 1000;
    struct Case {
        int32_t slot, size;
        // The angle is ticks * 64 * (5 - size), negated for odd slots and wrapped to 16 bits. Slot
        // 3, size 1: 1000 * 256 = 256000, which wraps to 59392, and negated gives 6144.
        uint16_t angle;
    } cases[] = {{0, 4, 64000}, {3, 1, 6144}, {2, 1, static_cast<uint16_t>(256000)}, {5, 2, static_cast<uint16_t>(0u - 192000u)}};
    for (const Case& c : cases) {
        world.rocks[c.slot] = Rock{300, -700, c.size};
        ViewTransform rock{}, expected{};
        placeRockTransform(c.slot, rock);
        setObjectTransform(expected, c.angle);
        EXPECT_EQ(rock.t[0], 300.0f);
        EXPECT_EQ(rock.t[1], 0.0f);
        EXPECT_EQ(rock.t[2], -700.0f);
        for (int32_t i = 0; i < 9; i++) EXPECT_EQ(rock.m[i], expected.m[i]) << "slot " << c.slot;
    }
}

TEST_F(CameraTest, shipTransformAddsTheExtraAngle) {
    world.ships[9].x = 10.0f;
    world.ships[9].z = 20.0f;
    world.ships[9].heading = 0x9000;
    ViewTransform ship{}, expected{};
    placeShipTransform(9, ship, 0x8000);
    // 0x9000 + 0x8000 = 0x11000, which wraps to 0x1000 in 16 bits.
    setObjectTransform(expected, 0x1000);
    for (int32_t i = 0; i < 9; i++) EXPECT_EQ(ship.m[i], expected.m[i]);
    EXPECT_EQ(ship.t[0], 10.0f);
    EXPECT_EQ(ship.t[2], 20.0f);
}

TEST_F(CameraTest, projectionMapsTheViewPyramidOntoTheFrame) {
    ViewTransform identity{};
    setObjectTransform(identity, 0);
    // At depth 100 an x of 100 lands on the right edge, 256 + 256 = 512, and a y of 100 on the top
    // edge, 192 - 192 = 0, so y points up.
    const ModelVertex points[] = {{0, 0, 100, 3, 4}, {100, 0, 100, 0, 0}, {-100, 0, 100, 0, 0},
                                  {0, 100, 100, 0, 0}, {0, 0, 0, 0, 0}};
    projectVertices(points, 5, identity);
    EXPECT_EQ(batchBase, 0);
    ASSERT_EQ(vertexCount, 5);
    EXPECT_EQ(vertexPool[0].sx, 256.0f);
    EXPECT_EQ(vertexPool[0].sy, 192.0f);
    EXPECT_EQ(vertexPool[0].depth, 100);
    EXPECT_EQ(vertexPool[0].u, 3);
    EXPECT_EQ(vertexPool[0].v, 4);
    EXPECT_EQ(vertexPool[1].sx, 512.0f);
    EXPECT_EQ(vertexPool[2].sx, 0.0f);
    EXPECT_EQ(vertexPool[3].sy, 0.0f);
    EXPECT_EQ(vertexPool[4].depth, 0);
    // Depth is cut to a whole number, 0.5 giving 0, and held at the 16-bit maximum instead of
    // wrapping.
    ProjectedVertex half = projectPoint(0.0f, 0.0f, 0.5f);
    EXPECT_EQ(half.depth, 0);
    ProjectedVertex far = projectPoint(0.0f, 0.0f, 1.0e9f);
    EXPECT_EQ(far.depth, 32767);
}

TEST_F(CameraTest, batchesFollowEachOtherAndRefuseWhatDoesNotFit) {
    ViewTransform identity{};
    setObjectTransform(identity, 0);
    static ModelVertex many[ADDRESSABLE_VERTICES + 1];
    for (ModelVertex& v : many) v = ModelVertex{0, 0, 50, 0, 0};
    projectVertices(many, 3, identity);
    projectVertices(many, 2, identity);
    EXPECT_EQ(batchBase, 3);
    EXPECT_EQ(vertexCount, 5);

    // Reserving only asks whether the vertices fit: the count is still 5 afterwards.
    EXPECT_TRUE(reserveVertices(ADDRESSABLE_VERTICES - 5));
    EXPECT_FALSE(reserveVertices(ADDRESSABLE_VERTICES - 4));
    // One vertex too many refuses the whole batch, yet batchBase still moves to 5, so indices 0 to
    // 2 mean vertices 5 to 7 and cannot reach the previous batch.
    projectVertices(many, ADDRESSABLE_VERTICES - 4, identity);
    EXPECT_EQ(vertexCount, 5);
    EXPECT_EQ(batchBase, 5);
    // The refused batch's triangles point past the pool's end: refused too.
    currentTexture = testPixels;
    const uint16_t tri[3] = {0, 1, 2};
    submitTriangle(tri);
    // An empty list counts 1, since item 0 marks the end of a bucket's chain.
    EXPECT_EQ(itemCount, 1);

    projectVertices(many, ADDRESSABLE_VERTICES - 5, identity);
    EXPECT_EQ(vertexCount, ADDRESSABLE_VERTICES);
    EXPECT_FALSE(reserveVertices(1));
    EXPECT_TRUE(reserveVertices(0));
    EXPECT_FALSE(reserveVertices(-1));
}
}  // namespace
