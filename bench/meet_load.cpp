// zor-meet under load, in one run: 500, 1000 and 2000 rooms of two simulated copies on
// loopback send state packets at a game's pace, first directly to each other,
// then through a zor-meet process; the counters give the relayed rate, the
// delay each way (direct and relayed, and their difference) and the server's
// CPU and memory.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "meet/protocol.h"

// Each run opens two UDP sockets per room, starts the server as a child process, pairs the sockets
// through it, then sends timestamped packets in a direct and a relayed phase. The globals copies,
// rooms and copyCount are set by meetLoad before the helpers use them. Both ends of every room
// live in this one process, so a single steady clock gives the delay one way. Pairing has to come
// before the relayed phase, and the server's CPU time is read just before and after that phase.
extern char** environ;

namespace {

constexpr int32_t MAX_ROOMS = 2000;
constexpr int32_t MAX_COPIES = 2 * MAX_ROOMS;
constexpr int32_t PACKET_BYTES = 100;     // a state packet with a few shots and rock pieces
// At 20 packets a second of 128 bytes, IP and UDP headers included, a copy sends 2560 bytes a
// second.
constexpr int64_t SEND_INTERVAL_US = 50000;  // (100 + 28) bytes within 2592 bytes a second at 28800
constexpr int32_t DIRECT_SECONDS = 3;
constexpr int32_t RELAYED_SECONDS = 10;

// One end of a room: its bound UDP socket, the address the kernel gave it, and the index in copies
// of the other end. Copy 2 * room hosts and copy 2 * room + 1 joins.
struct SimCopy {
    int socket;
    sockaddr_in self;
    int32_t peer;
};

SimCopy copies[MAX_COPIES];
int32_t rooms = MAX_ROOMS;  // this run's
int32_t copyCount = MAX_COPIES;

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sockaddr_in address(uint32_t host, uint16_t port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(port);
    return a;
}

// zor-meet as a child; its UDP port read from its first log line.
struct Server {
    pid_t pid = -1;
    uint16_t port = 0;
    std::string logPath;
    // True only once the port is known. The child's stderr goes to a temporary file, which is read
    // afresh every 20 ms, up to 100 times (about two seconds), because the child may not have
    // logged its port yet.
    bool start() {
        char path[] = "/tmp/zor-meet-load-XXXXXX";
        int log = mkstemp(path);
        if (log < 0) return false;
        logPath = path;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, log, 2);
        const char* argv[] = {ZOR_MEET, "--udp-port", "0", "--no-pages", "--status-seconds", "5", nullptr};
        if (posix_spawn(&pid, ZOR_MEET, &actions, nullptr, const_cast<char**>(argv), environ) != 0) return false;
        close(log);
        for (int32_t wait = 0; wait < 100 && port == 0; ++wait) {
            std::string text = readLog();
            size_t at = text.find("UDP port ");
            if (at != std::string::npos) port = static_cast<uint16_t>(std::atoi(text.c_str() + at + 9));
            usleep(20000);
        }
        return port != 0;
    }
    std::string readLog() const {
        std::string text;
        FILE* f = std::fopen(logPath.c_str(), "r");
        if (f == nullptr) return text;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
        std::fclose(f);
        return text;
    }
    void stop() {
        // With a pid of -1 kill would signal every process this user may signal, hence the test.
        // Waiting for the exit lets the server write its last lines before the log is read and
        // removed.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            // The server's own figures, for the reader of the run.
            std::fputs(readLog().c_str(), stderr);
            unlink(logPath.c_str());
        }
        pid = -1;
    }
    // User and system time in seconds.
    void cpuSeconds(double* user, double* system) const {
        *user = *system = 0;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* f = std::fopen(path, "r");
        if (f == nullptr) return;
        char text[1024] = {};
        size_t got = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[got] = '\0';
        // The command name stands in parentheses and may itself contain spaces or parentheses, so
        // fields are counted from the last closing one; p + 2 steps over it and the space behind
        // it.
        const char* p = std::strrchr(text, ')');
        unsigned long utime = 0, stime = 0;
        // Fields after the command: state, then 10 numbers, then utime and stime.
        std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
        *user = static_cast<double>(utime) / static_cast<double>(sysconf(_SC_CLK_TCK));
        *system = static_cast<double>(stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // field is the name with its colon, as in VmRSS:, and the kernel gives the value in kB, so
    // 20480 comes back as 20. An unreadable file or a missing field gives 0.
    double memoryMb(const char* field) const {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/status", pid);
        FILE* f = std::fopen(path, "r");
        if (f == nullptr) return 0;
        char line[256];
        double kb = 0;
        size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n + 1);
        }
        std::fclose(f);
        return kb / 1024.0;
    }
};

