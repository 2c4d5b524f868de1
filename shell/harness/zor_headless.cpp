// zor-headless: runs the real game on the headless backend with scripted keys, stats, shots and sound capture.
//
// Frames are numbered from 0 starting with the first presentation after the
// black start-up one. The work for frame F happens as F is presented: its
// stats line and shots, then what the script wants from frame F + 1 on (keys,
// client size); a minimise given for frame F starts right after it. With
// --frames N the window is closed after frame N - 1, as a player would.
// With --paced the loop waits for work between frames as the windowed game
// does (the clock then also moves by the waits), so fewer frames are drawn.
#ifndef ZOR_HARNESS_NO_PNG
#include <png.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "content/assets.h"
#include "hud/status.h"
#include "net/handshake.h"
#include "net/meet_link.h"
#include "net/peer.h"
#include "platform/headless/headless.h"
#include "platform/wave.h"
#include "platform/window.h"
#include "render/framebuffer.h"
#include "shell/clock.h"
#include "shell/frame.h"
#include "shell/harness/script.h"
#include "core/world.h"

namespace {

constexpr int32_t MAX_SHOTS = 64;
constexpr int32_t MAX_MINIMISES = 16;
constexpr int32_t MAX_RESIZES = 16;
constexpr int32_t MAX_GAME_ARGS_CHARS = 4096;
constexpr int32_t SHOT_BYTES = MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT * 3;

// The contact sheet: the thirteen images in a 7 x 2 grid with gutters.
constexpr int32_t SHEET_COLUMNS = 7;
constexpr int32_t SHEET_ROWS = 2;
constexpr int32_t SHEET_GUTTER = 4;
constexpr int32_t SHEET_WIDTH = SHEET_COLUMNS * TEXTURE_SIDE + (SHEET_COLUMNS + 1) * SHEET_GUTTER;
constexpr int32_t SHEET_HEIGHT = SHEET_ROWS * TEXTURE_SIDE + (SHEET_ROWS + 1) * SHEET_GUTTER;
constexpr uint8_t SHEET_GUTTER_GREY = 64;

const char* const USAGE =
    "usage: zor-headless [--frames N] [--frame-ms MS] [--client WxH] [--keys SPEC] [--shot F:FILE.png]... "
    "[--wav FILE.wav] [--stats] [--until-tick T] [--rest-ms MS] [--answer ok|retry|cancel] [--minimise F:MS]... "
    "[--resize F:WxH]... [--no-audio] [--paced] [--store DIR] [--contact-sheet FILE.png] [-- GAME ARGUMENTS...]\n"
    "  --keys names letters, digits, SPACE ESCAPE F1 F2 F3 F8 F11 ENTER PAUSE ALT LEFT UP RIGHT DOWN RCTRL\n"
    "  MINUS EQUALS KP_MINUS KP_PLUS, and pad inputs PAD_A PAD_B PAD_X PAD_Y PAD_BACK PAD_START PAD_LB\n"
    "  PAD_RB PAD_UP PAD_DOWN PAD_LEFT PAD_RIGHT STICK_LEFT STICK_RIGHT STICK_UP PAD_RT.\n"
    "  --store keeps the settings and high score as files in DIR (else in memory, none at start).\n";

struct Shot {
    uint32_t frame;
    const char* path;
};

struct Minimise {
    uint32_t frame;
    uint32_t ms;
};

struct Resize {
    uint32_t frame;
    uint32_t width, height;
};

struct Options {
    bool haveFrames;
    uint32_t frames;
    uint32_t frameMs = 16;
    uint32_t clientWidth = 512, clientHeight = 384;
    KeyScript keys;
    Shot shots[MAX_SHOTS];
    int32_t shotCount;
    const char* wavPath;
    bool stats;
    bool haveUntilTick;
    uint32_t untilTick;
    uint32_t restMs;  // real milliseconds of rest after each frame on the real clock
    MessageBoxAnswer answer = MESSAGE_ANSWER_OK;
    Minimise minimises[MAX_MINIMISES];
    int32_t minimiseCount;
    Resize resizes[MAX_RESIZES];
    int32_t resizeCount;
    bool noAudio;
    bool paced;
    const char* contactSheetPath;
    const char* storePath;
    char gameArgs[MAX_GAME_ARGS_CHARS];
};

Options options;
bool ending;        // a close has been queued; later frames are not scripted
bool writeFailed;   // a shot could not be written
FILE* wavFile;
uint32_t wavDataBytes;
uint8_t shotPixels[SHOT_BYTES];
uint8_t sheetPixels[SHEET_WIDTH * SHEET_HEIGHT * 3];

// "F:REST": the frame number and a pointer to REST.
bool splitFrame(const char* text, uint32_t* frame, const char** rest) {
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || colon == text || colon - text > 10) return false;
    char number[11];
    std::memcpy(number, text, static_cast<size_t>(colon - text));
    number[colon - text] = '\0';
    *rest = colon + 1;
    return parseCount(number, frame);
}

