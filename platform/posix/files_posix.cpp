// Small whole files on POSIX systems: read defensively, replaced atomically.
#include "platform/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a regular file into the caller's buffer, and replaces one by filling a sibling named with
// ".new" and renaming it over the old. The order write, sync, close, rename matters: a reader
// finds either the old contents or the new, not a half-written mix.
constexpr size_t PATH_CAPACITY = 4096;

// Makes the directory of path and its parent, as needed.
void makeParents(const char* path) {
    char dir[PATH_CAPACITY];
    size_t n = std::strlen(path);
    if (n >= PATH_CAPACITY) return;
    std::memcpy(dir, path, n + 1);
    // Starts at 1 so that a leading slash is not cut to an empty path. "/a/b/f" makes "/a", then
    // "/a/b", and leaves "f" alone.
    for (size_t k = 1; k < n; k++) {
        if (dir[k] != '/') continue;
        dir[k] = '\0';
        mkdir(dir, 0700);  // an existing one is fine
        dir[k] = '/';
    }
}

bool writeAll(int fd, const uint8_t* bytes, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        ssize_t n = write(fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<int32_t>(n);
    }
    return true;
}

}  // namespace

int32_t readSmallFile(const char* path, uint8_t* bytes, int32_t capacity) {
    // Non-blocking, so that a pipe planted in the file's place cannot hold up the start.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    // Checks the opened descriptor, not the path, so the answer is about the very file being read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    int32_t got = 0;
    uint8_t extra;
    for (;;) {
        // Once the buffer is full, one more byte is tried to tell an exact fit from a longer file.
        // With capacity 4, a 4-byte file returns 4 and a 10-byte file returns 5.
        uint8_t* into = got < capacity ? bytes + got : &extra;
        size_t want = got < capacity ? static_cast<size_t>(capacity - got) : 1;
        ssize_t n = read(fd, into, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return -1;
        }
        if (n == 0) break;
        got += static_cast<int32_t>(n);
        if (got > capacity) break;
    }
    close(fd);
    return got > capacity ? capacity + 1 : got;
}

bool replaceFile(const char* path, const uint8_t* bytes, int32_t count) {
    char temporary[PATH_CAPACITY];
    if (std::snprintf(temporary, sizeof temporary, "%s.new", path) >= static_cast<int>(sizeof temporary)) return false;
    makeParents(path);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = writeAll(fd, bytes, count) && fsync(fd) == 0;
    if (close(fd) != 0) written = false;
    if (!written || rename(temporary, path) != 0) {
        unlink(temporary);
        return false;
    }
    // The rename itself reaches the disk with the directory.
    char dir[PATH_CAPACITY];
    std::snprintf(dir, sizeof dir, "%s", path);
    char* slash = std::strrchr(dir, '/');
    if (slash != nullptr) {
        // For a file directly under the root, the slash itself is kept so that "/" is opened.
        slash[slash == dir ? 1 : 0] = '\0';
        int dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);
            close(dirFd);
        }
    }
    return true;
}
