// Parsing of the harness's scripted inputs: key scripts, counts and sizes from the command line.
#pragma once
#include <cstdint>

constexpr int32_t MAX_KEY_RANGES = 1024;
constexpr int32_t KEY_SCRIPT_KEY_COUNT = 41;  // A-Z, 0-9, SPACE, ESCAPE, F1-F3

// Keys held over frames first..last, or while tickCount is within first..last.
struct KeyRange {
    bool byTick;
    uint32_t first;
    uint32_t last;
    uint64_t keys;  // bit i: the key keyScriptCode(i)
};

struct KeyScript {
    KeyRange ranges[MAX_KEY_RANGES];
    int32_t count;
};

// "RANGE:KEYS[,RANGE:KEYS...]" with RANGE "F", "F-G", "@T" or "@T-U" and KEYS
// key names joined by '+'. False (script left empty) on any malformed part,
// a range that ends before it starts, or more than MAX_KEY_RANGES ranges.
bool parseKeyScript(const char* spec, KeyScript* script);
// The keys held in the given frame at the given tick count (bit i as above).
uint64_t keysHeldAt(const KeyScript& script, uint32_t frame, uint32_t tick);
// The key code (platform/keys.h) of key bit index, 0 <= index < KEY_SCRIPT_KEY_COUNT.
int32_t keyScriptCode(int32_t index);
// The whole text as a decimal number below 2^32.
bool parseCount(const char* text, uint32_t* value);
// "WxH" with both parts decimal.
bool parseSize(const char* text, uint32_t* width, uint32_t* height);
