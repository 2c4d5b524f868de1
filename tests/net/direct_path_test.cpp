// After meeting by code: the copy tries the direct path to the opponent
// before the relay. The test is the server (on 127.0.0.1) and the opponent
// (on 127.0.0.2) of a real harness process that joins a room and follows;
// where its hellos go after the trial shows which path it took.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "meet/protocol.h"
#include "net/handshake.h"
#include "net/meet_link.h"
#include "platform/sockets.h"
#include "tests/support/bound_port.h"

namespace {

const char CODE[MEET_CODE_CHARS] = {'K', '7', 'Q', 'M', '3', 'X', 'T', 'A'};
const char OTHER_CODE[MEET_CODE_CHARS] = {'K', '7', 'Q', 'M', '3', 'X', 'T', 'B'};

// How the make-believe opponent behaves during the trial.
enum Opponent {
    ANSWERS,      // probes back from another port (its router's port towards us), as a copy does
    SILENT,       // nothing gets through from it
    DEAF,         // its probes arrive but never say they heard ours
    WRONG_ROOM,   // probes of another room's code
    PAGE,         // the server names no endpoint: a page
};

struct Outcome {
    bool probed = false;             // a probe of ours reached the endpoint the server named
    double helloAfter = -1;          // seconds from the meeting to the first hello
    bool helloDirect = false;        // it went to the opponent...
    bool helloToServer = false;      // ...or to the server
    bool otherPathAnswered = false;  // a ping on the path not taken was answered on the one taken
};

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

MeetMessage peerMessage(Opponent kind, uint64_t nonce, const NetAddress& there, uint16_t port) {
    MeetMessage m;
    std::memset(&m, 0, sizeof m);
    m.type = MEET_PEER;
    m.nonce = nonce;
    m.bitsPerSecond = 28800;
    std::memcpy(m.code, CODE, MEET_CODE_CHARS);
    if (kind != PAGE) {
        m.addressKind = MEET_ADDRESS_IPV4;
        m.address[10] = m.address[11] = 0xFF;
        std::memcpy(m.address + 12, there.bytes, 4);
        m.port = port;
    }
    return m;
}

Outcome meetOnce(Opponent kind) {
    Outcome o;
    NetAddress there = ipv4Address(127, 0, 0, 2);
    int32_t server = socketOpenUdp(ipv4Address(127, 0, 0, 1), 0, nullptr);
    int32_t named = socketOpenUdp(there, 0, nullptr);   // the opponent as the server saw it
    int32_t answer = socketOpenUdp(there, 0, nullptr);  // the port its router uses towards us
    std::string serverText = "127.0.0.1:" + std::to_string(boundPort(server));
    pid_t child = fork();
    if (child == 0) {
        int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, 1);
        dup2(nothing, 2);
        alarm(20);
        execl(ZOR_HEADLESS, ZOR_HEADLESS, "--frames", "2", "--no-audio", "--", "--join", "K7QM-3XTA",
              serverText.c_str(), "28800", static_cast<char*>(nullptr));
        _exit(127);
    }
    uint8_t bytes[2048];
    NetAddress copy{};
    uint16_t copyPort = 0;
    auto start = std::chrono::steady_clock::now(), met = start, pingedAt = start;
    bool peerSent = false, heardUs = false, pinged = false;
    int32_t taken = SOCKET_NONE;  // where its hellos go
    while (since(start) < 10 && !(pinged && (o.otherPathAnswered || since(pingedAt) > 1))) {
        pollfd fds[3] = {{server, POLLIN, 0}, {named, POLLIN, 0}, {answer, POLLIN, 0}};
        poll(fds, 3, 20);
        for (int32_t s : {server, named, answer}) {
            NetAddress from{};
            uint16_t port = 0;
            int32_t n = socketReceiveFrom(s, bytes, sizeof bytes, &from, &port);
            if (n <= 0) continue;
            MeetMessage m;
            if (s == server && !peerSent && decodeMeetMessage(bytes, n, &m) && m.type == MEET_JOIN) {
                encodeMeetMessage(peerMessage(kind, m.nonce, there, boundPort(named)), bytes);
                socketSendTo(server, bytes, MEET_DATAGRAM_BYTES, from, port);
                copy = from;  // on loopback its port is the same towards everyone
                copyPort = port;
                peerSent = true;
                met = std::chrono::steady_clock::now();
                continue;
            }
            if (n == HELLO_BYTES && taken == SOCKET_NONE) {
                o.helloAfter = since(met);
                taken = s;
                o.helloDirect = s == answer;
                o.helloToServer = s == server;
            }
            if (n == SYNC_PING_BYTES && pinged && s == taken) o.otherPathAnswered = true;
            int32_t flags = decodeMeetProbe(bytes, n, CODE);
            if (flags < 0 || s == server) continue;
            o.probed = o.probed || s == named;
            heardUs = heardUs || (flags & PROBE_HEARD) != 0;
            if (kind == SILENT || kind == PAGE) continue;
            uint8_t back = kind == DEAF ? 0 : static_cast<uint8_t>(PROBE_HEARD | (heardUs ? PROBE_REACHES : 0));
            encodeMeetProbe(kind == WRONG_ROOM ? OTHER_CODE : CODE, back, bytes);
            socketSendTo(answer, bytes, MEET_PROBE_BYTES, copy, copyPort);
        }
        // Once it says hello, a ping on the other path: the server's while it
        // sends directly, the opponent's own while it relays.
        if (taken != SOCKET_NONE && !pinged) {
            uint8_t ping[SYNC_PING_BYTES];
            writeSyncPing(SyncPing{0, 0x80000001u}, ping);
            socketSendTo(taken == server ? answer : server, ping, SYNC_PING_BYTES, copy, copyPort);
            pinged = true;
            pingedAt = std::chrono::steady_clock::now();
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    socketClose(server);
    socketClose(named);
    socketClose(answer);
    return o;
}

TEST(DirectPath, aCopyGoesDirectOnlyWhenItKnowsItsDatagramsArriveAndHearsBothPaths) {
    struct Case {
        const char* what;
        Opponent kind;
        bool probed;
        bool direct;
        double earliest, latest;  // seconds from meeting to the first hello
        bool otherPathAnswered;
    } cases[] = {
        {"probes answered", ANSWERS, true, true, 0, 1.5, true},
        {"nothing heard", SILENT, true, false, 2.9, 4.5, false},
        {"heard, but ours never arrive", DEAF, true, false, 2.9, 4.5, true},
        {"another room's probes", WRONG_ROOM, true, false, 2.9, 4.5, false},
        {"a page", PAGE, false, false, 0, 1.5, false},
    };
    std::vector<std::future<Outcome>> runs;
    for (const Case& c : cases) runs.push_back(std::async(std::launch::async, meetOnce, c.kind));
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        Outcome o = runs[i].get();
        EXPECT_EQ(o.probed, c.probed) << c.what;
        ASSERT_GE(o.helloAfter, 0) << c.what << ": no hello";
        EXPECT_EQ(o.helloDirect, c.direct) << c.what;
        EXPECT_EQ(o.helloToServer, !c.direct) << c.what;
        EXPECT_GE(o.helloAfter, c.earliest) << c.what;
        EXPECT_LE(o.helloAfter, c.latest) << c.what;
        EXPECT_EQ(o.otherPathAnswered, c.otherPathAnswered) << c.what;
    }
}

}  // namespace
