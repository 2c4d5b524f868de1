// The text form of the kept settings and high score: what is written reads
// back, and a damaged file of any kind gives the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/settings.h"

namespace {

// Checks the stored text by writing values out and parsing them back, and by feeding the parsers
// damaged text. A parser has to report STORED_TEXT_DAMAGED and also fill its output, with the
// defaults for settings and zero for the score, so both are checked each time. Outputs are given
// other values before a damaged parse, to tell a written result from an untouched one.
StoredTextResult parseText(const std::string& text, Settings* out) {
    // The length is passed on its own, so a zero byte inside the text reaches the parser instead
    // of ending it.
    return parseSettings(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), out);
}

bool sameSettings(const Settings& a, const Settings& b) {
    return a.volume == b.volume && a.muted == b.muted && a.fullscreen == b.fullscreen &&
           a.gentleFlashes == b.gentleFlashes;
}

}  // namespace

TEST(StoredSettings, WrittenSettingsReadBack) {
    const Settings cases[] = {DEFAULT_SETTINGS, {0, 1, 1, 1}, {4, 0, 0, 1}, {VOLUME_FULL, 1, 1, 0}};
    for (const Settings& s : cases) {
        uint8_t bytes[STORED_TEXT_CAPACITY];
        int32_t n = formatSettings(s, bytes, STORED_TEXT_CAPACITY);
        // Stops the test on failure, since n is the length parsed next.
        ASSERT_GT(n, 0);
        Settings back = {};
        EXPECT_EQ(parseSettings(bytes, n, &back), STORED_TEXT_OK);
        EXPECT_TRUE(sameSettings(back, s)) << std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    }
}

TEST(StoredSettings, MissingFieldsKeepDefaultsAndUnknownOnesArePassedOver) {
    Settings s = {};
    // Lines ending in CR LF and an empty last line are accepted too.
    EXPECT_EQ(parseText("zor settings 1\r\nvolume 3\r\nsparkles 7\r\n\r\n", &s), STORED_TEXT_OK);
    EXPECT_TRUE(sameSettings(s, {3, 0, 0, 0}));
}

TEST(StoredSettings, DamagedFilesGiveTheDefaults) {
    // One bad line spoils the whole file, even after a good volume. 4294967300 is 2^32 + 4 and
    // would pass as 4 if it wrapped in 32 bits. The length 25 keeps the zero byte and the newline
    // after it, and the last case is longer than STORED_TEXT_CAPACITY.
    const std::string cases[] = {
        "",
        "\n",
        "zor settings 2\nvolume 4\n",
        "volume 4\n",
        "zor settings 1 \nvolume 4\n",
        "zor settings 1\nvolume 9\n",
        "zor settings 1\nvolume -1\n",
        "zor settings 1\nvolume\n",
        "zor settings 1\nvolume \n",
        "zor settings 1\n 4\n",
        "zor settings 1\nvolume 4x\n",
        "zor settings 1\nvolume 4294967300\n",
        "zor settings 1\nvolume 99999999999999999999999\n",
        "zor settings 1\nvolume 4\nvolume 5\n",
        "zor settings 1\nmuted 2\n",
        "zor settings 1\nfullscreen 1\ngentle-flashes 3\n",
        std::string("zor settings 1\nvolume 4\0\n", 25),
        "zor settings 1\nvolume 4\n\xff\xfe\n",
        "zor settings 1\n" + std::string(STORED_TEXT_CAPACITY, '\n'),
    };
    for (const std::string& text : cases) {
        Settings s = {1, 1, 1, 1};
        EXPECT_EQ(parseText(text, &s), STORED_TEXT_DAMAGED) << text;
        EXPECT_TRUE(sameSettings(s, DEFAULT_SETTINGS)) << text;
    }
    Settings s = {1, 1, 1, 1};
    // A null pointer is refused even with a length of 10.
    EXPECT_EQ(parseSettings(nullptr, 10, &s), STORED_TEXT_DAMAGED);
    EXPECT_TRUE(sameSettings(s, DEFAULT_SETTINGS));
}

TEST(StoredHighScore, WrittenScoresReadBackAndDamagedOnesGiveZero) {
    for (uint32_t score : {0u, 1u, 12345u, 4294967295u}) {
        uint8_t bytes[STORED_TEXT_CAPACITY];
        int32_t n = formatHighScore(score, bytes, STORED_TEXT_CAPACITY);
        uint32_t back = 7;
        EXPECT_EQ(parseHighScore(bytes, n, &back), STORED_TEXT_OK);
        EXPECT_EQ(back, score);
    }
    // 4294967296 is one more than a uint32_t holds and would wrap to 0, the same value a damaged
    // file gives, so only the returned result tells them apart.
    const std::string damaged[] = {"", "zor high score 1\nscore 4294967296\n", "zor high score 1\nscore 12a\n",
                                   "zor settings 1\nscore 5\n", "zor high score 1\nscore 5\nscore 6\n"};
    for (const std::string& text : damaged) {
        uint32_t back = 7;
        EXPECT_EQ(parseHighScore(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), &back),
                  STORED_TEXT_DAMAGED)
            << text;
        EXPECT_EQ(back, 0u) << text;
    }
}
