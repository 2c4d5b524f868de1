// The player's settings, and the text form of the kept files.
#include "core/settings.h"

#include <cstring>

// Holds the player's settings and turns them, and the high score, into short text and back. Both
// kinds go through a table of StoredField entries: parsing lets parseFields fill the table and
// copies it out on success, while formatting fills it from the caller's values and formatFields
// writes one line per entry.
Settings settings = DEFAULT_SETTINGS;
bool gamePaused;
PlayerNotice playerNotice;
uint32_t playerNoticeEnd;

namespace {

const char* const SETTINGS_HEADER = "zor settings 1";
const char* const HIGH_SCORE_HEADER = "zor high score 1";

// One line of a kept file. parseFields checks low and high, both inclusive; formatFields reads
// just name and value, so the format functions leave the range at 0.
struct StoredField {
    const char* name;
    uint32_t low, high;  // accepted values
    uint32_t value;
};

// Lengths are compared before the bytes, so a prefix such as "vol" does not match "volume" and
// word is not read past its end.
bool sameWord(const uint8_t* at, int32_t length, const char* word) {
    return static_cast<int32_t>(std::strlen(word)) == length && std::memcmp(at, word, static_cast<size_t>(length)) == 0;
}

// Reads bytes as header line then "name value" lines into fields. Every
// byte must be printable ASCII or a line end (\n or \r\n); a value must be decimal, below
// 2^32 and within its field's range; a known name must not come twice.
bool parseFields(const uint8_t* bytes, int32_t count, const char* header, StoredField* fields, int32_t fieldCount) {
    if (bytes == nullptr || count <= 0 || count > STORED_TEXT_CAPACITY) return false;
    // One flag per table entry, so fieldCount must not exceed 8.
    bool seen[8] = {};
    int32_t at = 0;
    bool first = true;
    while (at < count) {
        int32_t end = at;
        while (end < count && bytes[end] != '\n') {
            bool lineEnd = bytes[end] == '\r' && end + 1 < count && bytes[end + 1] == '\n';
            if ((bytes[end] < 0x20 || bytes[end] > 0x7E) && !lineEnd) return false;
            end++;
        }
        int32_t stop = end;
        // The loop above lets \r through only directly before \n, so this drops just the line
        // end's own \r.
        if (stop > at && bytes[stop - 1] == '\r') stop--;
        if (first) {
            if (!sameWord(bytes + at, stop - at, header)) return false;
            first = false;
        } else if (stop > at) {
            int32_t space = at;
            while (space < stop && bytes[space] != ' ') space++;
            // Needs a name and at least one value byte: for "volume " space is 6 and stop is 7, so
            // the line is refused.
            if (space == at || space + 1 >= stop) return false;
            uint64_t value = 0;
            for (int32_t k = space + 1; k < stop; k++) {
                if (bytes[k] < '0' || bytes[k] > '9') return false;
                value = value * 10 + static_cast<uint64_t>(bytes[k] - '0');
                // Checking after each digit keeps value small enough that the next multiplication
                // cannot overflow 64 bits, however many digits follow.
                if (value > 0xFFFFFFFFull) return false;
            }
            for (int32_t f = 0; f < fieldCount; f++) {
                if (!sameWord(bytes + at, space - at, fields[f].name)) continue;
                if (seen[f] || value < fields[f].low || value > fields[f].high) return false;
                seen[f] = true;
                fields[f].value = static_cast<uint32_t>(value);
            }
        }
        at = end + 1;
    }
    return !first;
}

int32_t formatFields(const char* header, const StoredField* fields, int32_t fieldCount, uint8_t* out, int32_t capacity) {
    char text[STORED_TEXT_CAPACITY];
    int32_t length = 0;
    auto put = [&](const char* s) {
        for (; *s != '\0' && length < STORED_TEXT_CAPACITY; s++) text[length++] = *s;
    };
    put(header);
    put("\n");
    for (int32_t f = 0; f < fieldCount; f++) {
        char digits[12];
        int32_t n = 0;
        uint32_t v = fields[f].value;
        // Digits come out lowest first: 128 gives 8, 2, 1 and is reversed below. Testing v after
        // the first digit makes 0 print as "0".
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        char number[12];
        for (int32_t k = 0; k < n; k++) number[k] = digits[n - 1 - k];
        number[n] = '\0';
        put(fields[f].name);
        put(" ");
        put(number);
        put("\n");
    }
    // Text longer than capacity is not copied in part: out stays untouched and the length returned
    // is 0.
    if (length > capacity) return 0;
    std::memcpy(out, text, static_cast<size_t>(length));
    return length;
}

}  // namespace

int32_t outputVolume() { return settings.muted != 0 ? 0 : settings.volume; }

StoredTextResult parseSettings(const uint8_t* bytes, int32_t count, Settings* out) {
    StoredField fields[] = {{"volume", 0, VOLUME_FULL, static_cast<uint32_t>(DEFAULT_SETTINGS.volume)},
                            {"muted", 0, 1, static_cast<uint32_t>(DEFAULT_SETTINGS.muted)},
                            {"fullscreen", 0, 1, static_cast<uint32_t>(DEFAULT_SETTINGS.fullscreen)},
                            {"gentle-flashes", 0, 1, static_cast<uint32_t>(DEFAULT_SETTINGS.gentleFlashes)}};
    *out = DEFAULT_SETTINGS;
    // On failure the table may be half filled, so none of it is copied and *out keeps the defaults
    // set above. The indices below follow the table's order.
    if (!parseFields(bytes, count, SETTINGS_HEADER, fields, 4)) return STORED_TEXT_DAMAGED;
    out->volume = static_cast<int32_t>(fields[0].value);
    out->muted = static_cast<int32_t>(fields[1].value);
    out->fullscreen = static_cast<int32_t>(fields[2].value);
    out->gentleFlashes = static_cast<int32_t>(fields[3].value);
    return STORED_TEXT_OK;
}

int32_t formatSettings(const Settings& s, uint8_t* out, int32_t capacity) {
    const StoredField fields[] = {{"volume", 0, 0, static_cast<uint32_t>(s.volume)},
                                  {"muted", 0, 0, static_cast<uint32_t>(s.muted)},
                                  {"fullscreen", 0, 0, static_cast<uint32_t>(s.fullscreen)},
                                  {"gentle-flashes", 0, 0, static_cast<uint32_t>(s.gentleFlashes)}};
    return formatFields(SETTINGS_HEADER, fields, 4, out, capacity);
}

StoredTextResult parseHighScore(const uint8_t* bytes, int32_t count, uint32_t* out) {
    // The starting value 0 is what a file with just its header yields, as STORED_TEXT_OK.
    StoredField fields[] = {{"score", 0, 0xFFFFFFFFu, 0}};
    *out = 0;
    if (!parseFields(bytes, count, HIGH_SCORE_HEADER, fields, 1)) return STORED_TEXT_DAMAGED;
    *out = fields[0].value;
    return STORED_TEXT_OK;
}

int32_t formatHighScore(uint32_t score, uint8_t* out, int32_t capacity) {
    const StoredField fields[] = {{"score", 0, 0, score}};
    return formatFields(HIGH_SCORE_HEADER, fields, 1, out, capacity);
}
