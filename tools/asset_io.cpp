// Host-side reading and writing of the source asset files: PGM, WAV, PNG and the ship model text.
#include "tools/asset_io.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps line-end translation away from the bytes, which the PNG, WAV and P5 readers
// address by offset. An empty file succeeds with an empty vector, so each reader that calls this
// tests the size before it looks at a signature.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open file";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Replaces whatever the file held. The writers build the whole output in memory first, so lengths
// and checksums are settled before the file is opened.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// ---- PGM ----

// Reads one header number, skipping white space and # comments.
bool pgmNumber(const std::vector<uint8_t>& b, size_t& pos, int& value) {
    // Repeats because a comment can be followed by more white space or another comment; the loop
    // ends at the first byte that starts neither.
    for (;;) {
        while (pos < b.size() && std::isspace(b[pos])) pos++;
        if (pos < b.size() && b[pos] == '#') {
            while (pos < b.size() && b[pos] != '\n') pos++;
            continue;
        }
        break;
    }
    // A minus sign or a letter fails here, as does the end of the data, so a number that is
    // returned is never negative. On failure value stays untouched, though pos may have moved.
    if (pos >= b.size() || !std::isdigit(b[pos])) return false;
    long v = 0;
    while (pos < b.size() && std::isdigit(b[pos])) {
        v = v * 10 + (b[pos] - '0');
        // Checked after each digit, so v cannot overflow however long the digit run is. 1000000
        // itself still passes.
        if (v > 1000000) return false;
        pos++;
    }
    // pos is left on the byte just after the last digit; readPgm relies on this to find where
    // binary pixels start.
    value = static_cast<int>(v);
    return true;
}

// ---- little-endian helpers ----

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before the shift, because a value of 128 or more shifted by
// 24 would reach the sign bit of an int.
uint32_t be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// RIFF fields are little-endian, so the low byte goes first: 36 becomes 24 00 00 00 in hex.
void putLe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Keeps the low 16 bits of v and drops the rest. It serves the WAV fields and also the block
// lengths in writePng, which deflate stores low byte first.
void putLe16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// PNG lengths, sizes and checksums, and the closing Adler sum of a zlib stream, are big-endian: 13
// becomes 00 00 00 0D in hex.
void putBe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; i--) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// ---- PNG: CRC, Adler and inflate ----

