// Parsing of the harness's scripted inputs: key scripts, counts and sizes from the command line.
#include "shell/harness/script.h"

#include <cstring>

#include "platform/keys.h"

namespace {

struct KeyName {
    const char* name;
    // Pad names carry 0 here: keyScriptCode stays within the key entries for any valid index, so
    // their code is not read.
    int32_t code;
};

// Position decides the bit: entry i among the keys becomes bit 36 + i, after 26 letters and 10
// digits, so F11 at position 18 is bit 54. Keys must stay ahead of the pad names, and names must
// be upper case because keyIndex folds only the script's text.
constexpr KeyName NAMED_KEYS[] = {
    {"SPACE", KEY_CODE_SPACE}, {"ESCAPE", KEY_CODE_ESCAPE}, {"F1", KEY_CODE_F1},
    {"F2", KEY_CODE_F2},       {"F3", KEY_CODE_F3},         {"F8", KEY_CODE_F8},
    {"ENTER", KEY_CODE_ENTER}, {"PAUSE", KEY_CODE_PAUSE},   {"ALT", KEY_CODE_ALT},
    {"LEFT", KEY_CODE_LEFT},   {"UP", KEY_CODE_UP},         {"RIGHT", KEY_CODE_RIGHT},
    {"DOWN", KEY_CODE_DOWN},   {"RCTRL", KEY_CODE_RIGHT_CONTROL}, {"MINUS", KEY_CODE_MINUS},
    {"EQUALS", KEY_CODE_EQUALS}, {"KP_MINUS", KEY_CODE_KEYPAD_MINUS}, {"KP_PLUS", KEY_CODE_KEYPAD_PLUS},
    {"F11", KEY_CODE_F11},
    {"PAD_A", 0}, {"PAD_B", 0}, {"PAD_X", 0}, {"PAD_Y", 0}, {"PAD_BACK", 0}, {"PAD_START", 0},
    {"PAD_LB", 0}, {"PAD_RB", 0}, {"PAD_UP", 0}, {"PAD_DOWN", 0}, {"PAD_LEFT", 0}, {"PAD_RIGHT", 0},
    {"STICK_LEFT", 0}, {"STICK_RIGHT", 0}, {"STICK_UP", 0}, {"PAD_RT", 0}};
constexpr int32_t NAMED_KEY_COUNT = static_cast<int32_t>(sizeof NAMED_KEYS / sizeof NAMED_KEYS[0]);
// Names from this one on are pad inputs, numbered from 0.
constexpr int32_t FIRST_PAD_NAME = KEY_SCRIPT_KEY_COUNT - 36;
// Catches a name added or removed without its count being changed; it cannot catch a wrong order.
static_assert(NAMED_KEY_COUNT == FIRST_PAD_NAME + PAD_SCRIPT_INPUT_COUNT);
// The pad's buttons in the order of the names above.
constexpr uint32_t PAD_SCRIPT_BUTTONS[12] = {PAD_A,    PAD_B,    PAD_X,      PAD_Y,      PAD_BACK,  PAD_START,
                                             PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER, PAD_UP, PAD_DOWN, PAD_LEFT,
                                             PAD_RIGHT};

// Reads a decimal number below 2^32 at p; false when there is no digit or it is too large.
bool readNumber(const char*& p, uint32_t* value) {
    if (*p < '0' || *p > '9') return false;
    uint64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        // Checked after each digit, so n stays far below the 64-bit limit however long the text.
        // On failure *value is left untouched.
        if (n > 0xFFFFFFFFull) return false;
        p++;
    }
    *value = static_cast<uint32_t>(n);
    return true;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The bit index of the key named by the length characters at name, or -1;
// pad inputs as 64 + their number.
int32_t keyIndex(const char* name, size_t length) {
    if (length == 1) {
        char c = upper(name[0]);
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= '0' && c <= '9') return 26 + (c - '0');
    }
    for (int32_t i = 0; i < NAMED_KEY_COUNT; i++) {
        const char* candidate = NAMED_KEYS[i].name;
        // Equal lengths are required, so a prefix such as "F" does not match "F1", and an empty
        // name matches nothing.
        if (std::strlen(candidate) != length) continue;
        size_t k = 0;
        while (k < length && upper(name[k]) == candidate[k]) k++;
        if (k == length) return i < FIRST_PAD_NAME ? 36 + i : 64 + (i - FIRST_PAD_NAME);
    }
    return -1;
}

