// Network set-up as the user meets it: message boxes, their texts and captions, and exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/peer.h"
#include "net/watchdog.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "platform/sockets.h"
#include "platform/window.h"
#include "shell/clock.h"
#include "tests/support/bound_port.h"

namespace {

struct HarnessRun {
    int exitCode;
    std::string errors;  // the headless backend prints each box as "caption: text"
};

// Runs the harness with the given options and game arguments, capturing stderr.
HarnessRun runHarness(const std::vector<std::string>& options, const std::vector<std::string>& gameArguments,
                      unsigned limitSeconds = 20) {
    char path[] = "/tmp/zor_net_setup_XXXXXX";
    int file = mkstemp(path);
    std::vector<std::string> words = {ZOR_HEADLESS, "--frames", "2", "--no-audio"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("--");
    words.insert(words.end(), gameArguments.begin(), gameArguments.end());
    pid_t child = fork();
    if (child == 0) {
        dup2(file, 2);
        int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, 1);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        alarm(limitSeconds);  // a set-up that hangs fails the test instead of stalling it
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    HarnessRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ""};
    lseek(file, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) run.errors.append(buffer, static_cast<size_t>(n));
    close(file);
    unlink(path);
    return run;
}

std::string box(const char* caption, const char* text) { return std::string(caption) + ": " + text; }

// A socket on a port of 127.0.0.1 the system reports free; tests of several
// developers run on one machine at once and must not take each other's ports.
struct HeldPort {
    int32_t socket = socketOpenUdp(ipv4Address(127, 0, 0, 1), 0, nullptr);
    std::string port = std::to_string(boundPort(socket));
    // Lets the port go, for a harness that binds it itself.
    void release() {
        if (socket != SOCKET_NONE) socketClose(socket);
        socket = SOCKET_NONE;
    }
    ~HeldPort() { release(); }
};

// A port nobody holds right now.
std::string freePort() { return HeldPort().port; }

// A name of one 100-character label: refused by the resolver itself, so the
// test sends no query anywhere.
const std::string UNKNOWN_HOST(100, 'q');

TEST(NetworkSetUp, everyFailureShowsItsMessageAndEndsWithItsCode) {
    const std::string longHost(MAX_HOST_CHARS + 1, 'h');
    HeldPort held;
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* text;
        int exitCode;
    } cases[] = {
        {"a tab only", {"\t"}, TEXT_BAD_PARAMETERS, EXIT_BAD_PARAMETERS},
        {"four arguments", {"127.0.0.1", "21110", "127.0.0.1", "21111"}, TEXT_BAD_PARAMETERS, EXIT_BAD_PARAMETERS},
        {"own port 0", {"127.0.0.1", "0", "127.0.0.1", "21111", "28800"}, TEXT_BAD_PARAMETERS, EXIT_BAD_PARAMETERS},
        {"opponent port 0", {"127.0.0.1", "21110", "127.0.0.1", "0", "28800"}, TEXT_BAD_PARAMETERS,
         EXIT_BAD_PARAMETERS},
        {"a port that is no number", {"127.0.0.1", "x", "127.0.0.1", "21111", "28800"}, TEXT_BAD_PARAMETERS,
         EXIT_BAD_PARAMETERS},
        {"11 bits per second", {"127.0.0.1", "21110", "127.0.0.1", "21111", "11"}, TEXT_BAD_PARAMETERS,
         EXIT_BAD_PARAMETERS},
        {"negative bits per second", {"127.0.0.1", "21110", "127.0.0.1", "21111", "-9600"}, TEXT_BAD_PARAMETERS,
         EXIT_BAD_PARAMETERS},
        {"a host of 128 characters", {longHost, "21110", "127.0.0.1", "21111", "28800"}, TEXT_BAD_PARAMETERS,
         EXIT_BAD_PARAMETERS},
        {"unknown own host", {UNKNOWN_HOST, "21110", "127.0.0.1", "21111", "28800"}, TEXT_OWN_HOST_UNKNOWN,
         EXIT_OWN_HOST_UNKNOWN},
        {"unknown opponent host", {"127.0.0.1", "21110", UNKNOWN_HOST, "21111", "28800"},
         TEXT_OPPONENT_HOST_UNKNOWN, EXIT_OPPONENT_HOST_UNKNOWN},
        {"an IPv6 opponent for an IPv4 address", {"127.0.0.1", "21110", "::1", "21111", "28800"},
         TEXT_OPPONENT_HOST_UNKNOWN, EXIT_OPPONENT_HOST_UNKNOWN},
        {"an own address of no interface here", {"192.0.2.77", "21110", "127.0.0.1", "21111", "28800"},
         TEXT_ADDRESS_NOT_HERE, EXIT_CANNOT_BIND},
        {"an own port another program holds", {"127.0.0.1", held.port, "127.0.0.1", "21111", "28800"},
         TEXT_PORT_IN_USE, EXIT_CANNOT_BIND},
    };
    for (const Case& c : cases) {
        HarnessRun run = runHarness({}, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_NE(run.errors.find(box(NET_CAPTION, c.text)), std::string::npos) << c.what << "\n" << run.errors;
        // Failures come before the connection attempt: no notice.
        EXPECT_EQ(run.errors.find(NOTICE_CAPTION), std::string::npos) << c.what;
    }
}

TEST(NetworkSetUp, escapeDuringTheAttemptAbortsWithCodeNine) {
    HarnessRun run = runHarness({"--keys", "0:ESCAPE"}, {"127.0.0.1", freePort(), "127.0.0.1", freePort(), "28800"});
    EXPECT_EQ(run.exitCode, EXIT_CONNECTION_ABORTED);
    size_t notice = run.errors.find(box(NOTICE_CAPTION, TEXT_CONNECTION_NOTICE));
    size_t aborted = run.errors.find(box(NET_CAPTION, TEXT_CONNECTION_ABORTED));
    ASSERT_NE(notice, std::string::npos) << run.errors;
    ASSERT_NE(aborted, std::string::npos) << run.errors;
    EXPECT_LT(notice, aborted);
    EXPECT_EQ(run.errors.find(TEXT_NO_CONNECTION), std::string::npos);
}

TEST(NetworkSetUp, thirtySecondsWithoutAnswerAskAndCancelAbortsWithCodeNine) {
    // Nobody answers at the opponent's port: the leader pings into the void.
    // Both ports are taken from the system at once, so they differ; the higher
    // is this copy's own, so it leads. The test holds the opponent's through
    // the run, so no other program can take it and answer from it.
    HeldPort first, second;
    const bool firstHigher = std::stoi(first.port) > std::stoi(second.port);
    HeldPort& own = firstHigher ? first : second;
    const HeldPort& opponent = firstHigher ? second : first;
    own.release();
    HarnessRun run =
        runHarness({"--answer", "cancel"}, {"127.0.0.1", own.port, "127.0.0.1", opponent.port, "28800"}, 60);
    EXPECT_EQ(run.exitCode, EXIT_CONNECTION_ABORTED);
    size_t question = run.errors.find(box(NET_CAPTION, TEXT_NO_CONNECTION));
    size_t aborted = run.errors.find(box(NET_CAPTION, TEXT_CONNECTION_ABORTED));
    ASSERT_NE(question, std::string::npos) << run.errors;
    ASSERT_NE(aborted, std::string::npos) << run.errors;
    EXPECT_LT(question, aborted);
}

TEST(NetworkSetUp, singlePlayShowsNoBox) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
        HarnessRun run = runHarness({}, arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors.find("ZOR-3D-NET"), std::string::npos) << run.errors;
    }
}

