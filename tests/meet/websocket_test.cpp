// The page's WebSocket: upgrade requests and frames, good and hostile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "meet/websocket.h"

namespace {

// These tests drive a WebSocket server's two parsing stages and its two writers with bytes built
// in memory, without a network. The upgrade tests derive their requests from one good request by
// changing a single part, so a refusal can be traced to that part. The frame tests build masked
// client frames with clientFrame, whose payload is a known counting pattern, and check what
// parseFrame reports and leaves in the buffer. Results are WS_DONE, WS_NEED_MORE for input cut
// short, WS_BAD for a breach of the rules and WS_TOO_BIG for excess length.
const std::string GOOD_REQUEST =
    "GET /meet HTTP/1.1\r\nHost: meet.example\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: http://x\r\n\r\n";

// Leaves out the last parameter, the required site, so these requests are judged under its
// default. The tests about origins call parseUpgradeRequest directly.
int32_t parse(const std::string& text, int32_t* used, char accept[WS_ACCEPT_CHARS]) {
    return parseUpgradeRequest(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), used,
                               accept);
}

TEST(WebSocketUpgrade, answersTheStandardKeyWithItsAcceptValue) {
    char accept[WS_ACCEPT_CHARS];
    int32_t used = 0;
    // One byte of a following frame comes in the same read. The parser must stop at the blank line
    // and leave that byte uncounted, or the first frame would be lost.
    std::string withFrame = GOOD_REQUEST + "\x82";
    ASSERT_EQ(parse(withFrame, &used, accept), WS_DONE);
    EXPECT_EQ(used, static_cast<int32_t>(GOOD_REQUEST.size()));
    // The length is given because accept is compared as exactly WS_ACCEPT_CHARS characters, with
    // no terminator expected.
    EXPECT_EQ(std::string(accept, WS_ACCEPT_CHARS), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    uint8_t reply[160];
    std::string text(reinterpret_cast<char*>(reply), static_cast<size_t>(writeUpgradeReply(accept, reply)));
    // rfind from position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(text.rfind("HTTP/1.1 101 ", 0), 0u);
    // The doubled line end is part of the match: the accept header must be the last one and the
    // blank line must follow it.
    EXPECT_NE(text.find("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n"), std::string::npos);
}

TEST(WebSocketUpgrade, refusesRequestsThatAreNotAPagesUpgrade) {
    // Removes one whole header, from its name through its line end, so the lines around it stay
    // well formed.
    auto without = [](const char* line) {
        std::string r = GOOD_REQUEST;
        size_t at = r.find(line);
        return r.erase(at, r.find("\r\n", at) + 2 - at);
    };
    // Changes the first occurrence only. The text must be present, since replace throws when find
    // returns npos.
    auto replaced = [](const char* from, const char* to) {
        std::string r = GOOD_REQUEST;
        return r.replace(r.find(from), std::strlen(from), to);
    };
    // The short key is valid base64 but decodes to 10 bytes instead of 16; the key with a blank
    // keeps its 24 characters, so length alone can't refuse it. The incomplete request lacks just
    // its final blank line. The two oversize requests differ in that one never ends its header
    // line, while the other is complete but too long.
    struct Case {
        const char* what;
        std::string request;
        int32_t result;
    } cases[] = {
        {"no upgrade header", without("Upgrade:"), WS_BAD},
        {"no connection upgrade", without("Connection:"), WS_BAD},
        {"no key", without("Sec-WebSocket-Key:"), WS_BAD},
        {"no version", without("Sec-WebSocket-Version:"), WS_BAD},
        {"old version", replaced("Version: 13", "Version: 8"), WS_BAD},
        {"short key", replaced("dGhlIHNhbXBsZSBub25jZQ==", "dGhlIHNhbXBsZQ=="), WS_BAD},
        {"key with a blank inside", replaced("dGhlIHNhbXBsZSBub25jZQ==", "dGhlIHNhbXBsZSBub25j Q=="), WS_BAD},
        {"a POST", replaced("GET ", "POST "), WS_BAD},
        {"upgrade to something else", replaced("Upgrade: websocket", "Upgrade: websockets"), WS_BAD},
        {"incomplete", GOOD_REQUEST.substr(0, GOOD_REQUEST.size() - 2), WS_NEED_MORE},
        {"endless headers", "GET / HTTP/1.1\r\n" + std::string(WS_MAX_REQUEST_BYTES, 'x'), WS_TOO_BIG},
        {"a long header", replaced("Origin: http://x", ("Origin: " + std::string(WS_MAX_REQUEST_BYTES, 'o')).c_str()),
         WS_TOO_BIG},
    };
    for (const Case& c : cases) {
        char accept[WS_ACCEPT_CHARS];
        // An arbitrary mark that no parse would produce: it must survive, showing that used is
        // written only on success.
        int32_t used = -7;
        EXPECT_EQ(parse(c.request, &used, accept), c.result) << c.what;
        EXPECT_EQ(used, -7) << c.what;
    }
}

TEST(WebSocketUpgrade, takesOnlyPagesOfTheRequiredSite) {
    // Swaps the whole Origin line for the given text, so callers supply their own line ends, and
    // an empty text removes the header.
    auto withOrigin = [](const std::string& lines) {
        std::string r = GOOD_REQUEST;
        size_t at = r.find("Origin: http://x\r\n");
        return r.replace(at, std::strlen("Origin: http://x\r\n"), lines);
    };
    // The longer and shorter names rule out a comparison by prefix in either direction. With two
    // Origin lines the request is refused although the second one matches. An empty required site
    // turns the check off.
    struct Case {
        const char* what;
        const char* required;
        std::string request;
        int32_t result;
    } cases[] = {
        {"the site", "https://zor.example", withOrigin("Origin: https://zor.example\r\n"), WS_DONE},
        {"the site in capitals", "https://zor.example", withOrigin("Origin: HTTPS://ZOR.Example\r\n"), WS_DONE},
        {"another site", "https://zor.example", GOOD_REQUEST, WS_BAD},
        {"a longer name", "https://zor.example", withOrigin("Origin: https://zor.example.net\r\n"), WS_BAD},
        {"a shorter name", "https://zor.example", withOrigin("Origin: https://zor.exampl\r\n"), WS_BAD},
        {"no origin", "https://zor.example", withOrigin(""), WS_BAD},
        {"a second origin", "https://zor.example",
         withOrigin("Origin: http://x\r\nOrigin: https://zor.example\r\n"), WS_BAD},
        {"none required", "", GOOD_REQUEST, WS_DONE},
        {"none required, none sent", "", withOrigin(""), WS_DONE},
    };
    for (const Case& c : cases) {
        char accept[WS_ACCEPT_CHARS];
        int32_t used = 0;
        EXPECT_EQ(parseUpgradeRequest(reinterpret_cast<const uint8_t*>(c.request.data()),
                                      static_cast<int32_t>(c.request.size()), &used, accept, c.required),
                  c.result)
            << c.what;
    }
}

// A client frame: FIN and opcode, the mask bit, the length forms, a mask key.
std::string clientFrame(uint8_t first, int32_t length, bool masked = true) {
    // The first byte is taken as given, so callers can also build frames with a wrong opcode, a
    // missing FIN or a reserved bit.
    std::string f(1, static_cast<char>(first));
    uint8_t maskBit = masked ? 0x80 : 0;
    // Lengths up to 125 sit in the second byte itself; 126 there announces two length bytes and
    // 127 announces eight, high byte first. For example, 619 becomes 126, 0x02, 0x6B.
    if (length < 126) {
        f += static_cast<char>(maskBit | length);
    } else if (length < 65536) {
        f += static_cast<char>(maskBit | 126);
        f += static_cast<char>(length >> 8);
        f += static_cast<char>(length & 0xFF);
    } else {
        f += static_cast<char>(maskBit | 127);
        // An int32_t length below 2^24 needs only the last three of the eight bytes: 70000 ends in
        // 0x01, 0x11, 0x70.
        f += std::string(5, '\0');
        f += static_cast<char>(length >> 16);
        f += static_cast<char>(length >> 8);
        f += static_cast<char>(length & 0xFF);
    }
    if (masked) f += "\x11\x22\x33\x44";
    // Payload byte i is i modulo 256, XORed with key byte i modulo 4. Byte 5 is therefore sent as
    // 0x05 ^ 0x22 = 0x27. Without a mask the payload is still scrambled, which doesn't matter to a
    // test that expects refusal.
    for (int32_t i = 0; i < length; ++i) f += static_cast<char>((i & 0xFF) ^ "\x11\x22\x33\x44"[i & 3]);
    return f;
}

TEST(WebSocketFrames, aMaskedBinaryFrameIsUnmaskedInPlace) {
    // The lengths lie on both sides of the step from the one-byte to the two-byte form, with the
    // empty payload and the largest one allowed at the ends.
    for (int32_t length : {0, 5, 125, 126, 619, WS_MAX_PAYLOAD_BYTES}) {
        std::string f = clientFrame(0x82, length);
        WsFrame frame;
        ASSERT_EQ(parseFrame(reinterpret_cast<uint8_t*>(f.data()), static_cast<int32_t>(f.size()), &frame), WS_DONE)
            << length;
        EXPECT_EQ(frame.opcode, WS_BINARY);
        EXPECT_EQ(frame.payloadBytes, length);
        EXPECT_EQ(frame.headerBytes + length, static_cast<int32_t>(f.size()));
        // Reads the same buffer that was parsed, since the unmasked payload replaces the masked
        // one there.
        for (int32_t i = 0; i < length; ++i) ASSERT_EQ(static_cast<uint8_t>(f[frame.headerBytes + i]), i & 0xFF);
        // Every cut short of the whole waits for more, the header included.
        for (int32_t cut = 0; cut < static_cast<int32_t>(f.size()); cut += 1 + cut / 8) {
            // Each cut starts from a fresh frame because f has already been unmasked. The stride
            // is 1 + cut / 8, so cuts go byte by byte up to 8, then 10, 12 and on in growing
            // steps, which keeps the largest frame quick.
            std::string part = clientFrame(0x82, length).substr(0, static_cast<size_t>(cut));
            EXPECT_EQ(parseFrame(reinterpret_cast<uint8_t*>(part.data()), cut, &frame), WS_NEED_MORE) << cut;
        }
    }
}

TEST(WebSocketFrames, refusesWhatAPagesGameNeverSends) {
    // In the first byte 0x80 is FIN, 0x40 a reserved bit and the low four bits the opcode. A ping
    // is a control frame, limited to 125 bytes, so 126 is refused. Both oversize frames are cut
    // off early: the declared length alone must refuse them, before the payload arrives.
    struct Case {
        const char* what;
        std::string bytes;
        int32_t result;
    } cases[] = {
        {"unmasked", clientFrame(0x82, 4, false), WS_BAD},
        {"text", clientFrame(0x81, 4), WS_BAD},
        {"first fragment", clientFrame(0x02, 4), WS_BAD},
        {"continuation", clientFrame(0x80, 4), WS_BAD},
        {"reserved bit", clientFrame(0xC2, 4), WS_BAD},
        {"unknown opcode", clientFrame(0x83, 4), WS_BAD},
        {"long ping", clientFrame(0x89, 126), WS_BAD},
        {"one byte over the limit", clientFrame(0x82, WS_MAX_PAYLOAD_BYTES + 1).substr(0, 8), WS_TOO_BIG},
        {"eight-byte length", clientFrame(0x82, 70000).substr(0, 14), WS_TOO_BIG},
    };
    for (const Case& c : cases) {
        // parseFrame needs writable bytes and the case is const, so it works on a copy.
        std::string b = c.bytes;
        WsFrame frame;
        EXPECT_EQ(parseFrame(reinterpret_cast<uint8_t*>(b.data()), static_cast<int32_t>(b.size()), &frame), c.result)
            << c.what;
    }
}

TEST(WebSocketFrames, serverHeadersUseTheShortestLengthForm) {
    uint8_t header[WS_MAX_HEADER_BYTES];
    EXPECT_EQ(writeFrameHeader(WS_BINARY, 125, header), 2);
    EXPECT_EQ(header[0], 0x82);
    // Equal to 125 exactly, so the mask bit is clear, as it must be in frames from a server.
    EXPECT_EQ(header[1], 125);
    EXPECT_EQ(writeFrameHeader(WS_BINARY, 619, header), 4);
    EXPECT_EQ(header[1], 126);
    // Joins the two length bytes, high one first: 2 * 256 + 107 = 619.
    EXPECT_EQ(header[2] << 8 | header[3], 619);
}

}  // namespace
