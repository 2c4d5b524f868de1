// Small whole files on Windows: read defensively, replaced atomically.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

namespace {

constexpr size_t PATH_CAPACITY = MAX_PATH * 4;

// Makes the folders on the way to path, as needed.
void makeParents(const char* path) {
    char dir[PATH_CAPACITY];
    size_t n = std::strlen(path);
    if (n >= PATH_CAPACITY) return;
    std::memcpy(dir, path, n + 1);
    // Starts past a drive root such as "C:\". For "C:\a\b.txt" the cut at index 4 makes "C:\a";
    // the last part has no separator after it, so it is never made a folder.
    for (size_t k = 3; k < n; k++) {
        if (dir[k] != '\\' && dir[k] != '/') continue;
        char kept = dir[k];
        dir[k] = '\0';
        CreateDirectoryA(dir, nullptr);  // an existing one is fine
        dir[k] = kept;
    }
}

}  // namespace

int32_t readSmallFile(const char* path, uint8_t* bytes, int32_t capacity) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size;
    // Pipes and devices also open by name but are refused here, before their size is asked for.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return -1;
    }
    // Too long is told from the size alone, with bytes left untouched: at capacity 100, a 101-byte
    // file returns 101.
    if (size.QuadPart > capacity) {
        CloseHandle(file);
        return capacity + 1;
    }
    DWORD got = 0;
    BOOL read = ReadFile(file, bytes, static_cast<DWORD>(size.QuadPart), &got, nullptr);
    CloseHandle(file);
    return read ? static_cast<int32_t>(got) : -1;
}

// Writes the whole content to path.new beside the target, then renames it over path, so a failed
// write leaves the old file as it was.
bool replaceFile(const char* path, const uint8_t* bytes, int32_t count) {
    char temporary[PATH_CAPACITY];
    if (std::snprintf(temporary, sizeof temporary, "%s.new", path) >= static_cast<int>(sizeof temporary)) return false;
    makeParents(path);
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure, and the flush comes before the rename so that path never
    // names data still unwritten.
    bool ok = WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) && written == static_cast<DWORD>(count) &&
              FlushFileBuffers(file);
    // Opened without sharing, so the handle must be closed before the move or delete below.
    CloseHandle(file);
    if (!ok || !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary);
        return false;
    }
    return true;
}