bool validClient(uint32_t width, uint32_t height) {
    return width >= 1 && height >= 1 && width <= static_cast<uint32_t>(MAX_VIEW_WIDTH) &&
           height <= static_cast<uint32_t>(MAX_VIEW_HEIGHT);
}

bool parseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        const char* option = argv[i];
        if (std::strcmp(option, "--") == 0) {
            size_t used = 0;
            for (int k = i + 1; k < argc; k++) {
                size_t length = std::strlen(argv[k]);
                if (used + length + 2 > sizeof options.gameArgs) return false;
                if (used > 0) options.gameArgs[used++] = ' ';
                std::memcpy(options.gameArgs + used, argv[k], length);
                used += length;
            }
            options.gameArgs[used] = '\0';
            return true;
        }
        if (std::strcmp(option, "--stats") == 0) {
            options.stats = true;
            continue;
        }
        if (std::strcmp(option, "--no-audio") == 0) {
            options.noAudio = true;
            continue;
        }
        if (std::strcmp(option, "--paced") == 0) {
            options.paced = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        const char* rest = nullptr;
        uint32_t frame = 0;
        if (std::strcmp(option, "--frames") == 0) {
            options.haveFrames = parseCount(value, &options.frames);
            if (!options.haveFrames) return false;
        } else if (std::strcmp(option, "--frame-ms") == 0) {
            if (!parseCount(value, &options.frameMs) || options.frameMs > 60000) return false;
        } else if (std::strcmp(option, "--client") == 0) {
            if (!parseSize(value, &options.clientWidth, &options.clientHeight) ||
                !validClient(options.clientWidth, options.clientHeight))
                return false;
        } else if (std::strcmp(option, "--keys") == 0) {
            if (!parseKeyScript(value, &options.keys)) return false;
        } else if (std::strcmp(option, "--shot") == 0) {
            if (options.shotCount == MAX_SHOTS || !splitFrame(value, &frame, &rest) || *rest == '\0') return false;
            options.shots[options.shotCount++] = {frame, rest};
        } else if (std::strcmp(option, "--wav") == 0) {
            if (*value == '\0') return false;
            options.wavPath = value;
        } else if (std::strcmp(option, "--rest-ms") == 0) {
            if (!parseCount(value, &options.restMs) || options.restMs > 1000) return false;
        } else if (std::strcmp(option, "--until-tick") == 0) {
            options.haveUntilTick = parseCount(value, &options.untilTick);
            if (!options.haveUntilTick) return false;
        } else if (std::strcmp(option, "--answer") == 0) {
            if (std::strcmp(value, "ok") == 0) options.answer = MESSAGE_ANSWER_OK;
            else if (std::strcmp(value, "retry") == 0) options.answer = MESSAGE_ANSWER_RETRY;
            else if (std::strcmp(value, "cancel") == 0) options.answer = MESSAGE_ANSWER_CANCEL;
            else return false;
        } else if (std::strcmp(option, "--minimise") == 0) {
            Minimise m;
            if (options.minimiseCount == MAX_MINIMISES || !splitFrame(value, &m.frame, &rest) ||
                !parseCount(rest, &m.ms) || m.ms == 0 || m.ms > 0x7FFFFFFFu)
                return false;
            options.minimises[options.minimiseCount++] = m;
        } else if (std::strcmp(option, "--resize") == 0) {
            Resize r;
            if (options.resizeCount == MAX_RESIZES || !splitFrame(value, &r.frame, &rest) ||
                !parseSize(rest, &r.width, &r.height) || !validClient(r.width, r.height))
                return false;
            options.resizes[options.resizeCount++] = r;
        } else if (std::strcmp(option, "--store") == 0) {
            if (*value == '\0') return false;
            options.storePath = value;
        } else if (std::strcmp(option, "--contact-sheet") == 0) {
            if (*value == '\0') return false;
            options.contactSheetPath = value;
        } else {
            return false;
        }
    }
    return true;
}

#ifdef ZOR_HARNESS_NO_PNG
// Built without libpng (the Node.js and Windows harnesses): pictures cannot be written.
bool writePng(const char* path, const uint8_t*, int32_t, int32_t) {
    std::fprintf(stderr, "zor-headless: built without PNG support, %s not written\n", path);
    return false;
}
#else
bool writePng(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < height; y++) png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) written = false;
    return written;
}
#endif

