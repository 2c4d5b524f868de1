// Platform service: the few small files the game keeps between runs (the
// settings and the high score), each in the place the platform keeps such
// things.
#pragma once
#include <cstdint>

enum StoredFile : int32_t {
    STORED_SETTINGS = 0,    // the player's settings (a configuration file)
    STORED_HIGH_SCORE = 1,  // the best score so far (game data)
};

constexpr int32_t STORED_FILE_COUNT = 2;

// Start-up: reads the whole file into bytes. Returns its length, -1 when
// there is no such file (or it cannot be read), or capacity + 1 when it is
// longer than capacity (then bytes holds its first capacity bytes).
int32_t storageRead(StoredFile file, uint8_t* bytes, int32_t capacity);

// The main loop, outside the simulation's ticks, when a setting or the high
// score changed: replaces the file with count bytes at once. A crash or a
// full disk leaves either the old file or the new one, never a mixture.
// False when it could not be written.
bool storageWrite(StoredFile file, const uint8_t* bytes, int32_t count);

// The start-up's messages: where the file lives, for the player ("" when the
// platform has no path for it).
const char* storagePlace(StoredFile file);
