// Sound events: which channel a sound takes, when it may cut in, and how loud it is.
#include "sound/events.h"

#include <cmath>

#include "core/embedded.h"
#include "core/world.h"
#include "sound/mixer.h"

static_assert(SOUND_SAMPLE_COUNT == SAMPLE_COUNT, "one sample per sound id");

SoundSample soundSamples[SOUND_SAMPLE_COUNT];
uint32_t thrustRequests;

namespace {

static_assert(FULL_VOLUME == SOUND_VOLUME_LEVELS - 1, "one volume table row per volume");
constexpr int32_t FULL_VOLUME_RADIUS = 128;
constexpr int32_t MAX_DISTANCE_STEPS = 24;  // the farthest sound still plays at 7
// Beyond this a coordinate cannot be folded in a few steps; such a position counts as far away.
constexpr float FOLDABLE_COORD = 16777216.0f;

bool foldable(float v) { return std::fabs(v) <= FOLDABLE_COORD; }

}  // namespace

void loadSoundSamples() {
    for (int32_t k = 0; k < SOUND_SAMPLE_COUNT; k++) {
        soundSamples[k] = {sampleStarts[k], sampleLengths[k]};
    }
}

void playSound(int32_t id, int32_t player, int32_t volume) {
    if (id == SOUND_STOP_ALL) {
        thrustRequests = 0;
        for (SoundChannel& channel : soundChannels) stopChannel(channel);
        return;
    }
    // On the title screens only the title tune can start.
    if (world.gameMode >= MODE_TUNE && id != SOUND_TITLE_TUNE) return;
    uint32_t playerBit = 1u << (static_cast<uint32_t>(player) & 31u);
    if (id == SOUND_THRUST_OFF) {
        thrustRequests &= ~playerBit;
        if (thrustRequests == 0) stopChannel(soundChannels[0]);
        return;
    }
    if (id < 0 || id >= SOUND_SAMPLE_COUNT) return;
    if (volume < 0) volume = 0;
    if (volume > FULL_VOLUME) volume = FULL_VOLUME;

    int32_t c = id & 3;
    SoundChannel& channel = soundChannels[c];
    if (c == 0) thrustRequests |= playerBit;
    // A quieter sound never cuts off a louder one.
    if (channel.position != nullptr && volume < channel.volume) return;
    const SoundSample& sample = soundSamples[id];
    if (sample.start == nullptr || sample.length == 0) return;
    channel.volume = volume;
    if (c == 0) {
        // The loop goes on with the sample it has, at the new volume.
        if (channel.position != nullptr) return;
        channel.loopStart = sample.start;
    } else {
        channel.loopStart = nullptr;
    }
    channel.position = sample.start;
    channel.end = sample.start + sample.length;
}

void playSoundAt(int32_t id, int32_t player, float x, float z) {
    const Ship& listener = world.ships[0];
    int32_t t = MAX_DISTANCE_STEPS;
    if (foldable(x) && foldable(z) && foldable(listener.x) && foldable(listener.z)) {
        int32_t d = static_cast<int32_t>(wrappedDistance(x, z, listener.x, listener.z));
        d -= FULL_VOLUME_RADIUS;
        if (d < 0) d = 0;
        t = d * 31 / 4096;
        if (t > MAX_DISTANCE_STEPS) t = MAX_DISTANCE_STEPS;
    }
    playSound(id, player, FULL_VOLUME - t);
}
