// Kept files on Linux: the settings under $XDG_CONFIG_HOME (~/.config), the
// high score under $XDG_DATA_HOME (~/.local/share), each in a "zor" folder.
#include <cstdio>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/storage.h"

namespace {

constexpr int32_t PATH_CAPACITY = 4096;

char paths[STORED_FILE_COUNT][PATH_CAPACITY];

}  // namespace

// The base directory rules: the variable when it holds an absolute path,
// else the fallback under $HOME; "" when neither is there. Looked up at each
// use: the files are read once and written seldom.
const char* keptFilePath(int32_t file) {
    int32_t k = file == STORED_HIGH_SCORE ? 1 : 0;
    const char* variable = k == 1 ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME";
    const char* fallback = k == 1 ? ".local/share" : ".config";
    const char* name = k == 1 ? "highscore" : "settings";
    const char* base = std::getenv(variable);
    const char* home = std::getenv("HOME");
    int n = -1;
    if (base != nullptr && base[0] == '/') {
        n = std::snprintf(paths[k], PATH_CAPACITY, "%s/zor/%s", base, name);
    } else if (home != nullptr && home[0] == '/') {
        n = std::snprintf(paths[k], PATH_CAPACITY, "%s/%s/zor/%s", home, fallback, name);
    }
    if (n < 0 || n >= PATH_CAPACITY) paths[k][0] = '\0';
    return paths[k];
}
