// Parsing of the harness's scripted inputs: key scripts, counts and sizes from the command line.
#include "shell/harness/script.h"

#include <cstring>

#include "platform/keys.h"

namespace {

struct KeyName {
    const char* name;
    int32_t code;
};

constexpr KeyName NAMED_KEYS[5] = {{"SPACE", KEY_CODE_SPACE},
                                   {"ESCAPE", KEY_CODE_ESCAPE},
                                   {"F1", KEY_CODE_F1},
                                   {"F2", KEY_CODE_F2},
                                   {"F3", KEY_CODE_F3}};

// Reads a decimal number below 2^32 at p; false when there is no digit or it is too large.
bool readNumber(const char*& p, uint32_t* value) {
    if (*p < '0' || *p > '9') return false;
    uint64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > 0xFFFFFFFFull) return false;
        p++;
    }
    *value = static_cast<uint32_t>(n);
    return true;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The bit index of the key named by the length characters at name, or -1.
int32_t keyIndex(const char* name, size_t length) {
    if (length == 1) {
        char c = upper(name[0]);
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= '0' && c <= '9') return 26 + (c - '0');
    }
    for (int32_t i = 0; i < 5; i++) {
        const char* candidate = NAMED_KEYS[i].name;
        if (std::strlen(candidate) != length) continue;
        size_t k = 0;
        while (k < length && upper(name[k]) == candidate[k]) k++;
        if (k == length) return 36 + i;
    }
    return -1;
}

bool parseRange(const char*& p, KeyRange* range) {
    range->byTick = *p == '@';
    if (range->byTick) p++;
    if (!readNumber(p, &range->first)) return false;
    range->last = range->first;
    if (*p == '-') {
        p++;
        if (!readNumber(p, &range->last) || range->last < range->first) return false;
    }
    if (*p != ':') return false;
    p++;
    range->keys = 0;
    for (;;) {
        size_t length = std::strcspn(p, "+,");
        int32_t index = keyIndex(p, length);
        if (index < 0) return false;
        range->keys |= 1ull << index;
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
        if (script->count == MAX_KEY_RANGES || !parseRange(p, &range)) {
            script->count = 0;
            return false;
        }
        script->ranges[script->count++] = range;
        if (*p == '\0') return true;
        p++;  // the ',' before the next range
    }
}

uint64_t keysHeldAt(const KeyScript& script, uint32_t frame, uint32_t tick) {
    uint64_t held = 0;
    for (int32_t i = 0; i < script.count; i++) {
        const KeyRange& range = script.ranges[i];
        uint32_t at = range.byTick ? tick : frame;
        if (at >= range.first && at <= range.last) held |= range.keys;
    }
    return held;
}

int32_t keyScriptCode(int32_t index) {
    if (index < 26) return 'A' + index;
    if (index < 36) return '0' + (index - 26);
    return NAMED_KEYS[index - 36].code;
}

bool parseCount(const char* text, uint32_t* value) {
    const char* p = text;
    return readNumber(p, value) && *p == '\0';
}

bool parseSize(const char* text, uint32_t* width, uint32_t* height) {
    const char* p = text;
    if (!readNumber(p, width) || (*p != 'x' && *p != 'X')) return false;
    p++;
    return readNumber(p, height) && *p == '\0';
}
