// Kept files on disk: replaced atomically (a crash between writing and
// renaming leaves the old file), read defensively (huge files, pipes and
// folders in a file's place come back as such, without waiting).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless/headless.h"
#include "platform/storage.h"

namespace {

class StoredFiles : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char name[] = "/tmp/zor-storage-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        headlessSetStorageDirectory((dir + "/nested/zor").c_str());
    }
    void TearDown() override {
        headlessSetStorageDirectory("");
        std::system(("rm -rf " + dir).c_str());
    }

    std::string path(const char* name) const { return dir + "/nested/zor/" + name; }

    static void plant(const std::string& at, const std::string& bytes) {
        FILE* f = std::fopen(at.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    static bool write(StoredFile file, const std::string& text) {
        return storageWrite(file, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    }

    static std::string read(StoredFile file, int32_t capacity = 256) {
        uint8_t bytes[256];
        int32_t n = storageRead(file, bytes, capacity);
        if (n < 0) return "<none>";
        if (n > capacity) return "<too long>";
        return std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    }
};

}  // namespace

TEST_F(StoredFiles, FoldersAreMadeAndEachFileKeepsItsOwnBytes) {
    EXPECT_EQ(read(STORED_SETTINGS), "<none>");
    ASSERT_TRUE(write(STORED_SETTINGS, "zor settings 1\nvolume 4\n"));
    ASSERT_TRUE(write(STORED_HIGH_SCORE, "zor high score 1\nscore 9\n"));
    EXPECT_EQ(read(STORED_SETTINGS), "zor settings 1\nvolume 4\n");
    EXPECT_EQ(read(STORED_HIGH_SCORE), "zor high score 1\nscore 9\n");
    EXPECT_EQ(std::string(storagePlace(STORED_SETTINGS)), path("settings"));
}

// What a crash after writing the new file and before renaming it leaves
// behind: the old file whole, and a partial new one beside it.
TEST_F(StoredFiles, ACrashBeforeTheRenameLeavesTheOldFile) {
    ASSERT_TRUE(write(STORED_SETTINGS, "zor settings 1\nvolume 4\n"));
    plant(path("settings.new"), "zor settings 1\nvol");
    EXPECT_EQ(read(STORED_SETTINGS), "zor settings 1\nvolume 4\n");
    ASSERT_TRUE(write(STORED_SETTINGS, "zor settings 1\nvolume 2\n"));
    EXPECT_EQ(read(STORED_SETTINGS), "zor settings 1\nvolume 2\n");
    EXPECT_NE(access(path("settings.new").c_str(), F_OK), 0) << "the partial file is left over";
}

TEST_F(StoredFiles, AFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(write(STORED_HIGH_SCORE, "zor high score 1\nscore 9\n"));
    // A folder where the new file would go: the write cannot happen.
    ASSERT_EQ(mkdir(path("highscore.new").c_str(), 0700), 0);
    EXPECT_FALSE(write(STORED_HIGH_SCORE, "zor high score 1\nscore 10\n"));
    EXPECT_EQ(read(STORED_HIGH_SCORE), "zor high score 1\nscore 9\n");
}

TEST_F(StoredFiles, HugeFilesAndThingsThatAreNoFilesAreReportedAsSuch) {
    ASSERT_TRUE(write(STORED_SETTINGS, std::string(100000, 'x')));
    EXPECT_EQ(read(STORED_SETTINGS), "<too long>");
    EXPECT_EQ(read(STORED_SETTINGS, 0), "<too long>");
    ASSERT_TRUE(write(STORED_SETTINGS, ""));
    EXPECT_EQ(read(STORED_SETTINGS), "");
    // A pipe nobody writes to must not hold up the start.
    ASSERT_EQ(unlink(path("settings").c_str()), 0);
    ASSERT_EQ(mkfifo(path("settings").c_str(), 0600), 0);
    EXPECT_EQ(read(STORED_SETTINGS), "<none>");
    ASSERT_EQ(unlink(path("settings").c_str()), 0);
    ASSERT_EQ(mkdir(path("settings").c_str(), 0700), 0);
    EXPECT_EQ(read(STORED_SETTINGS), "<none>");
    ASSERT_EQ(symlink("/dev/zero", path("highscore").c_str()), 0);
    EXPECT_EQ(read(STORED_HIGH_SCORE), "<none>");
}