void reportWrite(const char* path, bool written) {
    if (written) return;
    std::fprintf(stderr, "zor-headless: cannot write %s\n", path);
    writeFailed = true;
}

// The client area as the window shows it: the frame copied at the blit offset
// through the colour table (blue, green, red); columns and rows the frame does
// not cover are black.
void writeShot(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
               const uint8_t colourTable[256][4], int32_t blitOffsetX) {
    int32_t clientWidth = 0, clientHeight = 0;
    windowClientSize(&clientWidth, &clientHeight);
    if (clientWidth > MAX_VIEW_WIDTH) clientWidth = MAX_VIEW_WIDTH;
    if (clientHeight > MAX_VIEW_HEIGHT) clientHeight = MAX_VIEW_HEIGHT;
    for (int32_t y = 0; y < clientHeight; y++) {
        for (int32_t x = 0; x < clientWidth; x++) {
            uint8_t* out = shotPixels + (static_cast<size_t>(y) * clientWidth + x) * 3;
            int32_t column = x - blitOffsetX;
            if (pixels == nullptr || y >= height || column < 0 || column >= width) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            const uint8_t* entry = colourTable[pixels[static_cast<size_t>(y) * pitch + column]];
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
        }
    }
    reportWrite(path, clientWidth > 0 && clientHeight > 0 && writePng(path, shotPixels, clientWidth, clientHeight));
}

void printStats(uint32_t frame) {
    const char* status = !peerLink.active ? "single" : peerLink.packetsReceived == 0 ? "waiting" : "receiving";
    const Ship& ship = world.ships[0];
    std::printf("frame=%u tick=%u due=%u mode=%d score=%u lives=%u hiscore=%u groups=%u rocks=%d checksum=%u "
                "x=%.3f z=%.3f heading=%u status=%s sent=%u sentbytes=%u received=%u receivedbytes=%u "
                "peerlives=%u",
                frame, tickCount, ticksDue, world.gameMode, world.score[0], world.lives[0], world.highScore,
                world.rockGroupCount, world.liveRockCount, rockChecksum(), static_cast<double>(ship.x),
                static_cast<double>(ship.z), static_cast<unsigned>(ship.heading), status, peerLink.packetsSent,
                peerLink.bytesSent, peerLink.packetsReceived, peerLink.bytesReceived, world.lives[1]);
    // Network play: the role each copy took, so that two copies' lines show they agree.
    if (peerLink.active) std::printf(" role=%s", isClockLeader() ? "leader" : "follower");
    // Met by code: whether our datagrams go to the other copy directly or through the server.
    if (peerLink.active && peerLink.meetRole != MEET_ROLE_NONE) std::printf(" path=%s", peerLink.relayed ? "relayed" : "direct");
    std::printf("\n");
}

void applyKeys(uint32_t frame) {
    uint64_t held = keysHeldAt(options.keys, frame, tickCount);
    for (int32_t i = 0; i < KEY_SCRIPT_KEY_COUNT; i++) headlessSetKey(keyScriptCode(i), (held >> i & 1u) != 0);
    headlessSetPad(padScriptState(padHeldAt(options.keys, frame, tickCount)));
}

void applyResizes(uint32_t frame, bool queue) {
    for (int32_t i = 0; i < options.resizeCount; i++) {
        const Resize& r = options.resizes[i];
        if (r.frame != frame) continue;
        headlessSetClientSize(static_cast<int32_t>(r.width), static_cast<int32_t>(r.height));
        if (queue) headlessQueueEvent({WINDOW_EVENT_SIZE, 0});
    }
}

void endRun() {
    headlessQueueEvent({WINDOW_EVENT_CLOSE, 0});
    ending = true;
}

// The first presentation is the black start-up frame; frame 0 is the next one.
void onPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
               const uint8_t colourTable[256][4], int32_t blitOffsetX) {
    if (ending) return;
    uint32_t presented = headlessFramesPresented();
    if (presented <= 1) {
        if (options.haveFrames && options.frames == 0) endRun();
        return;
    }
    uint32_t frame = presented - 2;
    if (options.stats) printStats(frame);
    // A copy on the real clock would spin through frames; a rest leaves the
    // processor to the other copies of a test, as a display's refresh would.
    if (options.restMs > 0) headlessRestReal(options.restMs);
    for (int32_t i = 0; i < options.shotCount; i++)
        if (options.shots[i].frame == frame)
            writeShot(options.shots[i].path, pixels, width, height, pitch, colourTable, blitOffsetX);
    if ((options.haveFrames && frame + 1 >= options.frames) || (options.haveUntilTick && tickCount >= options.untilTick)) {
        endRun();
        return;
    }
    for (int32_t i = 0; i < options.minimiseCount; i++)
        if (options.minimises[i].frame == frame)
            headlessQueueEvent({WINDOW_EVENT_MINIMIZE, static_cast<int32_t>(options.minimises[i].ms)});
    applyResizes(frame + 1, true);
    applyKeys(frame + 1);
}