// The watchdog in this process: the deadline is put in the past instead of
// waiting 30 seconds.
struct LinkWatch : ::testing::Test {
    PeerLink saved;
    void SetUp() override {
        saved = peerLink;
        headlessReleaseAllKeys();
        headlessSetAnswer(MESSAGE_ANSWER_OK);
        headlessAdvanceClock(1000);  // a deadline one millisecond ago must exist
    }
    void TearDown() override {
        peerLink = saved;
        headlessReleaseAllKeys();
        headlessSetAnswer(MESSAGE_ANSWER_OK);
        // A box shown before any window makes the backend's clock follow real
        // time until a window exists; the other tests of this binary want the
        // virtual clock back.
        windowCreate(512, 384, nullptr);
        windowDestroy();
    }
};

TEST_F(LinkWatch, theNoticeArmsThirtySecondsAndAWatchBeforeThenReturnsQuietly) {
    checkLink(false);
    EXPECT_EQ(peerLink.linkDeadline, localTime() + LINK_DEADLINE_MS);
    headlessSetAnswer(MESSAGE_ANSWER_CANCEL);  // would end the process if asked
    checkLink(true);
    headlessAdvanceClock(LINK_DEADLINE_MS - 5000);
    checkLink(true);
    SUCCEED();
}

TEST_F(LinkWatch, retryAfterTheDeadlineGivesAnotherThirtySeconds) {
    peerLink.linkDeadline = localTime() - 1;
    headlessSetAnswer(MESSAGE_ANSWER_RETRY);
    checkLink(true);
    EXPECT_EQ(peerLink.linkDeadline, localTime() + LINK_DEADLINE_MS);
}

TEST_F(LinkWatch, cancelAfterTheDeadlineAbortsWithCodeNine) {
    peerLink.linkDeadline = localTime() - 1;
    headlessSetAnswer(MESSAGE_ANSWER_CANCEL);
    EXPECT_EXIT(checkLink(true), ::testing::ExitedWithCode(EXIT_CONNECTION_ABORTED),
                "ZOR-3D-NET: No Connection For 30 Seconds\\.\\.\\. Retry\\?(.|\n)*ZOR-3D-NET: Connection Aborted!");
}

TEST_F(LinkWatch, escapeAbortsBeforeTheDeadlineIsLookedAt) {
    peerLink.linkDeadline = localTime() + LINK_DEADLINE_MS;
    headlessSetKey(KEY_CODE_ESCAPE, true);
    EXPECT_EXIT(checkLink(true), ::testing::ExitedWithCode(EXIT_CONNECTION_ABORTED),
                "ZOR-3D-NET: Connection Aborted!");
}

}  // namespace
