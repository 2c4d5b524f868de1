// The simulation end to end in the headless game: a start key begins a game,
// and two runs of the attract world print the same statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Runs the headless game with the given options and returns its stats output.
std::string runHeadless(const std::string& options) {
    std::string command = std::string(ZOR_HEADLESS) + " --no-audio --stats " + options;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The stats line of the given frame.
std::string frameLine(const std::string& out, int frame) {
    std::string key = "frame=" + std::to_string(frame) + " ";
    size_t at = out.find(key);
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}
}  // namespace

TEST(SimHeadless, StartKeyBeginsAGameOnItsRelease) {
    std::string out = runHeadless("--frames 40 --keys 10-12:P");
    EXPECT_NE(frameLine(out, 9).find(" mode=30 "), std::string::npos) << frameLine(out, 9);
    EXPECT_NE(frameLine(out, 12).find(" mode=40 "), std::string::npos) << frameLine(out, 12);
    std::string started = frameLine(out, 13);
    EXPECT_NE(started.find(" mode=0 "), std::string::npos) << started;
    EXPECT_NE(started.find(" score=0 lives=3 "), std::string::npos) << started;
    EXPECT_NE(started.find(" groups=4 rocks=4 "), std::string::npos) << started;
}

TEST(SimHeadless, AttractWorldRunsTheSameTwice) {
    std::string first = runHeadless("--frames 2500");
    std::string second = runHeadless("--frames 2500");
    ASSERT_FALSE(frameLine(first, 2499).empty());
    EXPECT_TRUE(first == second) << frameLine(first, 2499) << "\n" << frameLine(second, 2499);
}
