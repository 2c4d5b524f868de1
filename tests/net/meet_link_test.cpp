// The command line of meeting by code: which texts are the two forms, and what they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/meet_link.h"

namespace {

// Server and speed may each be left out, so a lone word after the flag is told apart by its form:
// 9600 is a speed, meet.example a server. The code is stored in capitals without its hyphen. An
// IPv6 server needs brackets to carry a port; in a bare 2001:db8::5 the final 5 belongs to the
// address, and the port keeps its default.
TEST(MeetCommandLine, readsHostAndJoinWithTheirDefaults) {
    struct Case {
        const char* text;
        bool ok;
        bool host;
        const char* code;
        const char* server;
        uint16_t port;
        int32_t bits;
    } cases[] = {
        {"--host", true, true, "", ZOR_MEET_SERVER, MEET_SERVER_PORT, MEET_DEFAULT_BITS},
        {"  --host meet.example", true, true, "", "meet.example", MEET_SERVER_PORT, MEET_DEFAULT_BITS},
        {"--host meet.example:9000 9600", true, true, "", "meet.example", 9000, 9600},
        {"--host 9600", true, true, "", ZOR_MEET_SERVER, MEET_SERVER_PORT, 9600},
        {"--join k7qm-3xta", true, false, "K7QM3XTA", ZOR_MEET_SERVER, MEET_SERVER_PORT, MEET_DEFAULT_BITS},
        {"--join K7QM3XTA 10.0.0.1:7000 28800", true, false, "K7QM3XTA", "10.0.0.1", 7000, 28800},
        {"--host [::1]:7000", true, true, "", "::1", 7000, MEET_DEFAULT_BITS},
        {"--host [2001:db8::5] 9600", true, true, "", "2001:db8::5", MEET_SERVER_PORT, 9600},
        {"--join K7QM3XTA 2001:db8::5", true, false, "K7QM3XTA", "2001:db8::5", MEET_SERVER_PORT, MEET_DEFAULT_BITS},
        {"--host [::1", false, false, "", "", 0, 0},
        {"--host [::1]7000", false, false, "", "", 0, 0},
        {"--host []:7000", false, false, "", "", 0, 0},
        {"--join", false, false, "", "", 0, 0},
        {"--join K7QM-3XT0", false, false, "", "", 0, 0},       // not a code: zero is not in the alphabet
        {"--join K7QM 3XTA", false, false, "", "", 0, 0},       // a blank inside the code makes two words
        {"--host meet.example:0", false, false, "", "", 0, 0},  // no port 0
        {"--host meet.example:70000", false, false, "", "", 0, 0},
        {"--host meet.example:", false, false, "", "", 0, 0},
        {"--host :7000", false, false, "", "", 0, 0},
        {"--host 11", false, false, "", "", 0, 0},              // below 12 bits per second the budget is 0
        {"--host a 28800 extra", false, false, "", "", 0, 0},
        {"--hostile", false, false, "", "", 0, 0},
        {"--join K7QM3XTA a 12x", false, false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        MeetArguments a;
        // A wrong verdict ends the test here, since the fields below mean something only for an
        // accepted line.
        ASSERT_EQ(scanMeetCommandLine(c.text, &a), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(a.host, c.host) << c.text;
        // Only as many characters as expected are compared, so the code need not end in a zero
        // byte. For --host that length is 0, and the stored code is not looked at.
        EXPECT_EQ(std::string(a.code, std::strlen(c.code)), c.code) << c.text;
        EXPECT_STREQ(a.server, c.server) << c.text;
        EXPECT_EQ(a.serverPort, c.port) << c.text;
        EXPECT_EQ(a.bitsPerSecond, c.bits) << c.text;
    }
}

// The flag counts only as the first word, after any leading spaces. "host 1 --join 2 3" therefore
// remains a five-argument line, with --join as the opponent's host.
TEST(MeetCommandLine, onlyTheTwoFlagsLeaveTheFiveArgumentForm) {
    EXPECT_TRUE(isMeetCommandLine("--host"));
    EXPECT_TRUE(isMeetCommandLine("  --join K7QM3XTA"));
    EXPECT_FALSE(isMeetCommandLine("127.0.0.1 5000 127.0.0.1 5001 28800"));
    EXPECT_FALSE(isMeetCommandLine("host 1 --join 2 3"));
    EXPECT_FALSE(isMeetCommandLine(""));
}

}  // namespace
