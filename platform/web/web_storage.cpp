// Web kept files: the page's localStorage, one entry per file.
#include "platform/storage.h"
#include "platform/web/web.h"

// A file number out of range or a negative capacity gives -1, the same answer as for a missing
// file.
int32_t storageRead(StoredFile file, uint8_t* bytes, int32_t capacity) {
    if (file < 0 || file >= STORED_FILE_COUNT || capacity < 0) return -1;
    return zorWebStorageRead(file, bytes, capacity);
}

// A count of 0 passes the check and is handed on to the page.
bool storageWrite(StoredFile file, const uint8_t* bytes, int32_t count) {
    if (file < 0 || file >= STORED_FILE_COUNT || count < 0) return false;
    return zorWebStorageWrite(file, bytes, count) != 0;
}

// Any value but STORED_HIGH_SCORE gets the settings text.
const char* storagePlace(StoredFile file) {
    return file == STORED_HIGH_SCORE ? "localStorage zor.highscore" : "localStorage zor.settings";
}
