// The storage service over whole files: the part every file-based backend shares.
#include "platform/file_io.h"
#include "platform/storage.h"

// Range checks come first, then keptFilePath supplies the path. An empty path counts as no place
// to keep the file: reads give -1 and writes false. Otherwise readSmallFile and replaceFile do the
// work and their results pass through.
int32_t storageRead(StoredFile file, uint8_t* bytes, int32_t capacity) {
    if (file < 0 || file >= STORED_FILE_COUNT || capacity < 0) return -1;
    const char* path = keptFilePath(file);
    return path[0] != '\0' ? readSmallFile(path, bytes, capacity) : -1;
}

bool storageWrite(StoredFile file, const uint8_t* bytes, int32_t count) {
    if (file < 0 || file >= STORED_FILE_COUNT || count < 0) return false;
    const char* path = keptFilePath(file);
    return path[0] != '\0' && replaceFile(path, bytes, count);
}

const char* storagePlace(StoredFile file) {
    return file >= 0 && file < STORED_FILE_COUNT ? keptFilePath(file) : "";
}