void writeLe(uint8_t* at, uint32_t value, int32_t bytes) {
    for (int32_t i = 0; i < bytes; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 44-byte header of an 11025 Hz mono unsigned 8-bit PCM WAV file holding dataBytes.
void wavHeader(uint8_t header[44], uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    writeLe(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    writeLe(header + 16, 16, 4);                 // format chunk size
    writeLe(header + 20, 1, 2);                  // PCM
    writeLe(header + 22, 1, 2);                  // channels
    writeLe(header + 24, WAVE_SAMPLE_RATE, 4);   // samples per second
    writeLe(header + 28, WAVE_SAMPLE_RATE, 4);   // bytes per second
    writeLe(header + 32, 1, 2);                  // block alignment
    writeLe(header + 34, 8, 2);                  // bits per sample
    std::memcpy(header + 36, "data", 4);
    writeLe(header + 40, dataBytes, 4);
}

void onWave(const uint8_t* bytes, int32_t count) {
    if (wavFile == nullptr || count <= 0) return;
    wavDataBytes += static_cast<uint32_t>(std::fwrite(bytes, 1, static_cast<size_t>(count), wavFile));
}

// Also runs when the game ends the process itself (set-up failures).
void finishWav() {
    if (wavFile == nullptr) return;
    uint8_t header[44];
    wavHeader(header, wavDataBytes);
    std::fseek(wavFile, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, wavFile);
    std::fclose(wavFile);
    wavFile = nullptr;
}

int writeContactSheet(const char* path) {
    decodeTextures();
    buildPalette(128);
    std::memset(sheetPixels, SHEET_GUTTER_GREY, sizeof sheetPixels);
    for (int32_t image = 0; image < TEXTURE_COUNT; image++) {
        int32_t left = SHEET_GUTTER + (image % SHEET_COLUMNS) * (TEXTURE_SIDE + SHEET_GUTTER);
        int32_t top = SHEET_GUTTER + (image / SHEET_COLUMNS) * (TEXTURE_SIDE + SHEET_GUTTER);
        // The title pictures hold 0..63; shown on the grey ramp so they are visible.
        int32_t shift = image >= TEXTURE_TITLE_FIRST ? RAMP_BASE : 0;
        for (int32_t y = 0; y < TEXTURE_SIDE; y++) {
            for (int32_t x = 0; x < TEXTURE_SIDE; x++) {
                const uint8_t* entry = colourTable[(textureImages[image][y * TEXTURE_SIDE + x] + shift) & 0xFF];
                uint8_t* out = sheetPixels + (static_cast<size_t>(top + y) * SHEET_WIDTH + left + x) * 3;
                out[0] = entry[2];
                out[1] = entry[1];
                out[2] = entry[0];
            }
        }
    }
    bool written = writePng(path, sheetPixels, SHEET_WIDTH, SHEET_HEIGHT);
    reportWrite(path, written);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!parseOptions(argc, argv)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (options.contactSheetPath != nullptr) return writeContactSheet(options.contactSheetPath);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (options.wavPath != nullptr) {
        wavFile = std::fopen(options.wavPath, "wb");
        if (wavFile == nullptr) {
            std::fprintf(stderr, "zor-headless: cannot write %s\n", options.wavPath);
            return 2;
        }
        uint8_t header[44];
        wavHeader(header, 0);
        std::fwrite(header, 1, sizeof header, wavFile);
        std::atexit(finishWav);
        headlessSetWaveSink(onWave);
    }
    headlessSetFrameMs(static_cast<int32_t>(options.frameMs));
    headlessSetClientSize(static_cast<int32_t>(options.clientWidth), static_cast<int32_t>(options.clientHeight));
    applyResizes(0, false);
    headlessSetWaveDevicePresent(!options.noAudio);
    headlessSetAnswer(options.answer);
    headlessSetFrameHook(onPresent);
    if (options.storePath != nullptr) headlessSetStorageDirectory(options.storePath);
    applyKeys(0);
    // Frames back to back at the scripted frame time, unless asked to wait
    // for work as the windowed game does.
    pacedFrames = options.paced ? 1 : 0;
    int status = zorMain(options.gameArgs);
    finishWav();
    if (writeFailed) return 1;
    return status == 1 ? 0 : status;
}