// Reads one range and leaves p on the ',' or the terminating zero after it. "@10-20:W+PAD_A" gives
// byTick true, first 10, last 20, keys with bit 22 and pad with bit 0.
bool parseRange(const char*& p, KeyRange* range) {
    range->byTick = *p == '@';
    if (range->byTick) p++;
    if (!readNumber(p, &range->first)) return false;
    // A single number is a range of one, both ends being inclusive.
    range->last = range->first;
    if (*p == '-') {
        p++;
        if (!readNumber(p, &range->last) || range->last < range->first) return false;
    }
    if (*p != ':') return false;
    p++;
    range->keys = 0;
    range->pad = 0;
    for (;;) {
        size_t length = std::strcspn(p, "+,");
        int32_t index = keyIndex(p, length);
        if (index < 0) return false;
        if (index >= 64) {
            range->pad |= 1u << (index - 64);
        } else {
            // The 64-bit one is needed because key bits run up to 54.
            range->keys |= 1ull << index;
        }
        p += length;
        if (*p != '+') return true;
        p++;
    }
}

}  // namespace

bool parseKeyScript(const char* spec, KeyScript* script) {
    script->count = 0;
    const char* p = spec;
    for (;;) {
        KeyRange range;
        // The count is tested before parsing, so a full array is never written past. A trailing
        // ',' fails too, as parseRange then finds no digit.
        if (script->count == MAX_KEY_RANGES || !parseRange(p, &range)) {
            script->count = 0;
            return false;
        }
        script->ranges[script->count++] = range;
        if (*p == '\0') return true;
        p++;  // the ',' before the next range
    }
}

namespace {
bool covers(const KeyRange& range, uint32_t frame, uint32_t tick) {
    uint32_t at = range.byTick ? tick : frame;
    return at >= range.first && at <= range.last;
}
}  // namespace

uint64_t keysHeldAt(const KeyScript& script, uint32_t frame, uint32_t tick) {
    uint64_t held = 0;
    // Overlapping ranges add up: a key is held if at least one covering range names it.
    for (int32_t i = 0; i < script.count; i++)
        if (covers(script.ranges[i], frame, tick)) held |= script.ranges[i].keys;
    return held;
}

uint32_t padHeldAt(const KeyScript& script, uint32_t frame, uint32_t tick) {
    uint32_t held = 0;
    for (int32_t i = 0; i < script.count; i++)
        if (covers(script.ranges[i], frame, tick)) held |= script.ranges[i].pad;
    return held;
}

// Bits 0 to 11 are buttons; 12 to 15 follow the last four pad names.
PadState padScriptState(uint32_t bits) {
    PadState pad = {};
    for (int32_t j = 0; j < 12; j++)
        if ((bits >> j & 1u) != 0) pad.buttons |= PAD_SCRIPT_BUTTONS[j];
    if ((bits >> 12 & 1u) != 0) pad.stickX = -PAD_AXIS_MAX;
    // Tested after the left lean, so right wins when both are held.
    if ((bits >> 13 & 1u) != 0) pad.stickX = PAD_AXIS_MAX;
    if ((bits >> 14 & 1u) != 0) pad.stickY = -PAD_AXIS_MAX;
    if ((bits >> 15 & 1u) != 0) pad.rightTrigger = PAD_TRIGGER_MAX;
    return pad;
}

int32_t keyScriptCode(int32_t index) {
    if (index < 26) return 'A' + index;
    if (index < 36) return '0' + (index - 26);
    // Index 40, for example, is entry 4, F3.
    return NAMED_KEYS[index - 36].code;
}

// Trailing characters make it false, though *value has been set by then: "12x" stores 12.
bool parseCount(const char* text, uint32_t* value) {
    const char* p = text;
    return readNumber(p, value) && *p == '\0';
}

// *width may likewise be written before the height fails, so use neither on false.
bool parseSize(const char* text, uint32_t* width, uint32_t* height) {
    const char* p = text;
    if (!readNumber(p, width) || (*p != 'x' && *p != 'X')) return false;
    p++;
    return readNumber(p, height) && *p == '\0';
}
