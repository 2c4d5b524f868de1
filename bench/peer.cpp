// Our frame beside the floor and a peer, in one run: a memset and a byte copy
// of the frame, our drawing of a scene, and SDL2's software renderer drawing
// the same frame's triangles (taken from our draw list) with
// SDL_RenderGeometry, far to near, textured, into a 32-bit surface; then pairs of
// them interleaved in one loop, whose counters are the ratios. The peer has
// no sky and ground; one pair leaves ours out too, and one gives the peer
// our sky and ground as well, a quad for every piece of a row between two
// texture repeats.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bench/scenes.h"
#include "bench/side_by_side.h"
#include "content/rockmesh.h"
#include "render/drawlist.h"
#include "render/planes.h"
#include "render/spans.h"

namespace {
using namespace benchscenes;

constexpr int32_t PEER_VERTEX_CAPACITY = 3 * ITEM_POOL_SIZE;
constexpr int32_t PEER_BATCH_CAPACITY = ITEM_POOL_SIZE;
constexpr int32_t PEER_PLANE_ROW_CAPACITY = MAX_VIEW_HEIGHT + 2;
constexpr int32_t PEER_PLANE_PIECE_CAPACITY = 1 << 17;

uint8_t copySource[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];

void frameMemset(benchmark::State& state) {
    useView(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1));
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frameBuffer.pixels, value++, bytes);
        benchmark::DoNotOptimize(frameBuffer.pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void frameCopy(benchmark::State& state) {
    useView(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1));
    std::memset(copySource, 1, bytes);
    for (auto _ : state) {
        std::memcpy(frameBuffer.pixels, copySource, bytes);
        benchmark::DoNotOptimize(frameBuffer.pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// Arguments: scene (0 attract, 1 full field, 2 crowded), width, height.
void ourFrame(benchmark::State& state) {
    setUpScene(static_cast<int32_t>(state.range(0)));
    useView(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    for (auto _ : state) {
        drawFrame();
        benchmark::DoNotOptimize(frameBuffer.pixels[0]);
    }
    state.counters["items"] = itemCount - 1;
}

// One SDL_RenderGeometry call: consecutive triangles with the same texture
// (null for the see-through shade triangles, drawn blended).
struct PeerBatch {
    SDL_Texture* texture;
    int32_t first, count;
};

struct PeerFrame {
    SDL_Surface* target;
    SDL_Renderer* renderer;
    SDL_Texture* textures[TEXTURE_COUNT];
    SDL_Vertex vertices[PEER_VERTEX_CAPACITY];
    int32_t vertexCount;
    PeerBatch batches[PEER_BATCH_CAPACITY];
    int32_t batchCount;
    int32_t triangleCount;
};

PeerFrame peer;

// The sky and ground for the peer: each plane's textured rows as quads one
// pixel high, cut where u or v passes from one texture repeat into the next
// (SDL's texture coordinates do not wrap), and its rows of colour 96 as
// rectangles.
struct PeerPlanes {
    PlaneRow rows[PEER_PLANE_ROW_CAPACITY];
    SDL_Vertex vertices[4 * PEER_PLANE_PIECE_CAPACITY];
    int indices[6 * PEER_PLANE_PIECE_CAPACITY];
    SDL_Rect solid[PEER_PLANE_ROW_CAPACITY];
    SDL_Color solidColour;
    PeerBatch batches[2];
    int32_t batchCount, vertexCount, indexCount, solidCount, pieceCount;
    bool complete;  // false when the pieces did not fit
};

PeerPlanes peerPlanes;

SDL_Texture* peerTexture(const uint8_t* texture) {
    for (int32_t i = 0; i < TEXTURE_COUNT; i++) {
        if (texture == textureImages[i]) return peer.textures[i];
    }
    return nullptr;
}

// The world textures as 32-bit images through the palette at normal brightness.
bool openPeer(int32_t width, int32_t height) {
    peer.target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (peer.target == nullptr) return false;
    peer.renderer = SDL_CreateSoftwareRenderer(peer.target);
    if (peer.renderer == nullptr) return false;
    buildPalette(128);
    static Uint32 argb[TEXTURE_BYTES];
    for (int32_t t = 0; t < TEXTURE_COUNT; t++) {
        for (int32_t i = 0; i < TEXTURE_BYTES; i++) {
            const uint8_t* c = colourTable[textureImages[t][i]];
            argb[i] = 0xFF000000u | static_cast<Uint32>(c[2]) << 16 | static_cast<Uint32>(c[1]) << 8 | c[0];
        }
        peer.textures[t] = SDL_CreateTexture(peer.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             TEXTURE_SIDE, TEXTURE_SIDE);
        if (peer.textures[t] == nullptr) return false;
        SDL_UpdateTexture(peer.textures[t], nullptr, argb, TEXTURE_SIDE * 4);
    }
    return true;
}

void closePeer() {
    for (SDL_Texture*& t : peer.textures) {
        if (t != nullptr) SDL_DestroyTexture(t);
        t = nullptr;
    }
    if (peer.renderer != nullptr) SDL_DestroyRenderer(peer.renderer);
    if (peer.target != nullptr) SDL_FreeSurface(peer.target);
    peer.renderer = nullptr;
    peer.target = nullptr;
}

// A triangle item as three SDL vertices. Texture coordinates are moved by
// whole textures so that the triangle starts inside the first repeat.
void addPeerTriangle(const DrawItem& item) {
    const ProjectedVertex* v[3] = {&vertexPool[item.a], &vertexPool[item.b], &vertexPool[item.c]};
    float u0 = std::floor(static_cast<float>(std::min({v[0]->u, v[1]->u, v[2]->u})) / 256.0f);
    float v0 = std::floor(static_cast<float>(std::min({v[0]->v, v[1]->v, v[2]->v})) / 256.0f);
    SDL_Color colour = {255, 255, 255, 255};
    if (item.texture == nullptr) {
        // See-through shade: darker or brighter by the low byte of the shade.
        int8_t k = static_cast<int8_t>(item.shade);
        Uint8 alpha = static_cast<Uint8>(std::min(255, 4 * (k < 0 ? -k : k)));
        Uint8 grey = k < 0 ? 0 : 255;
        colour = {grey, grey, grey, alpha};
    }
    for (const ProjectedVertex* p : v) {
        SDL_Vertex& out = peer.vertices[peer.vertexCount++];
        out.position = {p->sx, p->sy};
        out.color = colour;
        out.tex_coord = {static_cast<float>(p->u) / 256.0f - u0, static_cast<float>(p->v) / 256.0f - v0};
    }
    SDL_Texture* texture = item.texture != nullptr ? peerTexture(item.texture) : nullptr;
    PeerBatch* last = peer.batchCount > 0 ? &peer.batches[peer.batchCount - 1] : nullptr;
    if (last == nullptr || last->texture != texture) {
        peer.batches[peer.batchCount++] = PeerBatch{texture, peer.vertexCount - 3, 0};
        last = &peer.batches[peer.batchCount - 1];
    }
    last->count += 3;
    peer.triangleCount++;
}

// The triangles of this frame's draw list in painter's order: farthest
// bucket first, and within a bucket in submission order (the reverse of ours,
// where the last submitted wins).
void capturePeerFrame() {
    peer.vertexCount = 0;
    peer.batchCount = 0;
    peer.triangleCount = 0;
    static uint16_t bucket[ITEM_POOL_SIZE];
    for (int32_t key = DEPTH_BUCKETS - 1; key >= 0; key--) {
        int32_t n = 0;
        for (uint32_t i = bucketHeads[key]; i != 0 && n < ITEM_POOL_SIZE; i = drawItems[i].next) {
            bucket[n++] = static_cast<uint16_t>(i);
        }
        while (n > 0) {
            const DrawItem& item = drawItems[bucket[--n]];
            if (item.a >= 0 && (item.texture != nullptr || item.shade != 0)) addPeerTriangle(item);
        }
    }
}

// The quad of pixels [x0, x1) of row, its texture coordinates those of its
// ends within the repeat the piece lies in.
void addPeerPiece(const PlaneRow& row, int32_t x0, int32_t x1, int64_t uRepeat, int64_t vRepeat, SDL_Color colour) {
    PeerPlanes& p = peerPlanes;
    if (p.pieceCount >= PEER_PLANE_PIECE_CAPACITY) {
        p.complete = false;
        return;
    }
    constexpr double REPEAT = 4294967296.0;  // 256 texels in 8.24
    // SDL refuses a call with any coordinate outside 0 to 1; the piece's far
    // end may lie up to a pixel's step past its repeat.
    auto coordinate = [](int64_t start, int64_t step, double x, int64_t repeat) {
        const double at = (static_cast<double>(start - repeat) + x * static_cast<double>(step)) / REPEAT;
        return static_cast<float>(std::clamp(at, 0.0, 1.0));
    };
    const int64_t u = static_cast<uint32_t>(row.u), v = static_cast<uint32_t>(row.v);
    const float y = static_cast<float>(row.y);
    const int first = p.vertexCount;
    for (int32_t corner = 0; corner < 4; corner++) {
        const double x = corner & 1 ? x1 : x0;
        SDL_Vertex& out = p.vertices[p.vertexCount++];
        out.position = {static_cast<float>(x), corner < 2 ? y : y + 1.0f};
        out.color = colour;
        out.tex_coord = {coordinate(u, row.du, x, uRepeat), coordinate(v, row.dv, x, vRepeat)};
    }
    for (int corner : {0, 1, 2, 1, 3, 2}) p.indices[p.indexCount++] = first + corner;
    p.pieceCount++;
}

// This frame's sky and ground cut into the peer's quads and rectangles.
void capturePeerPlanes() {
    PeerPlanes& p = peerPlanes;
    p.batchCount = p.vertexCount = p.indexCount = p.solidCount = p.pieceCount = 0;
    p.complete = true;
    const uint8_t* colour96 = colourTable[96];
    p.solidColour = {colour96[2], colour96[1], colour96[0], 255};
    const int32_t rowCount = listPlaneRows(p.rows, PEER_PLANE_ROW_CAPACITY);
    const int32_t width = frameBuffer.width;
    for (int32_t r = 0; r < rowCount; r++) {
        const PlaneRow& row = p.rows[r];
        if (row.texture == nullptr) {
            p.solid[p.solidCount++] = SDL_Rect{0, row.y, width, 1};
            continue;
        }
        SDL_Texture* texture = peerTexture(row.texture);
        if (p.batchCount == 0 || p.batches[p.batchCount - 1].texture != texture) {
            p.batches[p.batchCount++] = PeerBatch{texture, p.indexCount, 0};
        }
        // Darkening by k takes 4k from a grey of the ramp; the peer can only
        // scale its colours, by about as much.
        const int32_t darken = -static_cast<int8_t>(row.shade);
        const Uint8 grey = static_cast<Uint8>(255 - std::min(255, 4 * darken));
        const SDL_Color colour = {grey, grey, grey, 255};
        // Where the repeat of pixel x starts along u or v, unwrapped, in 8.24.
        auto repeatOf = [](int64_t start, int64_t step, int32_t x) { return (start + step * x) >> 32 << 32; };
        const int64_t u = static_cast<uint32_t>(row.u), v = static_cast<uint32_t>(row.v);
        int32_t start = 0;
        int64_t uRepeat = repeatOf(u, row.du, 0), vRepeat = repeatOf(v, row.dv, 0);
        for (int32_t x = 1; x <= width; x++) {
            const int64_t ur = x < width ? repeatOf(u, row.du, x) : uRepeat;
            const int64_t vr = x < width ? repeatOf(v, row.dv, x) : vRepeat;
            if (x == width || ur != uRepeat || vr != vRepeat) {
                addPeerPiece(row, start, x, uRepeat, vRepeat, colour);
                start = x;
                uRepeat = ur;
                vRepeat = vr;
            }
        }
        p.batches[p.batchCount - 1].count = p.indexCount - p.batches[p.batchCount - 1].first;
    }
}

void drawPeerPlanes() {
    const PeerPlanes& p = peerPlanes;
    SDL_SetRenderDrawBlendMode(peer.renderer, SDL_BLENDMODE_NONE);
    for (int32_t b = 0; b < p.batchCount; b++) {
        SDL_RenderGeometry(peer.renderer, p.batches[b].texture, p.vertices, p.vertexCount, p.indices + p.batches[b].first,
                           p.batches[b].count);
    }
    SDL_SetRenderDrawColor(peer.renderer, p.solidColour.r, p.solidColour.g, p.solidColour.b, 255);
    SDL_RenderFillRects(peer.renderer, p.solid, p.solidCount);
}

void drawPeerTriangles() {
    for (int32_t b = 0; b < peer.batchCount; b++) {
        const PeerBatch& batch = peer.batches[b];
        SDL_SetRenderDrawBlendMode(peer.renderer, batch.texture != nullptr ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(peer.renderer, batch.texture, peer.vertices + batch.first, batch.count, nullptr, 0);
    }
    SDL_RenderFlush(peer.renderer);
}

void drawPeerFrame() {
    SDL_SetRenderDrawColor(peer.renderer, 0, 0, 0, 255);
    SDL_RenderClear(peer.renderer);
    drawPeerTriangles();
}

// The frame's triangles over the peer's sky and ground, which cover every
// row, so the frame is not cleared first.
void drawPeerFrameWithPlanes() {
    drawPeerPlanes();
    drawPeerTriangles();
}

// The scene of the arguments (scene, width, height) in our view and its
// triangles, sky and ground handed to the peer; false, with the benchmark
// skipped, when SDL cannot make its software renderer.
bool openPeerScene(benchmark::State& state) {
    const int32_t width = static_cast<int32_t>(state.range(1)), height = static_cast<int32_t>(state.range(2));
    setUpScene(static_cast<int32_t>(state.range(0)));
    useView(width, height);
    if (!openPeer(width, height)) {
        closePeer();
        state.SkipWithError("SDL software renderer not available");
        return false;
    }
    // The peer gets every rock's triangles, hidden ones too, as it has no mask.
    passHiddenRocks = false;
    buildScene();
    passHiddenRocks = true;
    capturePeerFrame();
    capturePeerPlanes();
    resetCoverageMask();
    if (!peerPlanes.complete) {
        closePeer();
        state.SkipWithError("the peer's sky and ground have more pieces than it holds");
        return false;
    }
    return true;
}

// The peer's frame drawn by draw until the benchmark ends, then saved as
// ZOR_PEER_PICTURES/NAME_SCENE_WIDTHxHEIGHT.bmp when that folder is set.
template <typename Draw>
void timePeerFrame(benchmark::State& state, const char* name, Draw draw) {
    if (!openPeerScene(state)) return;
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(peer.target->pixels);
        benchmark::ClobberMemory();
    }
    if (const char* dir = SDL_getenv("ZOR_PEER_PICTURES")) {
        char path[512];
        SDL_snprintf(path, sizeof path, "%s/%s_%d_%dx%d.bmp", dir, name, static_cast<int>(state.range(0)),
                     static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
        SDL_SaveBMP(peer.target, path);
    }
    state.counters["triangles"] = peer.triangleCount;
    state.counters["calls"] = peer.batchCount;
}

// Arguments: scene, width, height. Only the triangles are drawn (on black);
// the peer has no counterpart of our sky and ground.
void sdlSoftwareFrame(benchmark::State& state) {
    timePeerFrame(state, "peer", drawPeerFrame);
    closePeer();
}

// The same over the peer's sky and ground.
void sdlSoftwareFrameWithPlanes(benchmark::State& state) {
    timePeerFrame(state, "peer_planes", drawPeerFrameWithPlanes);
    state.counters["plane_pieces"] = peerPlanes.pieceCount;
    closePeer();
}

// A memset of the frame against our frame. Only one memset is timed, so the
// counter is our frame in memsets; an untimed one before it brings the frame
// into the cache as the plain memset benchmark meets it.
void memsetThenOurs(benchmark::State& state) {
    setUpScene(static_cast<int32_t>(state.range(0)));
    useView(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    const size_t bytes = static_cast<size_t>(state.range(1) * state.range(2));
    uint8_t value = 0;
    timeSideBySide(
        state, "ours_in_memsets",
        [&] {
            std::memset(frameBuffer.pixels, value++, bytes);
        },
        [] { drawFrame(); },
        [&] {
            std::memset(frameBuffer.pixels, value, bytes);
            benchmark::ClobberMemory();
        });
}

// Our frame against the peer's drawing of its triangles.
void oursThenPeer(benchmark::State& state) {
    if (!openPeerScene(state)) return;
    timeSideBySide(state, "peer_in_ours", [] { drawFrame(); }, [] { drawPeerFrame(); });
    closePeer();
}

// The same with our sky and ground left out: both sides then draw only the
// frame's triangles, ours still building the scene and walking it nearest
// first through the coverage mask. Where the two counters differ is what
// the planes cost us against a peer that has none.
void oursWithoutPlanesThenPeer(benchmark::State& state) {
    if (!openPeerScene(state)) return;
    timeSideBySide(
        state, "peer_in_ours_without_planes",
        [] {
            buildScene();
            renderDrawList();
            applyShadeBands();
            resetCoverageMask();
        },
        [] { drawPeerFrame(); });
    closePeer();
}

// Our frame against the peer's drawing of the whole of it: the sky and
// ground too, as quads between texture repeats.
void oursThenPeerWithPlanes(benchmark::State& state) {
    if (!openPeerScene(state)) return;
    timeSideBySide(state, "peer_with_planes_in_ours", [] { drawFrame(); }, [] { drawPeerFrameWithPlanes(); });
    closePeer();
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height"})->Args({512, 384})->Args({1024, 768});
}

void scenes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene", "width", "height"});
    for (int64_t scene = 0; scene < 3; scene++) {
        b->Args({scene, 512, 384})->Args({scene, 1024, 768});
    }
}

BENCHMARK(frameMemset)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(frameCopy)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ourFrame)->Apply(scenes)->Unit(benchmark::kMicrosecond);
BENCHMARK(sdlSoftwareFrame)->Apply(scenes)->Unit(benchmark::kMicrosecond);
BENCHMARK(sdlSoftwareFrameWithPlanes)->Apply(scenes)->Unit(benchmark::kMicrosecond);
BENCHMARK(memsetThenOurs)->Apply(scenes)->Unit(benchmark::kMicrosecond);
BENCHMARK(oursThenPeer)->Apply(scenes)->Unit(benchmark::kMicrosecond);
BENCHMARK(oursWithoutPlanesThenPeer)->Apply(scenes)->Unit(benchmark::kMicrosecond);
BENCHMARK(oursThenPeerWithPlanes)->Apply(scenes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