uint32_t crc32Of(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        // Built on the first call and kept. Each entry is the effect of one byte pushed through
        // eight steps of the bit-reversed polynomial, so the loop below handles a byte per lookup.
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Two running sums modulo 65521: a starts at 1 and adds the bytes, b adds up the successive values
// of a. Reducing at each step keeps both below 16 bits, so they pack into one word. For the single
// byte 5, a and b are both 6 and the result is 0x00060006.
uint32_t adler32Of(const std::vector<uint8_t>& d) {
    uint32_t a = 1, b = 0;
    for (uint8_t x : d) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Takes bits from the input lowest bit first, as deflate packs them. It holds a reference, so the
// input vector must outlive it. Bytes are fetched one at a time and just when needed, which leaves
// at most 7 unread bits in the buffer after a call.
struct BitReader {
    const std::vector<uint8_t>& in;
    size_t pos;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    // Never reset once set. bits returns 0 at the end of the input, which is also a valid value,
    // so callers need this flag to tell the two apart.
    bool overrun = false;
    // Asking for 0 bits reads nothing and returns 0, which lets length and distance codes without
    // extra bits share the general path. With 0xB5 as the next byte, bits(3) gives 5 and a
    // following bits(5) gives 22.
    int bits(int n) {
        while (bitCount < n) {
            if (pos >= in.size()) {
                overrun = true;
                return 0;
            }
            bitBuffer |= static_cast<uint32_t>(in[pos++]) << bitCount;
            bitCount += 8;
        }
        int v = static_cast<int>(bitBuffer & ((1u << n) - 1));
        bitBuffer >>= n;
        bitCount -= n;
        return v;
    }
};

// Canonical Huffman table: counts per length and symbols in code order.
struct Huffman {
    int counts[16] = {};
    // Sized for the largest alphabet pair a dynamic block can announce, 288 literal and length
    // codes plus 32 distance codes, though each table holds just one alphabet.
    int symbols[320] = {};
};

// Sorts symbols by code length and, within a length, by symbol number; that order defines the
// canonical codes, so the codes themselves need not be stored. Lengths 2, 1, 3, 3 for symbols 0 to
// 3 give the order 1, 0, 2, 3. Each length must be in 0..15.
bool buildHuffman(Huffman& h, const int* lengths, int n) {
    std::memset(h.counts, 0, sizeof h.counts);
    for (int i = 0; i < n; i++) h.counts[lengths[i]]++;
    // Length 0 marks a symbol that has no code. Clearing its count makes the symbols of length 1
    // start at offset 0.
    h.counts[0] = 0;
    int offsets[16] = {};
    for (int i = 1; i < 16; i++) offsets[i] = offsets[i - 1] + h.counts[i - 1];
    for (int i = 0; i < n; i++)
        if (lengths[i]) h.symbols[offsets[lengths[i]]++] = i;
    return true;
}

// Huffman codes are packed from their top bit, unlike other fields, so the code grows one bit at a
// time. At each length, first is the lowest code of that length and index its place in symbols.
// Returns -1 when input runs out or no code of up to 15 bits matches.
int decodeSymbol(BitReader& r, const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; len++) {
        code |= r.bits(1);
        if (r.overrun) return -1;
        int count = h.counts[len];
        // True when code lies within the count codes starting at first. With lengths 2, 1, 3, 3
        // and the bits 1, 1, 0, the test fails for code 1 and for code 3. At length 3, code and
        // first are both 6 and index is 2, which yields symbol 2.
        if (code - count < first) return h.symbols[index + (code - first)];
        index += count;
        // The first code of the next length is the one after the last code of this length,
        // doubled.
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

// Appends to out, which must start empty because back references are measured against its size.
// After a failure out may hold part of the data.
bool inflateZlib(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error) {
    static const int lengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int distBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                     193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    // The low four bits must name deflate, and the two header bytes read as a big-endian number
    // must be a multiple of 31. 0x78 0x01 is 30721, which is 991 times 31.
    if (in.size() < 2 || (in[0] & 0x0F) != 8 || ((in[0] << 8) | in[1]) % 31 != 0) {
        error = "bad zlib header";
        return false;
    }
    BitReader r{in, 2};
    int final = 0;
    while (!final) {
        final = r.bits(1);
        int type = r.bits(2);
        if (r.overrun) break;
        if (type == 0) {
            // Stored data begins at the next byte boundary. The buffer holds just the tail of the
            // byte that carried the block header, so clearing it drops the padding and leaves pos
            // on the length field.
            r.bitBuffer = 0;
            r.bitCount = 0;
            if (r.pos + 4 > in.size()) break;
            int len = le16(&in[r.pos]);
            r.pos += 4;
            if (r.pos + len > in.size()) break;
            out.insert(out.end(), in.begin() + static_cast<long>(r.pos), in.begin() + static_cast<long>(r.pos + len));
            r.pos += len;
            continue;
        }
        if (type == 3) {
            error = "bad deflate block";
            return false;
        }
        // Both tables belong to this block alone, but out carries on across blocks, so a match can
        // reach into data from an earlier block.
        Huffman lit, dist;
        int lengths[320];
        if (type == 1) {
            // The fixed code covers 288 symbols although 286 and 287 stand for no length. They are
            // needed to give the other codes their right values, and are refused further down if
            // they turn up.
            for (int i = 0; i < 288; i++) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            buildHuffman(lit, lengths, 288);
            for (int i = 0; i < 30; i++) lengths[i] = 5;
            buildHuffman(dist, lengths, 30);
        } else {
            // The three counts must be read in this order. Their largest values, 288 and 32,
            // together fill lengths exactly.
            int hlit = r.bits(5) + 257, hdist = r.bits(5) + 1, hclen = r.bits(4) + 4;
            static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            int codeLengths[19] = {};
            // The code lengths arrive in the permuted order of the table above, so the trailing
            // ones can be left out; those not sent stay 0.
            for (int i = 0; i < hclen; i++) codeLengths[order[i]] = r.bits(3);
            Huffman lenCodes;
            buildHuffman(lenCodes, codeLengths, 19);
            int n = 0;
            // Literal and distance lengths form one continuous list, so a repeat may run across
            // the border between them. They are split after the list is complete.
            while (n < hlit + hdist && !r.overrun) {
                int sym = decodeSymbol(r, lenCodes);
                if (sym < 0) break;
                if (sym < 16) {
                    lengths[n++] = sym;
                } else {
                    int repeat = 0, value = 0;
                    if (sym == 16) {
                        // A repeat of the previous length needs a previous length. Leaving the
                        // loop here, or on a repeat that would overshoot, keeps n short of the
                        // total, and the check after the loop reports it.
                        if (n == 0) break;
                        value = lengths[n - 1];
                        repeat = 3 + r.bits(2);
                    } else if (sym == 17) {
                        repeat = 3 + r.bits(3);
                    } else {
                        repeat = 11 + r.bits(7);
                    }
                    if (n + repeat > hlit + hdist) break;
                    while (repeat--) lengths[n++] = value;
                }
            }
            if (n != hlit + hdist) {
                error = "bad dynamic Huffman table";
                return false;
            }
            buildHuffman(lit, lengths, hlit);
            // Distance lengths start straight after the literal ones, and their symbols are
            // counted from 0 again.
            buildHuffman(dist, lengths + hlit, hdist);
        }
        for (;;) {
            int sym = decodeSymbol(r, lit);
            if (sym < 0) {
                error = "bad compressed data";
                return false;
            }
            if (sym < 256) {
                out.push_back(static_cast<uint8_t>(sym));
                continue;
            }
            if (sym == 256) break;
            sym -= 257;
            if (sym >= 29) {
                error = "bad length code";
                return false;
            }
            // Symbol 265 arrives here as 8: base 11 plus one extra bit, so a length of 11 or 12.
            // If the extra bits run out, the next decodeSymbol sees the overrun flag and fails.
            int len = lengthBase[sym] + r.bits(lengthExtra[sym]);
            int ds = decodeSymbol(r, dist);
            if (ds < 0 || ds >= 30) {
                error = "bad distance code";
                return false;
            }
            size_t d = static_cast<size_t>(distBase[ds] + r.bits(distExtra[ds]));
            // A match may not start before the first output byte. The smallest distance is 1, so
            // the copy below reads an element that exists.
            if (d > out.size()) {
                error = "distance too far back";
                return false;
            }
            // Copies byte by byte because source and target may overlap. With a distance of 1 and
            // a length of 4, the last byte is repeated four times; a block copy would read bytes
            // not written yet. The size grows with each push, which moves the source along.
            for (int i = 0; i < len; i++) out.push_back(out[out.size() - d]);
        }
    }
    if (r.overrun || !final) {
        error = "compressed data ends early";
        return false;
    }
    return true;
}

// Picks the neighbour closest to a + b - c, where a is left, b above and c upper left. Ties go to
// a, then b, an order the PNG format fixes. For 10, 20 and 12 the estimate is 18, at distances 8,
// 2 and 6, so the result is 20.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// The length field counts the data alone, while the checksum covers type and data. That is why
// start is taken after the length has been written. type must have four characters.
void pngChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    putBe32(file, static_cast<uint32_t>(data.size()));
    size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    putBe32(file, crc32Of(&file[start], file.size() - start));
}

}  // namespace

bool readPgm(const std::string& path, GreyImage& image, std::string& error) {
    std::vector<uint8_t> b;
    if (!readWholeFile(path, b, error)) return false;
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '2')) {
        error = "not a PGM file (P5 or P2 header expected)";
        return false;
    }
    bool plain = b[1] == '2';
    size_t pos = 2;
    int w, h, m;
    if (!pgmNumber(b, pos, w) || !pgmNumber(b, pos, h) || !pgmNumber(b, pos, m) || m < 1 || m > 255) {
        error = "bad PGM header (width, height and a maximum value of 1..255 expected)";
        return false;
    }
    image.width = w;
    image.height = h;
    image.maxValue = m;
    // Widened before multiplying, since two sides of up to 1000000 would overflow an int product.
    // The vector's size then sets how many pixels both branches below read.
    image.pixels.assign(static_cast<size_t>(w) * h, 0);
    if (plain) {
        for (auto& p : image.pixels) {
            int v;
            // Plain values are bounded by 255, so they fit a byte, and not by the header's
            // maximum. They are stored as read, without scaling to maxValue.
            if (!pgmNumber(b, pos, v) || v > 255) {
                error = "PGM pixel data ends early or holds a bad number";
                return false;
            }
            p = static_cast<uint8_t>(v);
        }
        return true;
    }
    pos++;  // the single white space after the maximum value
    // Bytes beyond the first picture are ignored.
    if (b.size() < pos + image.pixels.size()) {
        error = "PGM pixel data ends early";
        return false;
    }
    std::memcpy(image.pixels.data(), &b[pos], image.pixels.size());
    return true;
}