// One datagram cut to its received length, or an empty vector on a timeout, an error or an empty
// datagram.
std::vector<uint8_t> receiveWithin(int socket, int32_t ms) {
    pollfd p = {socket, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return {};
    std::vector<uint8_t> b(2048);
    ssize_t got = recv(socket, b.data(), b.size(), 0);
    b.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return b;
}

// Sends request and, if the server answers with a challenge, sends it once more with the cookie
// from that answer. A second challenge counts as failure. request is a copy, so the caller's
// message keeps its own cookie for the next exchange.
bool ask(const SimCopy& copy, uint16_t serverPort, MeetMessage request, MeetMessage* answer) {
    sockaddr_in server = address(INADDR_LOOPBACK, serverPort);
    for (int32_t round = 0; round < 2; ++round) {
        uint8_t bytes[MEET_DATAGRAM_BYTES];
        encodeMeetMessage(request, bytes);
        sendto(copy.socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
        std::vector<uint8_t> got = receiveWithin(copy.socket, 1000);
        if (!decodeMeetMessage(got.data(), static_cast<int32_t>(got.size()), answer)) return false;
        if (answer->type != MEET_CHALLENGE) return true;
        request.cookie = answer->cookie;
    }
    return false;
}

bool pairRooms(uint16_t serverPort) {
    for (int32_t room = 0; room < rooms; ++room) {
        MeetMessage m = {}, answer = {};
        m.type = MEET_HOST;
        m.nonce = static_cast<uint64_t>(room) + 1;
        m.bitsPerSecond = 28800;
        if (!ask(copies[2 * room], serverPort, m, &answer) || answer.type != MEET_ROOM) return false;
        m.type = MEET_JOIN;
        std::memcpy(m.code, answer.code, MEET_CODE_CHARS);
        if (!ask(copies[2 * room + 1], serverPort, m, &answer) || answer.type != MEET_PEER) return false;
        // The host hears of its peer in a datagram of its own. Taking it here confirms the pairing
        // on both sides and keeps it out of the queue that runPhase reads.
        std::vector<uint8_t> toHost = receiveWithin(copies[2 * room].socket, 1000);
        if (!decodeMeetMessage(toHost.data(), static_cast<int32_t>(toHost.size()), &answer) || answer.type != MEET_PEER)
            return false;
    }
    return true;
}

// The sending thread writes sent and seconds, the receiving thread received and delaysUs. They
// need no lock, as the figures are read only after the receiver is joined.
struct PhaseFigures {
    int64_t sent = 0;
    int64_t received = 0;
    std::vector<int32_t> delaysUs;
    double seconds = 0;
};

// Every copy sends a packet each SEND_INTERVAL_US (staggered), to its peer or
// to the server, for seconds; a second thread takes what arrives.
PhaseFigures runPhase(uint16_t serverPort, bool relayed, int32_t seconds) {
    PhaseFigures figures;
    // Room for every expected delay up front, so that the receiver need not stop to regrow the
    // vector: 4000 copies for 10 seconds make 800000 entries.
    figures.delaysUs.reserve(static_cast<size_t>(copyCount) * 1000000 / SEND_INTERVAL_US * static_cast<size_t>(seconds));
    int waiter = epoll_create1(0);
    for (int32_t i = 0; i < copyCount; ++i) {
        epoll_event e = {};
        e.events = EPOLLIN;
        e.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(waiter, EPOLL_CTL_ADD, copies[i].socket, &e);
    }
    std::atomic<bool> sending{true};
    std::thread receiver([&] {
        epoll_event events[256];
        uint8_t bytes[2048];
        int64_t quietSince = 0;
        for (;;) {
            int n = epoll_wait(waiter, events, 256, 20);
            int64_t now = nowUs();
            // Once sending has ended, the receiver stays until 200 ms pass without an arrival, so
            // that packets still on their way are not counted as lost.
            if (n <= 0) {
                if (!sending.load() && now - quietSince > 200000) break;
                continue;
            }
            quietSince = now;
            for (int k = 0; k < n; ++k) {
                int socket = copies[events[k].data.u32].socket;
                for (;;) {
                    ssize_t got = recv(socket, bytes, sizeof bytes, MSG_DONTWAIT);
                    // Ends on an empty queue (recv gives -1) or on a datagram too short to be a
                    // state packet. epoll is level-triggered here, so anything left in the queue
                    // is reported again.
                    if (got < static_cast<ssize_t>(PACKET_BYTES)) break;
                    int64_t sentAt;
                    std::memcpy(&sentAt, bytes + 8, 8);
                    figures.delaysUs.push_back(static_cast<int32_t>(nowUs() - sentAt));
                    ++figures.received;
                }
            }
        }
    });
    std::vector<int64_t> next(copyCount);
    int64_t start = nowUs();
    // Spreads the first sends over one interval instead of a burst: with 1000 copies, copy 1
    // starts 50 us after copy 0 and copy 500 starts 25 ms after it.
    for (int32_t i = 0; i < copyCount; ++i) next[static_cast<size_t>(i)] = start + SEND_INTERVAL_US * i / copyCount;
    sockaddr_in server = address(INADDR_LOOPBACK, serverPort);
    uint8_t packet[PACKET_BYTES] = {0xCE, 0x01};
    int64_t end = start + static_cast<int64_t>(seconds) * 1000000;
    while (nowUs() < end) {
        for (int32_t i = 0; i < copyCount; ++i) {
            int64_t now = nowUs();
            if (now < next[static_cast<size_t>(i)]) continue;
            // Stepping from the due time, not from now, keeps the average rate when the loop runs
            // late; a copy that fell behind catches up on the next passes.
            next[static_cast<size_t>(i)] += SEND_INTERVAL_US;
            std::memcpy(packet + 8, &now, 8);
            const sockaddr_in& to = relayed ? server : copies[copies[i].peer].self;
            sendto(copies[i].socket, packet, PACKET_BYTES, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++figures.sent;
        }
    }
    figures.seconds = static_cast<double>(nowUs() - start) / 1e6;
    sending.store(false);
    receiver.join();
    close(waiter);
    return figures;
}

// Reorders v in place, which later calls on the same vector do not mind. The index is rounded
// down: of five values, 0.99 picks index 3, not the largest.
int32_t percentile(std::vector<int32_t>& v, double p) {
    if (v.empty()) return 0;
    size_t k = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

void meetLoad(benchmark::State& state) {
    rooms = static_cast<int32_t>(state.range(0));
    copyCount = 2 * rooms;
    rlimit files;
    getrlimit(RLIMIT_NOFILE, &files);
    // The largest run needs 4000 sockets at once, more than a common soft limit of 1024 files, so
    // the soft limit is raised to the hard one.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    for (int32_t i = 0; i < copyCount; ++i) {
        // Each copy has an address of its own, as copies in many homes do.
        uint32_t host = (127u << 24) | (1u << 16) | static_cast<uint32_t>(i / 250) << 8 | static_cast<uint32_t>(i % 250 + 1);
        copies[i].socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = address(host, 0);
        if (copies[i].socket < 0 || bind(copies[i].socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            state.SkipWithError("cannot open the copies' sockets");
            return;
        }
        socklen_t length = sizeof copies[i].self;
        getsockname(copies[i].socket, reinterpret_cast<sockaddr*>(&copies[i].self), &length);
        // Flipping the lowest bit pairs 0 with 1, 2 with 3 and so on, matching the host and joiner
        // indexes in pairRooms.
        copies[i].peer = i ^ 1;
    }
    Server server;
    if (!server.start()) {
        state.SkipWithError("zor-meet did not start");
        return;
    }
    for (auto _ : state) {
        // Leaves by break, not return, so that the server is still stopped and the sockets closed
        // below.
        if (!pairRooms(server.port)) {
            state.SkipWithError("the rooms did not pair");
            break;
        }
        PhaseFigures direct = runPhase(server.port, false, DIRECT_SECONDS);
        double userBefore, systemBefore, userAfter, systemAfter;
        server.cpuSeconds(&userBefore, &systemBefore);
        PhaseFigures relayed = runPhase(server.port, true, RELAYED_SECONDS);
        server.cpuSeconds(&userAfter, &systemAfter);
        double user = userAfter - userBefore, cpu = user + systemAfter - systemBefore;
        state.counters["rooms"] = rooms;
        state.counters["relayed_per_s"] = static_cast<double>(relayed.received) / relayed.seconds;
        state.counters["relayed_lost_pct"] =
            100.0 * static_cast<double>(relayed.sent - relayed.received) / static_cast<double>(relayed.sent);
        state.counters["direct_lost_pct"] =
            100.0 * static_cast<double>(direct.sent - direct.received) / static_cast<double>(direct.sent);
        int32_t directMedian = percentile(direct.delaysUs, 0.5), relayedMedian = percentile(relayed.delaysUs, 0.5);
        state.counters["direct_delay_p50_us"] = directMedian;
        state.counters["direct_delay_p99_us"] = percentile(direct.delaysUs, 0.99);
        state.counters["relayed_delay_p50_us"] = relayedMedian;
        state.counters["relayed_delay_p99_us"] = percentile(relayed.delaysUs, 0.99);
        state.counters["added_delay_p50_us"] = relayedMedian - directMedian;
        // Two CPU seconds over a 10-second phase give 20 percent; spread over 800000 relayed
        // packets they give 2.5 us each.
        state.counters["server_cpu_pct"] = 100.0 * cpu / relayed.seconds;
        state.counters["server_user_pct"] = 100.0 * user / relayed.seconds;  // our code; the rest is the kernel's
        state.counters["server_cpu_us_per_datagram"] = 1e6 * cpu / static_cast<double>(relayed.received);
        // Memory has to be read while the server still runs, as its /proc entry goes with it.
        state.counters["server_rss_mb"] = server.memoryMb("VmRSS:");
        state.counters["server_peak_rss_mb"] = server.memoryMb("VmHWM:");
    }
    server.stop();
    for (int32_t i = 0; i < copyCount; ++i) close(copies[i].socket);
}

BENCHMARK(meetLoad)->Arg(500)->Arg(1000)->Arg(MAX_ROOMS)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
