// Kept files on Windows: both in %APPDATA%\ZOR.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/storage.h"

namespace {

constexpr int32_t PATH_CAPACITY = MAX_PATH * 4;

char paths[STORED_FILE_COUNT][PATH_CAPACITY];

}  // namespace

// "" when %APPDATA% is not set to a full path.
const char* keptFilePath(int32_t file) {
    int32_t k = file == STORED_HIGH_SCORE ? 1 : 0;
    const char* base = std::getenv("APPDATA");
    int n = -1;
    if (base != nullptr && base[0] != '\0' && base[1] == ':')
        n = std::snprintf(paths[k], PATH_CAPACITY, "%s\\ZOR\\%s", base, k == 1 ? "highscore.txt" : "settings.txt");
    if (n < 0 || n >= PATH_CAPACITY) paths[k][0] = '\0';
    return paths[k];
}
