// The ground and rock art seen in flight: the far field (the 50 rows below
// the horizon) stays calm instead of turning into crawling pixel noise, while
// the near field (rows 320 to 370) keeps its detail. The figure is the mean
// absolute difference of horizontally neighbouring grey values (0..255) in
// those rows, on frames of a straight flight at 512 x 384 taken by the
// headless harness. Each frame's limits come from the figures of the earlier,
// noisy art: at most half its far figure, at least 70 % of its near figure.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 512, HEIGHT = 384;
constexpr int HORIZON_ROW = HEIGHT / 2;
constexpr int FAR_FIRST = HORIZON_ROW + 1, FAR_END = HORIZON_ROW + 51;
constexpr int NEAR_FIRST = 320, NEAR_END = 371;

// P starts a game in layout 0, a short thrust (O) sets the ship moving, and
// it coasts straight ahead from then on.
constexpr const char* FLIGHT_KEYS = "300-310:P,330-370:O";

struct FlightFrame {
    int frame;
    double farBefore;  // figures of the earlier art on this frame
    double nearBefore;
};

// From the end of the game's fade-in on.
constexpr int FIRST_MEASURED_FRAME = 440;
const FlightFrame FLIGHT_FRAMES[] = {
    {450, 38.8, 10.3}, {500, 38.7, 8.9}, {550, 38.6, 9.7}, {600, 38.5, 10.5}, {650, 38.5, 10.4},
};

// Grey values (the red channel) of a 512 x 384 RGB shot; empty if unreadable.
std::vector<uint8_t> readGrey(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (image.width != WIDTH || image.height != HEIGHT ||
        png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> grey(static_cast<size_t>(WIDTH) * HEIGHT);
    for (size_t i = 0; i < grey.size(); i++) grey[i] = rgb[i * 3];
    return grey;
}

double neighbourDifference(const std::vector<uint8_t>& grey, int firstRow, int endRow) {
    double sum = 0;
    long count = 0;
    for (int y = firstRow; y < endRow; y++)
        for (int x = 0; x + 1 < WIDTH; x++) {
            sum += std::abs(grey[y * WIDTH + x + 1] - grey[y * WIDTH + x]);
            count++;
        }
    return sum / count;
}

// The frames are only comparable while the flight is what it claims to be:
// the game running, no life lost (a death flashes the screen white), the
// heading unchanged.
void expectStraightFlight(FILE* stats) {
    char line[512];
    long heading = -1;
    while (std::fgets(line, sizeof line, stats) != nullptr) {
        int frame = 0, mode = 0, lives = 0;
        long lineHeading = 0;
        const char* at = std::strstr(line, "heading=");
        if (std::sscanf(line, "frame=%d", &frame) != 1 || at == nullptr) continue;
        if (frame < FIRST_MEASURED_FRAME) continue;
        const char* modeAt = std::strstr(line, "mode=");
        const char* livesAt = std::strstr(line, "lives=");
        ASSERT_TRUE(modeAt != nullptr && livesAt != nullptr) << line;
        std::sscanf(modeAt, "mode=%d", &mode);
        std::sscanf(livesAt, "lives=%d", &lives);
        std::sscanf(at, "heading=%ld", &lineHeading);
        if (heading < 0) heading = lineHeading;
        ASSERT_TRUE(mode == 0 && lives == 3 && lineHeading == heading)
            << "the flight was not straight at frame " << frame << " (it met a rock?): " << line;
    }
}

TEST(FarField, StraightFlightIsCalmFarAndDetailedNear) {
    std::string dir = testing::TempDir();
    std::string command = std::string(ZOR_HEADLESS) + " --no-audio --stats --frames " +
                          std::to_string(FLIGHT_FRAMES[std::size(FLIGHT_FRAMES) - 1].frame + 1) + " --keys " +
                          FLIGHT_KEYS;
    for (const FlightFrame& f : FLIGHT_FRAMES)
        command += " --shot " + std::to_string(f.frame) + ":" + dir + "far_field_" + std::to_string(f.frame) + ".png";
    command += " 2> /dev/null";
    FILE* stats = popen(command.c_str(), "r");
    ASSERT_NE(stats, nullptr) << command;
    expectStraightFlight(stats);
    ASSERT_EQ(pclose(stats), 0) << command;
    for (const FlightFrame& f : FLIGHT_FRAMES) {
        std::string path = dir + "far_field_" + std::to_string(f.frame) + ".png";
        std::vector<uint8_t> grey = readGrey(path);
        ASSERT_FALSE(grey.empty()) << path;
        double far = neighbourDifference(grey, FAR_FIRST, FAR_END);
        double near = neighbourDifference(grey, NEAR_FIRST, NEAR_END);
        std::printf("frame %d: far %.1f (before %.1f), near %.1f (before %.1f)\n", f.frame, far, f.farBefore, near,
                    f.nearBefore);
        EXPECT_LE(far, f.farBefore / 2) << "frame " << f.frame << ": the far field is noisy";
        EXPECT_GE(near, f.nearBefore * 0.7) << "frame " << f.frame << ": the near field lost its detail";
    }
}

}  // namespace
