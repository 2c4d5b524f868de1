// Parsing of the harness's scripted inputs: key scripts, counts and sizes from the command line.
#pragma once
#include <cstdint>

#include "platform/pad.h"

constexpr int32_t MAX_KEY_RANGES = 1024;
// A-Z, 0-9, SPACE, ESCAPE, F1-F3, and the named keys of script.cpp
constexpr int32_t KEY_SCRIPT_KEY_COUNT = 55;
// Pad inputs: the twelve buttons and full leans of the stick and trigger.
constexpr int32_t PAD_SCRIPT_INPUT_COUNT = 16;

// Keys held over frames first..last, or while tickCount is within first..last.
struct KeyRange {
    bool byTick;
    uint32_t first;
    uint32_t last;
    uint64_t keys;  // bit i: the key keyScriptCode(i)
    uint32_t pad;   // bit j: pad input j (see padScriptState)
};

struct KeyScript {
    KeyRange ranges[MAX_KEY_RANGES];
    int32_t count;
};

// "RANGE:KEYS[,RANGE:KEYS...]" with RANGE "F", "F-G", "@T" or "@T-U" and KEYS
// key names joined by '+' (a letter, a digit, a named key, or a pad input:
// PAD_A, PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_START, PAD_LB, PAD_RB, PAD_UP,
// PAD_DOWN, PAD_LEFT, PAD_RIGHT, STICK_LEFT, STICK_RIGHT, STICK_UP, PAD_RT). False (script left empty) on any malformed part,
// a range that ends before it starts, or more than MAX_KEY_RANGES ranges.
bool parseKeyScript(const char* spec, KeyScript* script);
// The keys held in the given frame at the given tick count (bit i as above).
uint64_t keysHeldAt(const KeyScript& script, uint32_t frame, uint32_t tick);
// The pad inputs held in the given frame at the given tick count.
uint32_t padHeldAt(const KeyScript& script, uint32_t frame, uint32_t tick);
// The pad state of the pad inputs in bits.
PadState padScriptState(uint32_t bits);
// The key code (platform/keys.h) of key bit index, 0 <= index < KEY_SCRIPT_KEY_COUNT.
int32_t keyScriptCode(int32_t index);
// The whole text as a decimal number below 2^32.
bool parseCount(const char* text, uint32_t* value);
// "WxH" with both parts decimal.
bool parseSize(const char* text, uint32_t* width, uint32_t* height);
