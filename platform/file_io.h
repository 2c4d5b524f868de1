// Small whole files, read defensively and replaced atomically: a helper of
// the backends' storage services (one implementation per system: posix/,
// win32/), not for the game.
#pragma once
#include <cstdint>

// Reads the regular file at path into bytes: its length, -1 when it is
// missing or not a regular file, capacity + 1 when it is longer.
int32_t readSmallFile(const char* path, uint8_t* bytes, int32_t capacity);
// Writes path + ".new", flushes it to the disk and renames it over path, so
// a crash leaves the old file or the new one. Makes path's directory (and
// the one above it) when missing. False on any failure; the old file stays.
bool replaceFile(const char* path, const uint8_t* bytes, int32_t count);

// The full path of a kept file on this system, "" when it has none (its
// base folder is not set). Defined once per system beside the functions
// above; platform/kept_files.cpp builds the storage service on it.
const char* keptFilePath(int32_t file);