// Writes the binary form, whichever form the picture was read from. The caller must supply width
// times height pixels, as the vector is written as it stands.
bool writePgm(const std::string& path, const GreyImage& image) {
    std::string header = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n" +
                         std::to_string(image.maxValue) + "\n";
    std::vector<uint8_t> b(header.begin(), header.end());
    b.insert(b.end(), image.pixels.begin(), image.pixels.end());
    return writeWholeFile(path, b);
}

// Walks the chunks in whatever order they come and skips unknown ones. The format fields are
// passed on as found, without a test for 8-bit PCM, so callers must look at them before using the
// bytes.
bool readWav(const std::string& path, WaveData& wave, std::string& error) {
    std::vector<uint8_t> b;
    if (!readWholeFile(path, b, error)) return false;
    if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false, haveData = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        uint32_t size = le32(&b[pos + 4]);
        size_t body = pos + 8;
        // The loop condition ensures body is at most the file size, so the subtraction cannot
        // wrap. Comparing this way also avoids adding an untested size to an offset.
        if (size > b.size() - body) {
            error = "WAVE chunk runs past the end of the file";
            return false;
        }
        // Longer format chunks are accepted, but just their first 16 bytes are used.
        if (std::memcmp(&b[pos], "fmt ", 4) == 0 && size >= 16) {
            wave.formatTag = le16(&b[body]);
            wave.channels = le16(&b[body + 2]);
            wave.sampleRate = static_cast<int>(le32(&b[body + 4]));
            wave.bitsPerSample = le16(&b[body + 14]);
            haveFormat = true;
        } else if (std::memcmp(&b[pos], "data", 4) == 0) {
            wave.bytes.assign(b.begin() + static_cast<long>(body), b.begin() + static_cast<long>(body + size));
            haveData = true;
        }
        // Chunks begin at even offsets. A chunk of 5 bytes is followed by one pad byte that its
        // size does not count.
        pos = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) {
        error = "WAVE file lacks its fmt or data chunk";
        return false;
    }
    return true;
}

