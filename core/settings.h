// The player's settings and the state of the player's own keys (pause,
// volume, a short notice in the status line), and the text form in which
// the settings and the high score are kept between runs.
#pragma once
#include <cstdint>

constexpr int32_t VOLUME_FULL = 8;  // master volume levels 0 .. 8; 8 leaves the mix untouched

struct Settings {
    int32_t volume;         // 0 .. VOLUME_FULL
    int32_t muted;          // 1: silent, volume kept for unmuting
    int32_t fullscreen;     // 1: the window fills the screen
    int32_t gentleFlashes;  // 1: the death and game-over fades stop short of white
};

constexpr Settings DEFAULT_SETTINGS = {VOLUME_FULL, 0, 0, 0};

extern Settings settings;
// True while single play is paused: no frames, no ticks.
extern bool gamePaused;

// What the status line shows for a moment after one of the player's keys.
enum PlayerNotice : int32_t {
    NOTICE_NONE = 0,
    NOTICE_VOLUME,    // the volume level, or that the sound is off
    NOTICE_NO_PAUSE,  // the pause key in network play
    NOTICE_FLASHES,   // the flash setting just chosen
};

extern PlayerNotice playerNotice;
extern uint32_t playerNoticeEnd;  // localTime when the notice goes

// The level the mixer's output is scaled by: 0 when muted.
int32_t outputVolume();

// The files: a first line naming the file and its version, then one
// "name value" line per field, value decimal. Both files are short.
constexpr int32_t STORED_TEXT_CAPACITY = 256;

enum StoredTextResult : int32_t {
    STORED_TEXT_OK = 0,
    STORED_TEXT_DAMAGED,  // wrong first line, a bad line, a value out of range
};

// Reads a settings file's bytes into *out, field by field over the defaults.
// Unknown names are passed over (a later version may add some); anything
// else out of shape leaves *out at the defaults and says so.
StoredTextResult parseSettings(const uint8_t* bytes, int32_t count, Settings* out);
// The file for s; its length (at most capacity).
int32_t formatSettings(const Settings& s, uint8_t* out, int32_t capacity);
StoredTextResult parseHighScore(const uint8_t* bytes, int32_t count, uint32_t* out);
int32_t formatHighScore(uint32_t score, uint8_t* out, int32_t capacity);
