// zor-meet: the meeting server's command line, signals and start.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "meet/pages.h"
#include "meet/server.h"

namespace {

// Turns the command line into a MeetOptions, installs the signal handlers, then opens the server
// and runs it until meetRun returns. Arguments are read once from left to right: options with
// their own parsing are tried first, and whatever is left must match a row of the numeric table.
// Bad usage returns 2 before meetOpen is called, a failed meetOpen returns 1, and help or a
// finished run returns 0. USAGE states defaults and limits as plain text, so it has to be edited
// by hand whenever those change.
constexpr const char* USAGE =
    "usage: zor-meet [options]\n"
    "Pairs two copies of ZOR by a room code, tells each the other's address,\n"
    "and relays their datagrams (and those of pages over WebSocket) when no\n"
    "direct path works.\n"
    "  --udp-port N             UDP port for copies and the relay (default 7412)\n"
    "  --page-port N            TCP port for pages over WebSocket (default 7413)\n"
    "  --no-pages               serve no pages\n"
    "  --page-origin SITE       only pages from SITE (as https://zor.example) may connect\n"
    "  --relay-only             tell no copy the other's address: every room plays\n"
    "                           through the relay, and players' addresses stay private\n"
    "  --max-rooms N            rooms open at once (default 20000, at most 65536)\n"
    "  --max-pages N            page streams open at once (default 1024, at most 4096)\n"
    "  --room-bps N             most bits per second relayed for one room (default 115200)\n"
    "  --relay-bps N            most bits per second relayed for all rooms (default 400000000)\n"
    "  --wait-seconds N         a room without a second copy closes after N s (default 600)\n"
    "  --idle-seconds N         a paired room nobody sends to closes after N s (default 60)\n"
    "  --requests-per-second N  meet requests per source address (default 10)\n"
    "  --guesses-per-second N   unknown codes answered per second in all (default 50)\n"
    "  --status-seconds N       a figures line every N s, 0 for none (default 60)\n"
    "  --code-prefix S          every code starts with the symbol S (one server of\n"
    "                           several, each owning its own first symbols)\n";

// Only stores a flag, because very little else is allowed inside a signal handler.
void onSignal(int) { meetStopRequested.store(true); }

// A whole decimal number in [low, high], or false.
bool readNumber(const char* text, long long low, long long high, long long* value) {
    // Covers the empty argument, for which strtoll would return 0 and leave end on the closing
    // zero, so it would pass as the number 0.
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // Any character left over fails the whole text, so "12x" is refused. A number too large for
    // long long comes back as the largest one and fails the range test. *value is written only on
    // success.
    if (*end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    MeetOptions options;
    // A repeated option overwrites the earlier one, so the last one counts.
    for (int i = 1; i < argc; ++i) {
        const char* flag = argv[i];
        if (std::strcmp(flag, "--help") == 0 || std::strcmp(flag, "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(flag, "--code-prefix") == 0) {
            char code[MEET_CODE_CHARS];
            // A missing value becomes the empty string, which the length test below turns into the
            // usual error message.
            const char* prefix = i + 1 < argc ? argv[i + 1] : "";
            size_t length = std::strlen(prefix);
            // A prefix is good when it makes a good code once padded with the first symbol.
            char padded[MEET_CODE_CHARS + 1] = "22222222";
            // Only the first symbol is replaced: prefix K gives K2222222, and the check then
            // judges K alone.
            if (length == 1) padded[0] = prefix[0];
            if (length != 1 || !normaliseMeetCode(padded, code)) {
                std::fprintf(stderr, "zor-meet: --code-prefix needs one symbol of %s\n", MEET_CODE_ALPHABET);
                return 2;
            }
            // Taken from the normalised code and not from the argument, so the stored symbol has
            // the form normaliseMeetCode gives it.
            options.limits.codePrefix = code[0];
            // Skips the value, which would otherwise be read as the next option.
            ++i;
            continue;
        }
        if (std::strcmp(flag, "--page-origin") == 0) {
            // The site is kept by the pages module itself and not in options; a false result means
            // it was too long or held a space or an unprintable character.
            if (i + 1 >= argc || !pageRequireOrigin(argv[i + 1])) {
                std::fprintf(stderr, "zor-meet: --page-origin needs a site such as https://zor.example\n");
                return 2;
            }
            ++i;
            continue;
        }
        if (std::strcmp(flag, "--no-pages") == 0) {
            options.pages = false;
            continue;
        }
        if (std::strcmp(flag, "--relay-only") == 0) {
            options.limits.relayOnly = true;
            continue;
        }
        struct Numeric {
            const char* name;
            long long low, high;
        };
        // The position of a row is its case number in the switch below. Insert, move or remove a
        // row and the cases must follow, or a value lands in the wrong option.
        static const Numeric numerics[] = {
            {"--udp-port", 0, 65535},           {"--page-port", 0, 65535},      {"--max-rooms", 1, MEET_ROOM_CAPACITY},
            {"--max-pages", 1, MEET_PAGE_CAPACITY}, {"--room-bps", 100, 100000000}, {"--relay-bps", 1000, 4000000000LL},
            {"--wait-seconds", 1, 86400},       {"--idle-seconds", 1, 86400},   {"--requests-per-second", 1, 100000},
            {"--guesses-per-second", 1, 100000}, {"--status-seconds", 0, 86400},
        };
        const Numeric* found = nullptr;
        for (const Numeric& n : numerics) {
            if (std::strcmp(flag, n.name) == 0) found = &n;
        }
        long long v = 0;
        if (found == nullptr) {
            std::fprintf(stderr, "zor-meet: unknown option '%s'\n%s", flag, USAGE);
            return 2;
        }
        // Both bounds are allowed values. They are also what makes the narrowing casts below
        // lossless, so a wider range here needs a check of the target type.
        if (i + 1 >= argc || !readNumber(argv[i + 1], found->low, found->high, &v)) {
            std::fprintf(stderr, "zor-meet: %s needs a whole number from %lld to %lld\n", flag, found->low, found->high);
            return 2;
        }
        ++i;
        // Subtracting the start of the table gives the row index, for example 2 for --max-rooms.
        switch (found - numerics) {
        case 0: options.udpPort = static_cast<uint16_t>(v); break;
        case 1: options.pagePort = static_cast<uint16_t>(v); break;
        case 2: options.limits.maxRooms = static_cast<int32_t>(v); break;
        case 3: options.maxPages = static_cast<int32_t>(v); break;
        case 4: options.limits.maxRoomBitsPerSecond = static_cast<uint32_t>(v); break;
        // The upper limit of 4000000000 fits an unsigned 32-bit value but not a signed one.
        case 5: options.limits.maxRelayBitsPerSecond = static_cast<uint32_t>(v); break;
        // Seconds become milliseconds; the largest, 86400, gives 86400000, well within 32 bits.
        case 6: options.limits.waitMs = static_cast<uint32_t>(v) * 1000; break;
        case 7: options.limits.idleMs = static_cast<uint32_t>(v) * 1000; break;
        case 8: options.limits.requestsPerSecond = static_cast<int32_t>(v); break;
        case 9: options.limits.badCodesPerSecond = static_cast<int32_t>(v); break;
        // The last row, --status-seconds, and also any row added without a case of its own.
        default: options.statusEveryMs = static_cast<uint32_t>(v) * 1000; break;
        }
    }
    // Installed before the server opens, so a stop signal during start-up sets the flag instead of
    // ending the process on the spot.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Without this, writing to a connection the other side has closed would kill the whole server;
    // now the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    uint16_t udpPort = 0, pagePort = 0;
    if (!meetOpen(options, &udpPort, &pagePort)) return 1;
    meetRun();
    return 0;
}