// The header is fixed to one channel of 8-bit PCM, so each byte in unsignedBytes is one sample.
bool writeWav(const std::string& path, int sampleRate, const std::vector<uint8_t>& unsignedBytes) {
    std::vector<uint8_t> b;
    uint32_t n = static_cast<uint32_t>(unsignedBytes.size());
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // Everything after this field: 36 header bytes, the samples and the pad byte. For 5 samples
    // that is 42, in a file of 50 bytes.
    putLe32(b, 36 + n + (n & 1));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe32(b, 16);
    putLe16(b, 1);
    putLe16(b, 1);
    putLe32(b, static_cast<uint32_t>(sampleRate));
    // Bytes per second, equal to the sample rate because a frame is one byte.
    putLe32(b, static_cast<uint32_t>(sampleRate));
    putLe16(b, 1);
    putLe16(b, 8);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    putLe32(b, n);
    b.insert(b.end(), unsignedBytes.begin(), unsignedBytes.end());
    if (n & 1) b.push_back(0);
    return writeWholeFile(path, b);
}

bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
    std::vector<uint8_t> b;
    if (!readWholeFile(path, b, error)) return false;
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (b.size() < 8 || std::memcmp(b.data(), signature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    int w = 0, h = 0, depth = 0, colour = 0, interlace = 0;
    std::vector<uint8_t> compressed;
    size_t pos = 8;
    bool ended = false;
    while (pos + 12 <= b.size() && !ended) {
        uint32_t len = be32(&b[pos]);
        // The 12 bytes are length, type and checksum. The loop condition has shown that they fit,
        // so the subtraction cannot wrap.
        if (len > b.size() - pos - 12) {
            error = "PNG chunk runs past the end of the file";
            return false;
        }
        const uint8_t* type = &b[pos + 4];
        const uint8_t* data = &b[pos + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && len >= 13) {
            w = static_cast<int>(be32(data));
            h = static_cast<int>(be32(data + 4));
            depth = data[8];
            colour = data[9];
            interlace = data[12];
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The zlib stream may be cut between IDAT chunks at any byte, so the pieces are joined
            // first and inflated as one.
            compressed.insert(compressed.end(), data, data + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        pos += 12 + len;
    }
    // Palette pictures, colour type 3, get 0 channels and are refused by the next test.
    int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
    // A missing IHDR leaves the sizes at 0 and is refused here too, as are sizes that turn
    // negative when converted to int. The limit of 4096 keeps the buffers below within bounds.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || depth != 8 || channels == 0 || interlace != 0) {
        error = "unsupported PNG (8-bit grey, grey+alpha, RGB or RGBA, not interlaced, expected)";
        return false;
    }
    std::vector<uint8_t> raw;
    if (!inflateZlib(compressed, raw, error)) {
        error = "PNG image data: " + error;
        return false;
    }
    size_t stride = static_cast<size_t>(w) * channels;
    if (raw.size() < (stride + 1) * h) {
        error = "PNG image data too short";
        return false;
    }
    std::vector<uint8_t> pixels(stride * h);
    // Rows must be rebuilt top down and left to right, because the predictors use finished bytes
    // from pixels and not the filtered ones from raw. Neighbours outside the picture count as 0.
    for (int y = 0; y < h; y++) {
        int filter = raw[y * (stride + 1)];
        const uint8_t* src = &raw[y * (stride + 1) + 1];
        uint8_t* dst = &pixels[y * stride];
        const uint8_t* up = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
        for (size_t i = 0; i < stride; i++) {
            // The left neighbour is the same channel of the previous pixel, so it lies channels
            // bytes back.
            int a = i >= static_cast<size_t>(channels) ? dst[i - channels] : 0;
            int u = up ? up[i] : 0;
            int c = (up && i >= static_cast<size_t>(channels)) ? up[i - channels] : 0;
            int p = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? u : filter == 3 ? (a + u) / 2 : paeth(a, u, c);
            if (filter > 4) {
                error = "bad PNG row filter";
                return false;
            }
            // The sum is taken modulo 256, as the filters require: a difference of 10 on a
            // prediction of 250 gives 4.
            dst[i] = static_cast<uint8_t>(src[i] + p);
        }
    }
    image.width = w;
    image.height = h;
    // Filling with 255 makes the picture opaque, so grey and RGB sources need no alpha step.
    image.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) {
        const uint8_t* s = &pixels[i * channels];
        uint8_t* d = &image.rgba[i * 4];
        if (channels <= 2) {
            d[0] = d[1] = d[2] = s[0];
            if (channels == 2) d[3] = s[1];
        } else {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (channels == 4) d[3] = s[3];
        }
    }
    return true;
}

// data must hold height rows of width times channels bytes. readPng can read the result back: it
// uses colour type 0 or 6, 8 bits and no interlacing.
bool writePng(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> file = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> header;
    putBe32(header, static_cast<uint32_t>(width));
    putBe32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 0), 0, 0, 0});
    pngChunk(file, "IHDR", header);
    // Rows with the "up" filter, then stored (uncompressed) deflate blocks.
    size_t stride = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; y++) {
        raw.push_back(2);
        for (size_t i = 0; i < stride; i++) {
            uint8_t up = y > 0 ? data[(y - 1) * stride + i] : 0;
            // readPng adds the byte above back on modulo 256. A 4 under a 250 is stored as 10.
            raw.push_back(static_cast<uint8_t>(data[y * stride + i] - up));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block's length field has 16 bits, so 70000 bytes become blocks of 65535 and 4465.
    // The extra condition lets an empty picture still produce one final block, which the stream
    // needs to end.
    for (size_t pos = 0; pos < raw.size() || raw.empty();) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        // The final flag is the lowest bit, and the block type for stored data is 0. The rest of
        // the byte is padding, so the length starts on a byte boundary.
        z.push_back(pos + n == raw.size() ? 1 : 0);
        putLe16(z, static_cast<uint32_t>(n));
        putLe16(z, static_cast<uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
        if (raw.empty()) break;
    }
    // The sum is over the uncompressed rows, filter bytes included, and not over the blocks.
    putBe32(z, adler32Of(raw));
    pngChunk(file, "IDAT", z);
    pngChunk(file, "IEND", {});
    return writeWholeFile(path, file);
}

// Compares the normal (b - a) x (c - a) with the direction from the inside segment to the
// triangle's centre. For (0,0,1), (1,0,1), (0,1,1) and an inside segment at the origin, the normal
// is (0,0,1) and the product is 1, so it faces out; swapping two vertices flips the sign. The
// indices must already be in range.
bool triangleFacesOut(const ShipModelPart& part, const ShipTriangle& t) {
    const ShipVertex& a = part.vertices[t.a];
    const ShipVertex& b = part.vertices[t.b];
    const ShipVertex& c = part.vertices[t.c];
    // Doubles are used because products of edges up to 65535 long do not fit an int.
    double e1[3] = {double(b.x - a.x), double(b.y - a.y), double(b.z - a.z)};
    double e2[3] = {double(c.x - a.x), double(c.y - a.y), double(c.z - a.z)};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double centre[3] = {(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0};
    // Nearest point of the inside segment to the triangle's centre.
    const int* s = part.inside;
    double d[3] = {double(s[3] - s[0]), double(s[4] - s[1]), double(s[5] - s[2])};
    double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double k = 0;
    // When both ends of the segment coincide, k stays 0 and the segment acts as a single point.
    if (dd > 0) {
        k = ((centre[0] - s[0]) * d[0] + (centre[1] - s[1]) * d[1] + (centre[2] - s[2]) * d[2]) / dd;
        // Clamping keeps the nearest point on the segment itself, so beyond an end the end point
        // is used.
        k = k < 0 ? 0 : k > 1 ? 1 : k;
    }
    double out[3] = {centre[0] - (s[0] + k * d[0]), centre[1] - (s[1] + k * d[1]), centre[2] - (s[2] + k * d[2])};
    // Strictly greater, so a triangle without area, whose normal is zero, fails as well.
    return n[0] * out[0] + n[1] * out[1] + n[2] * out[2] > 0;
}

bool readShipModel(const std::string& path, ShipModel& model, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open file";
        return false;
    }
    // Starts from an empty model, so nothing from an earlier read survives. After a failure the
    // model may be partly filled.
    model = ShipModel{};
    std::string line;
    int lineNumber = 0;
    // The part that inside, vertex and triangle lines add to. It points into the model's fixed
    // array, so it stays valid while the vectors grow.
    ShipModelPart* part = nullptr;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        lineNumber++;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        std::string extra;
        if (keyword == "part") {
            int index;
            std::string name;
            if (!(words >> index >> name) || index < 0 || index >= SHIP_MODEL_PARTS)
                return fail("'part N NAME' with N in 0..7 expected");
            // A part cannot be reopened, so by the time another part mirrors it, its vertices,
            // triangles and inside segment are complete.
            if (model.parts[index].defined) return fail("part " + std::to_string(index) + " defined twice");
            part = &model.parts[index];
            part->defined = true;
            part->name = name;
            std::string mirror;
            if (words >> mirror) {
                int source;
                // The part has been marked as defined by now, so naming itself needs its own test;
                // otherwise the loops below would append to the vectors they walk.
                if (mirror != "mirror" || !(words >> source) || source < 0 || source >= SHIP_MODEL_PARTS ||
                    !model.parts[source].defined || source == index)
                    return fail("'mirror N' must name a part defined above");
                // Mirrored across x = 0; reversing each triangle keeps it facing out.
                const ShipModelPart& from = model.parts[source];
                part->mirrorOf = source;
                for (const ShipVertex& v : from.vertices) part->vertices.push_back({-v.x, v.y, v.z, v.u, v.v});
                for (const ShipTriangle& t : from.triangles) part->triangles.push_back({t.a, t.c, t.b});
                // Entries 0 and 3 are the x values of the two end points. The segment has to move
                // with the vertices, or the outward test would measure from the wrong side.
                for (int i = 0; i < 6; i++) part->inside[i] = (i % 3 == 0) ? -from.inside[i] : from.inside[i];
                part = nullptr;  // a mirrored part takes no further lines
            }
        } else if (keyword == "inside" || keyword == "vertex" || keyword == "triangle") {
            if (!part) return fail("'" + keyword + "' outside a part (or after a mirrored part)");
            if (keyword == "inside") {
                for (int& v : part->inside)
                    if (!(words >> v)) return fail("'inside x1 y1 z1 x2 y2 z2' expected");
            } else if (keyword == "vertex") {
                ShipVertex v;
                if (!(words >> v.x >> v.y >> v.z >> v.u >> v.v)) return fail("'vertex x y z u v' expected");
                if (v.x < -32768 || v.x > 32767 || v.y < -32768 || v.y > 32767 || v.z < -32768 || v.z > 32767)
                    return fail("vertex coordinate outside 16 bits");
                if (v.u < 0 || v.u > 255 || v.v < 0 || v.v > 255) return fail("texture coordinate outside 0..255");
                part->vertices.push_back(v);
            } else {
                ShipTriangle t;
                if (!(words >> t.a >> t.b >> t.c)) return fail("'triangle a b c' expected");
                int n = static_cast<int>(part->vertices.size());
                if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= n || t.b >= n || t.c >= n)
                    return fail("triangle names a vertex not defined above in this part");
                part->triangles.push_back(t);
            }
        } else {
            return fail("unknown keyword '" + keyword + "'");
        }
        // Catches surplus words and also fractions: in "triangle 0 1 2.5" the number stops at 2
        // and ".5" is left over.
        if (words >> extra) return fail("unexpected text '" + extra + "'");
    }
    // These checks wait until the whole text is read, because an inside line may come after the
    // triangles it affects. Mirrored parts go through them too.
    for (int p = 0; p < SHIP_MODEL_PARTS; p++) {
        ShipModelPart& mp = model.parts[p];
        std::string where = "part " + std::to_string(p);
        if (!mp.defined || mp.vertices.empty() || mp.triangles.empty()) {
            error = where + " is missing or empty";
            return false;
        }
        // The game moves the flame tip, vertex 4 of part 7, before each drawing.
        if (p == 7 && mp.vertices.size() < 5) {
            error = where + " (the engine flame) needs its tip, vertex 4";
            return false;
        }
        if (mp.vertices.size() > 65535) {
            error = where + " has too many vertices";
            return false;
        }
        for (size_t i = 0; i < mp.triangles.size(); i++) {
            const ShipTriangle& t = mp.triangles[i];
            std::string tri = where + " (" + mp.name + "), triangle " + std::to_string(i) + " (" +
                              std::to_string(t.a) + " " + std::to_string(t.b) + " " + std::to_string(t.c) + ")";
            // Such a triangle would fail the outward test anyway; testing first gives a clearer
            // message. Different vertices at the same position are left to the outward test.
            if (t.a == t.b || t.b == t.c || t.a == t.c) {
                error = tri + " repeats a vertex";
                return false;
            }
            if (!triangleFacesOut(mp, t)) {
                error = tri + " faces inwards (or is degenerate)";
                return false;
            }
        }
    }
    return true;
}

// The header goes out as given, so for readShipModel to accept the result it must consist of blank
// lines and # comments. Part names must be single words for the same reason.
bool writeShipModel(const std::string& path, const ShipModel& model, const std::string& header) {
    std::ofstream out(path);
    if (!out) return false;
    out << header;
    for (int p = 0; p < SHIP_MODEL_PARTS; p++) {
        const ShipModelPart& mp = model.parts[p];
        out << "\npart " << p << " " << mp.name;
        if (mp.mirrorOf >= 0) {
            // A mirrored part is saved as a reference, without its own vertices or triangles.
            // Parts are written in number order and the reader wants the source defined first, so
            // the source needs the lower number.
            out << " mirror " << mp.mirrorOf << "\n";
            continue;
        }
        out << "\n";
        out << "inside";
        for (int v : mp.inside) out << " " << v;
        out << "\n";
        for (const ShipVertex& v : mp.vertices)
            out << "vertex " << v.x << " " << v.y << " " << v.z << " " << v.u << " " << v.v << "\n";
        for (const ShipTriangle& t : mp.triangles) out << "triangle " << t.a << " " << t.b << " " << t.c << "\n";
    }
    return static_cast<bool>(out);
}
