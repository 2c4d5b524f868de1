// Headless kept files: in memory (every run starts with none), or in a
// directory the harness names, as the Linux build keeps them.
#include <cstdio>
#include <cstring>

#include "platform/headless/headless.h"
#include "platform/file_io.h"
#include "platform/storage.h"

namespace {

// Two backings share one interface here: an empty directory string selects the memory slots, and
// any other sends the call through storagePlace to the whole-file helpers. The choice is made
// afresh on every read and write, so naming a directory leaves the memory slots as they were, and
// they come back into use once it is emptied.
constexpr int32_t MEMORY_FILE_CAPACITY = 4096;
constexpr int32_t PATH_CAPACITY = 4096;
const char* const FILE_NAMES[STORED_FILE_COUNT] = {"settings", "highscore"};

struct MemoryFile {
    bool present;
    int32_t length;
    uint8_t bytes[MEMORY_FILE_CAPACITY];
};

MemoryFile memoryFiles[STORED_FILE_COUNT];
char directory[PATH_CAPACITY];
// Shared by all storagePlace calls, so a returned path lasts only until the next one. The 16 spare
// bytes cover "/highscore" and its terminator, 11 bytes.
char place[PATH_CAPACITY + 16];

bool known(StoredFile file) { return file >= 0 && file < STORED_FILE_COUNT; }

}  // namespace

void headlessSetStorageDirectory(const char* path) {
    std::snprintf(directory, sizeof directory, "%s", path != nullptr ? path : "");
}

void headlessClearStorage() {
    for (MemoryFile& file : memoryFiles) file.present = false;
}

const char* storagePlace(StoredFile file) {
    if (!known(file) || directory[0] == '\0') return "";
    std::snprintf(place, sizeof place, "%s/%s", directory, FILE_NAMES[file]);
    return place;
}

int32_t storageRead(StoredFile file, uint8_t* bytes, int32_t capacity) {
    if (!known(file) || capacity < 0) return -1;
    if (directory[0] != '\0') return readSmallFile(storagePlace(file), bytes, capacity);
    const MemoryFile& kept = memoryFiles[file];
    if (!kept.present) return -1;
    int32_t n = kept.length < capacity ? kept.length : capacity;
    std::memcpy(bytes, kept.bytes, static_cast<size_t>(n));
    // With 10 bytes kept and a capacity of 4, 4 are copied and 5 is returned, telling the caller
    // it did not fit.
    return kept.length > capacity ? capacity + 1 : kept.length;
}

bool storageWrite(StoredFile file, const uint8_t* bytes, int32_t count) {
    if (!known(file) || count < 0) return false;
    if (directory[0] != '\0') return replaceFile(storagePlace(file), bytes, count);
    if (count > MEMORY_FILE_CAPACITY) return false;
    MemoryFile& kept = memoryFiles[file];
    std::memcpy(kept.bytes, bytes, static_cast<size_t>(count));
    kept.length = count;
    kept.present = true;
    return true;
}
