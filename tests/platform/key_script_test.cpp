// Parsing of the harness's key scripts and option values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/keys.h"
#include "shell/harness/script.h"

namespace {

// Checks the parsers behind the harness options: key scripts, plain counts and sizes. A parsed
// script is asked which keys are held at a given frame and tick, and answers with a 64-bit mask in
// which a key's bit is its index in the script's key table. The helper here builds the expected
// masks by searching that table for a key code, so the tests do not depend on the table's order.
uint64_t bitOf(int32_t code) {
    for (int32_t i = 0; i < KEY_SCRIPT_KEY_COUNT; i++)
        if (keyScriptCode(i) == code) return 1ull << i;
    // A code the table lacks gives no bit, so an expectation built from it would ask for no key.
    return 0;
}

TEST(KeyScript, heldKeysByFrameAndTick) {
    KeyScript script;
    // Ranges count frames, or ticks after an @, and include both ends; a single number lasts one
    // frame. At frame 20 and tick 64 both the second and third ranges apply, giving O, P and
    // space. Key names may be in lower case.
    ASSERT_TRUE(parseKeyScript("0:ESCAPE,10-20:O+P,@64-128:SPACE,5:f1+F3+0+9", &script));
    struct Case {
        uint32_t frame, tick;
        uint64_t held;
    };
    const Case cases[] = {
        {0, 0, bitOf(KEY_CODE_ESCAPE)},
        {1, 0, 0},
        {5, 0, bitOf(KEY_CODE_F1) | bitOf(KEY_CODE_F3) | bitOf('0') | bitOf('9')},
        {10, 0, bitOf('O') | bitOf('P')},
        {20, 63, bitOf('O') | bitOf('P')},
        {20, 64, bitOf('O') | bitOf('P') | bitOf(KEY_CODE_SPACE)},
        {21, 128, bitOf(KEY_CODE_SPACE)},
        {21, 129, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(keysHeldAt(script, c.frame, c.tick), c.held) << c.frame << "/" << c.tick;
}

TEST(KeyScript, everyKeyHasItsCode) {
    for (int32_t i = 0; i < KEY_SCRIPT_KEY_COUNT; i++) {
        int32_t code = keyScriptCode(i);
        const int32_t named[] = {KEY_CODE_SPACE, KEY_CODE_ESCAPE, KEY_CODE_F1, KEY_CODE_F2, KEY_CODE_F3,
                                 KEY_CODE_F8, KEY_CODE_ENTER, KEY_CODE_PAUSE, KEY_CODE_ALT, KEY_CODE_LEFT,
                                 KEY_CODE_UP, KEY_CODE_RIGHT, KEY_CODE_DOWN, KEY_CODE_RIGHT_CONTROL,
                                 KEY_CODE_MINUS, KEY_CODE_EQUALS, KEY_CODE_KEYPAD_MINUS, KEY_CODE_KEYPAD_PLUS,
                                 KEY_CODE_F11};
        bool known = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
        for (int32_t n : named) known = known || code == n;
        EXPECT_TRUE(known) << code;
        // Codes must differ, because a search by code stops at the first match and would never
        // reach a second key with the same code.
        for (int32_t k = 0; k < i; k++) EXPECT_NE(keyScriptCode(k), code);
    }
}

TEST(KeyScript, malformedScriptsAreRefused) {
    // Among these are a range running backwards, a number one past 32 bits, a key the table lacks
    // (F4) and a space used as separator.
    const char* const bad[] = {"", "5", ":A", "5:", "5:AA", "5-3:A", "@:A", "5:A+", "5:A,", "5:A,,6:B",
                               "4294967296:A", "5-:A", "x:A", "5:F4", "-1:A", "5:A 6:B"};
    for (const char* spec : bad) {
        KeyScript script;
        // A count left over from before must be cleared on refusal, so that no caller plays stale
        // ranges.
        script.count = 7;
        EXPECT_FALSE(parseKeyScript(spec, &script)) << spec;
        EXPECT_EQ(script.count, 0) << spec;
    }
}

TEST(KeyScript, tooManyRangesAreRefused) {
    char spec[MAX_KEY_RANGES * 8 + 16] = {};
    int32_t used = 0;
    // The <= writes one range more than allowed. Eight characters per range cover the comma, the
    // colon, the key and a number of up to five digits.
    for (int32_t i = 0; i <= MAX_KEY_RANGES; i++) used += snprintf(spec + used, sizeof spec - used, "%s%d:A", i ? "," : "", i);
    KeyScript script;
    EXPECT_FALSE(parseKeyScript(spec, &script));
    // Cutting at the last comma removes exactly one range, which leaves the largest script that is
    // accepted.
    spec[std::strrchr(spec, ',') - spec] = '\0';
    EXPECT_TRUE(parseKeyScript(spec, &script));
    EXPECT_EQ(script.count, MAX_KEY_RANGES);
}

TEST(KeyScript, countsAndSizes) {
    uint32_t n = 0, w = 0, h = 0;
    EXPECT_TRUE(parseCount("4294967295", &n));
    EXPECT_EQ(n, 4294967295u);
    // One past the largest 32-bit value must be refused, not wrapped to 0.
    EXPECT_FALSE(parseCount("4294967296", &n));
    EXPECT_FALSE(parseCount("12a", &n));
    EXPECT_FALSE(parseCount("", &n));
    EXPECT_TRUE(parseSize("640x480", &w, &h));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    EXPECT_FALSE(parseSize("640x", &w, &h));
    EXPECT_FALSE(parseSize("640", &w, &h));
    EXPECT_FALSE(parseSize("x480", &w, &h));
}

}  // namespace
