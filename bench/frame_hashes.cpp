// Not a timing: one hash of every frame of long runs of the three bench worlds
// at sizes from the largest view to narrow and odd ones, with the frame's
// vertex and item counts. tools/exactness.sh keeps these beside its digests of
// the harness runs, so a change meant to keep every picture can show it did.
#include <cstdint>
#include <cstdio>

#include "bench/scenes.h"
#include "render/drawlist.h"

using namespace benchscenes;

int main() {
    constexpr int32_t FRAMES = 1500;
    const int32_t sizes[][2] = {{1024, 768}, {512, 384}, {320, 240}, {800, 600}, {96, 64}, {1024, 100}, {32, 700}};
    for (int32_t scene = 0; scene < 3; scene++) {
        for (const auto& size : sizes) {
            setUpScene(scene);
            useView(size[0], size[1]);
            uint64_t hash = 1469598103934665603ull;  // 64-bit FNV-1a
            auto mix = [&hash](uint64_t value) {
                hash ^= value;
                hash *= 1099511628211ull;
            };
            for (int32_t f = 0; f < FRAMES; f++) {
                flyOneTick();
                if (scene == 2) crowdIntoView();
                buildScene();
                drawScene();
                for (int32_t i = 0; i < size[0] * size[1]; i++) mix(frameBuffer.pixels[i]);
                mix(static_cast<uint64_t>(vertexCount) * 31 + static_cast<uint64_t>(itemCount));
                resetCoverageMask();
            }
            std::printf("world %d %dx%d %016llx\n", static_cast<int>(scene), static_cast<int>(size[0]),
                        static_cast<int>(size[1]), static_cast<unsigned long long>(hash));
        }
    }
    return 0;
}
