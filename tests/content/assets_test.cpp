// Tests of the embedded assets: the delta decoders, the encoder round trip and the real embedded data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "content/assets.h"
#include "platform/window.h"
#include "tools/asset_io.h"
#include "tools/delta_code.h"

namespace {

// The embedded tables are decoded in place and the tests of this folder share
// one process: decode once (the decoders also refuse a second run).
void decodeEmbeddedOnce() {
    static bool decoded = false;
    if (decoded) return;
    // The flag is set before the decoders run, so a later call returns at once and the tables are
    // not summed a second time.
    decoded = true;
    decodeTextures();
    decodeSamples();
}

struct ImageCase {
    const char* name;
    std::function<void(uint8_t*)> store;        // writes the stored bytes (all zero before)
    // Passed on as the second argument of decodeImage; when set, every decoded byte is raised by
    // 96, modulo 256.
    bool withOffset;
    std::function<int(int r, int c)> expected;  // decoded byte at row r, column c
};

// The stored bytes are deltas against a prediction from the left, upper and upper-left neighbours.
// A decoded byte therefore equals the sum of all stored bytes in rows 0..r and columns 0..c,
// modulo 256, and that is how each expected value is found. With 200 at column 0 and 100 at column
// 1, columns from 1 on hold 300 - 256 = 44. With the offset, a lone 200 becomes 296 - 256 = 40.
TEST(DecodeImage, EdgeCasesOfThePlanarPredictor) {
    const ImageCase cases[] = {
        {"all zero, title picture", [](uint8_t*) {}, false, [](int, int) { return 0; }},
        {"all zero, world image", [](uint8_t*) {}, true, [](int, int) { return 96; }},
        {"first byte carried everywhere", [](uint8_t* d) { d[0] = 5; }, false, [](int, int) { return 5; }},
        {"first byte carried, world image", [](uint8_t* d) { d[0] = 5; }, true, [](int, int) { return 101; }},
        {"step in the first row fills the columns", [](uint8_t* d) { d[1] = 1; }, false,
         [](int, int c) { return c == 0 ? 0 : 1; }},
        {"step in the first column fills the rows", [](uint8_t* d) { d[256] = 3; }, false,
         [](int r, int) { return r == 0 ? 0 : 3; }},
        {"interior delta changes one quadrant", [](uint8_t* d) { d[10 * 256 + 20] = 7; }, false,
         [](int r, int c) { return r >= 10 && c >= 20 ? 7 : 0; }},
        {"sums wrap modulo 256", [](uint8_t* d) { d[0] = 200; d[1] = 100; }, false,
         [](int, int c) { return c == 0 ? 200 : 44; }},
        {"offset wraps modulo 256", [](uint8_t* d) { d[0] = 200; }, true, [](int, int) { return (200 + 96) & 255; }},
    };
    // Static because a whole 256 x 256 picture is large for the stack. It is shared by the cases
    // and decoded in place, so it must be cleared before each one.
    static uint8_t image[TEXTURE_BYTES];
    for (const ImageCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(image, 0, sizeof image);
        k.store(image);
        decodeImage(image, k.withOffset);
        // Counts every mismatch, but the first three alone are printed: wrong++ runs just when the
        // bytes differ, and its old value is compared with 3. One broken predictor could otherwise
        // print 65536 messages.
        int wrong = 0;
        for (int r = 0; r < 256; r++)
            for (int c = 0; c < 256; c++)
                if (image[r * 256 + c] != k.expected(r, c) && wrong++ < 3)
                    ADD_FAILURE() << "row " << r << " column " << c << ": " << int(image[r * 256 + c]) << ", expected "
                                  << k.expected(r, c);
        EXPECT_EQ(wrong, 0);
    }
}

// Each decoded byte is the stored byte plus the decoded byte before it, modulo 256. In the first
// case 1, 1, 1, 0xFE sum to 1, 2, 3 and then 3 + 254 = 257, which wraps to 1. A single byte has no
// predecessor and stays, and an empty vector must come back empty.
TEST(DecodeSampleBytes, RunningSumWrapsAndShortInputsStay) {
    struct Case {
        std::vector<uint8_t> stored;
        std::vector<uint8_t> decoded;
    };
    const Case cases[] = {
        {{1, 1, 1, 0xFE}, {1, 2, 3, 1}},
        {{0x7F, 0x02}, {0x7F, 0x81}},
        {{9}, {9}},
        {{}, {}},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bytes = k.stored;
        decodeSampleBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(bytes, k.decoded);
    }
    // With a length of 1 or a negative length there is no second byte to sum, so the 6 must
    // survive; a decoder that ran on regardless would turn it into 5 + 6 = 11.
    uint8_t untouched[2] = {5, 6};
    decodeSampleBytes(untouched, 1);
    decodeSampleBytes(untouched, -3);
    EXPECT_EQ(untouched[1], 6);
}

TEST(DeltaCoding, EncoderAndGameDecoderRoundTrip) {
    // Every byte value, in a pattern with edges in both directions.
    static uint8_t original[TEXTURE_BYTES], coded[TEXTURE_BYTES];
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    uint32_t x = 12345;
    for (int i = 0; i < TEXTURE_BYTES; i++) {
        x = x * 1103515245u + 12345u;
        // Columns 128..255 take the generator's top byte, since its low bits repeat after short
        // periods. Columns 0..127 hold a smooth ramp, row * 3 + column modulo 256. The generator
        // advances on both halves, so the noise differs from row to row.
        original[i] = static_cast<uint8_t>((i & 0x80) ? x >> 24 : (i >> 8) * 3 + (i & 255));
    }
    encodeImageBytes(original, coded);
    decodeImage(coded, false);
    EXPECT_EQ(std::memcmp(coded, original, TEXTURE_BYTES), 0);

    // decodeImage has overwritten the deltas with the picture, so they must be produced again
    // before the second decode.
    encodeImageBytes(original, coded);
    decodeImage(coded, true);
    int offsetWrong = 0;
    // The sum is an int, so it has to be cut back to 8 bits before comparing: an original of 200
    // gives 296, which the decoder stores as 40.
    for (int i = 0; i < TEXTURE_BYTES; i++) offsetWrong += coded[i] != static_cast<uint8_t>(original[i] + 96);
    EXPECT_EQ(offsetWrong, 0);

    std::vector<uint8_t> sample(5000);
    for (size_t i = 0; i < sample.size(); i++) sample[i] = static_cast<uint8_t>((i * i * 7) >> 3);
    std::vector<uint8_t> stored = sample;
    // Source and destination are the same buffer, so this also checks that the encoder keeps each
    // original byte it still needs as a predecessor before overwriting it.
    encodeSampleBytes(stored.data(), stored.data(), static_cast<int32_t>(stored.size()));
    decodeSampleBytes(stored.data(), static_cast<int32_t>(stored.size()));
    EXPECT_EQ(stored, sample);
}

// World textures come first in textureImages and occupy 96..159, the 64 levels of a title picture
// (0..63) moved up by the decoder's offset. Decoding must come first, because the embedded bytes
// are deltas until then.
TEST(EmbeddedImages, DecodedValuesLieInTheirRanges) {
    decodeEmbeddedOnce();
    for (int k = 0; k < TEXTURE_COUNT; k++) {
        int lo = k < WORLD_TEXTURE_COUNT ? 96 : 0, hi = k < WORLD_TEXTURE_COUNT ? 159 : 63;
        // Both start at the opposite end of the byte range, so the first pixel replaces them.
        int minimum = 255, maximum = 0;
        for (int i = 0; i < TEXTURE_BYTES; i++) {
            minimum = std::min<int>(minimum, textureImages[k][i]);
            maximum = std::max<int>(maximum, textureImages[k][i]);
        }
        EXPECT_GE(minimum, lo) << "image " << k;
        EXPECT_LE(maximum, hi) << "image " << k;
        // Art, not a flat fill: each image spans a good part of its range.
        EXPECT_GE(maximum - minimum, 40) << "image " << k;
    }
}

TEST(EmbeddedImages, TitlePicturesAreLightArtOnBlack) {
    decodeEmbeddedOnce();
    for (int k = TEXTURE_TITLE_FIRST; k < TEXTURE_COUNT; k++) {
        // Level 0 counts as background and has to cover more than half of the 65536 pixels. Levels
        // from 48 up, the top quarter of 0..63, count as bright.
        int background = 0, bright = 0;
        for (int i = 0; i < TEXTURE_BYTES; i++) {
            background += textureImages[k][i] == 0;
            bright += textureImages[k][i] >= 48;
        }
        EXPECT_GT(background, TEXTURE_BYTES / 2) << "image " << k;
        EXPECT_GT(bright, 1000) << "image " << k;
        const uint8_t* img = textureImages[k];
        // The four indices are the corners of a 256 x 256 picture, 255 * 256 being the bottom
        // left. The OR is zero just when all four are zero.
        EXPECT_EQ(img[0] | img[255] | img[255 * 256] | img[65535], 0) << "image " << k << " corners";
    }
}

TEST(EmbeddedSamples, SignedQuietAtRestAndWithoutClipping) {
    decodeEmbeddedOnce();
    // Lengths near the durations each sound is made for, in samples.
    const uint32_t nominal[SAMPLE_COUNT] = {88200, 22050, 4851, 29768, 16538, 7497};
    for (int k = 0; k < SAMPLE_COUNT; k++) {
        SCOPED_TRACE(k);
        // Each length may be off by a tenth of its nominal value: 4851 allows about 4366 to 5336
        // samples.
        EXPECT_NEAR(static_cast<double>(sampleLengths[k]), nominal[k], nominal[k] * 0.1);
        // The table is declared as unsigned bytes, but the samples are signed 8-bit values with
        // silence at 0, hence the cast before summing and taking peaks.
        const int8_t* s = reinterpret_cast<const int8_t*>(sampleStarts[k]);
        double sum = 0;
        int peak = 0;
        for (uint32_t i = 0; i < sampleLengths[k]; i++) {
            sum += s[i];
            // The magnitude is taken as an int, where -128 becomes 128 and fails the limit of 110;
            // it would not fit in 8 bits.
            peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        }
        EXPECT_LT(std::abs(sum / sampleLengths[k]), 1.0) << "DC offset";
        EXPECT_LE(peak, 110);
        EXPECT_GE(peak, 60) << "too quiet";
    }
    // The two looping sounds join without a click; the others start and end near silence.
    for (int k : {0, 4}) {
        const int8_t* s = reinterpret_cast<const int8_t*>(sampleStarts[k]);
        // On a repeat the last byte is followed by the first, so the jump between these two is
        // what is heard at the seam.
        EXPECT_LE(std::abs(s[sampleLengths[k] - 1] - s[0]), 12) << "loop seam of sample " << k;
    }
    for (int k : {1, 2, 3, 5}) {
        const int8_t* s = reinterpret_cast<const int8_t*>(sampleStarts[k]);
        EXPECT_LE(std::abs(s[0]), 4) << "sample " << k;
        EXPECT_LE(std::abs(s[sampleLengths[k] - 1]), 4) << "sample " << k;
    }
}

TEST(ShipModel, FixedPartsMatchTheirTables) {
    // Points 4..7 lie at negative x and points 8..11 are their mirror images at positive x. The
    // triangles of the mirrored half swap two indices, {4, 7, 5} against {8, 9, 11}, because
    // mirroring alone would reverse the winding.
    const int16_t shadow[12][3] = {{-40, 0, 45}, {0, 0, 80},    {40, 0, 45},  {0, 0, -85},   {-20, 0, -20}, {-50, 0, -20},
                                   {-50, 0, 80}, {-36, 0, -78}, {20, 0, -20}, {50, 0, -20}, {50, 0, 80},   {36, 0, -78}};
    const uint16_t shadowTriangles[6][3] = {{0, 1, 2}, {0, 2, 3}, {4, 7, 5}, {4, 5, 6}, {8, 9, 11}, {8, 10, 9}};
    // Points 0..3 form a diamond at z = 82 and point 4 is the tip behind it. The four triangles
    // join the diamond's edges to the tip and leave the base open.
    const int16_t flame[5][3] = {{0, 28, 82}, {20, 12, 82}, {0, 4, 82}, {-20, 12, 82}, {0, 12, 150}};
    const uint16_t flameTriangles[4][3] = {{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};
    // A failed ASSERT returns from this lambda alone: differing counts skip the element loops,
    // which would otherwise index past a table, yet the next part is still checked.
    auto check = [](const ShipPart& part, const int16_t (*v)[3], int nv, const uint16_t (*t)[3], int nt) {
        ASSERT_EQ(part.vertexCount, nv);
        ASSERT_EQ(part.triangleCount, nt);
        for (int i = 0; i < nv; i++) {
            const ModelVertex& m = part.vertices[i];
            EXPECT_EQ(m.x, v[i][0]);
            EXPECT_EQ(m.y, v[i][1]);
            EXPECT_EQ(m.z, v[i][2]);
            // Zero just when both coordinates are zero; these two parts carry no texture
            // coordinates.
            EXPECT_EQ(m.u | m.v, 0);
        }
        for (int i = 0; i < nt; i++)
            for (int k = 0; k < 3; k++) EXPECT_EQ(part.triangles[i].v[k], t[i][k]);
    };
    check(shipParts[6], shadow, 12, shadowTriangles, 6);
    check(shipParts[7], flame, 5, flameTriangles, 4);
}

TEST(ShipModel, HullPartsAreWellFormedAndTheLeftPodMirrorsTheRight) {
    // Both minima start at 0, so minY turns negative as soon as one hull vertex lies below the
    // ground plane.
    int minZ = 0, minY = 0;
    for (int p = 0; p < 6; p++) {
        const ShipPart& part = shipParts[p];
        ASSERT_GT(part.triangleCount, 0) << "part " << p;
        for (int i = 0; i < part.vertexCount; i++) {
            const ModelVertex& m = part.vertices[i];
            // Texture coordinates address a 256 x 256 image, so values outside 0..255 would have
            // no texel.
            EXPECT_TRUE(m.u >= 0 && m.u <= 255 && m.v >= 0 && m.v <= 255) << "part " << p << " vertex " << i;
            minZ = std::min<int>(minZ, m.z);
            minY = std::min<int>(minY, m.y);
        }
        for (int i = 0; i < part.triangleCount; i++)
            for (int k = 0; k < 3; k++) EXPECT_LT(part.triangles[i].v[k], part.vertexCount) << "part " << p;
    }
    EXPECT_EQ(minZ, -87) << "the nose";
    EXPECT_EQ(minY, 0) << "the model stands on the ground";

    const ShipPart& right = shipParts[0];
    const ShipPart& left = shipParts[1];
    // The loops below index the left pod with the right pod's counts, so unequal counts must end
    // the test here.
    ASSERT_EQ(left.vertexCount, right.vertexCount);
    ASSERT_EQ(left.triangleCount, right.triangleCount);
    for (int i = 0; i < right.vertexCount; i++) {
        EXPECT_EQ(left.vertices[i].x, -right.vertices[i].x);
        EXPECT_EQ(left.vertices[i].z, right.vertices[i].z);
        EXPECT_EQ(left.vertices[i].u, right.vertices[i].u);
    }
    // Negating x reverses the winding of a triangle. Exchanging its second and third corners turns
    // it back, so the left pod's faces still point outward when the right pod's do.
    for (int i = 0; i < right.triangleCount; i++) {
        EXPECT_EQ(left.triangles[i].v[0], right.triangles[i].v[0]);
        EXPECT_EQ(left.triangles[i].v[1], right.triangles[i].v[2]);
        EXPECT_EQ(left.triangles[i].v[2], right.triangles[i].v[1]);
    }
}

TEST(WindowIconData, IsAnRgbaPictureWithTransparentCorners) {
    ASSERT_EQ(windowIcon.width, 64);
    ASSERT_EQ(windowIcon.height, 64);
    int opaque = 0;
    // Pixels are four bytes with alpha last, hence i * 4 + 3. More than 819 of the 4096 pixels
    // must be fully opaque.
    for (int i = 0; i < 64 * 64; i++) opaque += windowIcon.rgba[i * 4 + 3] == 255;
    EXPECT_GT(opaque, 64 * 64 / 5);
    EXPECT_EQ(windowIcon.rgba[3], 0);
    EXPECT_EQ(windowIcon.rgba[(64 * 64 - 1) * 4 + 3], 0);
}

// The build's PNG reader must take icons saved by any tool: the same picture
// with dynamic Huffman compression gives the same RGBA as the embedded icon.
TEST(AssetCompilerFiles, CompressedPngReadsLikeTheEmbeddedIcon) {
    RgbaImage stored, compressed;
    std::string error;
    ASSERT_TRUE(readPng(ZOR_SOURCE_DIR "/assets/icon.png", stored, error)) << error;
    ASSERT_TRUE(readPng(ZOR_SOURCE_DIR "/tests/content/assets_good/icon_deflated.png", compressed, error)) << error;
    // The dimensions are asserted before the memcmp, whose length comes from the file just read; a
    // larger picture would make it read past the embedded icon.
    ASSERT_EQ(compressed.width, windowIcon.width);
    ASSERT_EQ(compressed.height, windowIcon.height);
    EXPECT_EQ(compressed.rgba, stored.rgba);
    EXPECT_EQ(std::memcmp(compressed.rgba.data(), windowIcon.rgba, compressed.rgba.size()), 0);
}

}  // namespace
