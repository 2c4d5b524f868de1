// zor-make-assets: generates every source asset in assets/ (images, sounds, ship model, icon) deterministically.
//
// Usage: zor-make-assets ASSET_DIR [SHEET_DIR]
// Writes the files named in tools/asset_list.cmake into ASSET_DIR; with
// SHEET_DIR also writes contact.png (all images) and tiling.png (the world
// textures 2 x 2) there for checking by eye.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/asset_io.h"

namespace {

// Paints 256 x 256 images, synthesises sounds and builds the ship model, all from formulas and
// small tables, then hands them to the writers of asset_io. Images begin as fields of doubles, are
// painted back to front and are rounded to intensities 0..63 at the end; sounds are summed as
// doubles and turned into bytes by finishSound. Randomness comes from coordinate hashes and
// fixed-seed generators, so the order of draws is part of the result. main keeps the images in one
// list whose positions matter: the file names, the contact sheet and the ship preview all index
// it.
constexpr int SIDE = 256;
constexpr double PI = 3.14159265358979323846;
constexpr int SAMPLE_RATE = 11025;

// ---------------------------------------------------------------- noise

uint32_t hashInts(int32_t x, int32_t y, uint32_t seed) {
    // Multiplication binds before ^, so three separate products are combined. The arithmetic is
    // unsigned, so overflow simply wraps and negative coordinates are as good as positive ones.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    // A multiplication carries changes only towards higher bits; the shifts bring them back down,
    // so that the low bits used by a modulo, such as the plate kind in makeGround, also depend on
    // the whole input.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Dividing by 2 to the power 32 gives 0 up to, but not including, 1.
double hashUnit(int32_t x, int32_t y, uint32_t seed) { return hashInts(x, y, seed) / 4294967296.0; }

// A small deterministic generator for the tools' own random choices.
struct ToolRandom {
    // The whole state of the generator. Equal seeds give equal sequences, and each draw moves the
    // state on, so adding or removing a draw changes everything drawn after it.
    uint64_t state;
    double next() {
        // The unsigned product wraps at 64 bits, which serves as the modulus of this linear
        // congruential generator.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 53 bits, which is what a double holds exactly, and divides by 2 to the
        // power 53, so the result stays below 1. The dropped low bits are the weakest ones of such
        // a generator.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

// The % operator keeps the sign of its left side, so -1 % 256 is -1; adding the period and
// reducing again gives 255. The period must be above 0.
int wrapIndex(int i, int period) { return ((i % period) + period) % period; }

// Gradient noise on a lattice that repeats every period cells.
double periodicNoise(double x, double y, int period, uint32_t seed) {
    // floor rather than a plain cast, because makeSky passes positions that can be negative: -0.3
    // belongs to cell -1 with a fraction of 0.7, where a cast would pick cell 0.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    auto grad = [&](int ix, int iy, double dx, double dy) {
        // The corner is wrapped before it is hashed, and that is what makes the noise tile: with
        // period 4, the right corner of cell 3 is corner 4, which gets the gradient of corner 0.
        double a = hashUnit(wrapIndex(ix, period), wrapIndex(iy, period), seed) * 2 * PI;
        return std::cos(a) * dx + std::sin(a) * dy;
    };
    // This curve has zero slope and zero curvature at 0 and 1, so neighbouring cells join without
    // visible lattice lines, even after lightHeights has taken differences.
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    double n00 = grad(x0, y0, fx, fy), n10 = grad(x0 + 1, y0, fx - 1, fy);
    double n01 = grad(x0, y0 + 1, fx, fy - 1), n11 = grad(x0 + 1, y0 + 1, fx - 1, fy - 1);
    double sx = fade(fx), sy = fade(fy);
    double a = n00 + (n10 - n00) * sx, b = n01 + (n11 - n01) * sx;
    // With unit gradients the blend stays within about 0.707 either way; times 1.4 it nearly fills
    // -1..1 without leaving it.
    return (a + (b - a) * sy) * 1.4;
}

// Fractal sum over octaves; u, v in texels, seamless over 256 texels.
double fbm(double u, double v, int period, int octaves, double gain, uint32_t seed) {
    // norm adds up the weights used, so the result keeps the range of a single octave however many
    // are summed: three octaves at gain 0.5 are divided by 1.75.
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        // Texels become lattice cells here: with period 4, u = 64 is cell 1 and u = 256 is cell 4,
        // which wraps to 0. Shifting the seed per octave keeps the octaves from sharing gradients.
        sum += amp * periodicNoise(u * period / SIDE, v * period / SIDE, period, seed + 101 * o);
        norm += amp;
        amp *= gain;
        // Frequency and repeat length double together, so each finer octave still closes after 256
        // texels. Starting from period 4 the cells are 64, 32, then 16 texels wide.
        period *= 2;
    }
    return sum / norm;
}

// Like fbm, but folded: where the noise crosses zero, 1 - |n| reaches its peak of 1, which draws
// sharp crests. The square narrows them, and the result lies between 0 and 1 instead of around 0.
double ridged(double u, double v, int period, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        double n = 1 - std::fabs(periodicNoise(u * period / SIDE, v * period / SIDE, period, seed + 37 * o));
        sum += amp * n * n;
        norm += amp;
        amp *= 0.5;
        period *= 2;
    }
    return sum / norm;
}

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }
// Eases from 0 at a to 1 at b and holds those values outside. b must differ from a, since the span
// is a divisor. With a = -0.1 and b = 0.22, x = 0.06 is halfway and gives 0.5.
double smoothstep(double a, double b, double x) {
    double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
// Shortest difference on a ring of 256 texels.
double wrapDelta(double d) {
    while (d > SIDE / 2) d -= SIDE;
    while (d < -SIDE / 2) d += SIDE;
    // The result lies within -128..128: 250 becomes -6, while 128 and -128 are both left as they
    // are.
    return d;
}

// ---------------------------------------------------------------- images

using Field = std::vector<double>;
// Values lie row by row, at y * SIDE + x; the loops that walk f[i] directly count on this order
// and size.
Field newField(double value = 0) { return Field(SIDE * SIDE, value); }
// Both coordinates wrap, so whatever is drawn over one edge comes back at the opposite one.
// Craters rely on this to tile, and the panel helpers may step past the border without a range
// check.
double& at(Field& f, int x, int y) { return f[wrapIndex(y, SIDE) * SIDE + wrapIndex(x, SIDE)]; }
double atc(const Field& f, int x, int y) { return f[wrapIndex(y, SIDE) * SIDE + wrapIndex(x, SIDE)]; }

// Stretches the field so that the given percentiles land on 0 and 63.
GreyImage stretchToImage(const Field& f, double lowPercent, double highPercent) {
    // A copy is sorted, because the loop below still needs f in texel order.
    Field sorted = f;
    std::sort(sorted.begin(), sorted.end());
    // With 0.3 percent the index is 0.003 * 65535 = 196.6, cut to 196, so about 196 darkest texels
    // fall below lo and are clipped to 0. A few extreme texels therefore cannot squeeze the
    // contrast of the rest.
    double lo = sorted[static_cast<size_t>(lowPercent / 100 * (sorted.size() - 1))];
    // hi has to be above lo, as their difference divides below; a field of one constant value does
    // not qualify.
    double hi = sorted[static_cast<size_t>(highPercent / 100 * (sorted.size() - 1))];
    GreyImage image{SIDE, SIDE, 63, std::vector<uint8_t>(SIDE * SIDE)};
    for (size_t i = 0; i < f.size(); i++)
        image.pixels[i] = static_cast<uint8_t>(std::lround(clamp01((f[i] - lo) / (hi - lo)) * 63));
    return image;
}

// Field values are intensities 0..63 already.
GreyImage directImage(const Field& f) {
    GreyImage image{SIDE, SIDE, 63, std::vector<uint8_t>(SIDE * SIDE)};
    // Painted values may stray outside the range, for instance after addGrime. They are clamped
    // before the cast, because -2 as an unsigned byte would turn into 254.
    for (size_t i = 0; i < f.size(); i++) image.pixels[i] = static_cast<uint8_t>(std::lround(std::clamp(f[i], 0.0, 63.0)));
    return image;
}

// Lights a seamless height field from the upper left.
Field lightHeights(const Field& h, double strength) {
    // The light goes into a new field, since each texel reads its neighbours' heights and these
    // must not have been replaced yet.
    Field out = newField();
    // Direction towards the light, very nearly of length 1. y runs down the image, so the negative
    // y points to the top.
    double lx = -0.55, ly = -0.62, lz = 0.56;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            // Differences across two texels, read with wrapping, so the lit field tiles as the
            // heights do. strength is the only control of how steep the relief appears.
            double dx = (atc(h, x + 1, y) - atc(h, x - 1, y)) * strength;
            double dy = (atc(h, x, y + 1) - atc(h, x, y - 1)) * strength;
            double len = std::sqrt(dx * dx + dy * dy + 1);
            // Dot product of the light with the surface normal (-dx, -dy, 1) / len. Flat ground
            // gives 0.56, ground rising to the right faces the light and gives more, and steep
            // slopes facing away go negative, which the caller has to handle.
            double d = (-dx * lx - dy * ly + lz) / len;
            at(out, x, y) = d;
        }
    return out;
}

// Rocks are seen small and far as often as close: the finest octaves and the
// strongest lighting only flicker at a distance, so the surface keeps its
// craters and broad relief, lit softly, in a narrower range of greys.
constexpr int ROCK_FBM_OCTAVES = 3;
// From period 8, three octaves end at 32 cells, so the finest ridges are 8 texels wide; the finest
// cells of the fbm above are 16 texels. One octave more would halve these sizes.
constexpr int ROCK_RIDGED_OCTAVES = 3;
constexpr double ROCK_LIGHT = 5;
// makeRock maps its stretched 0..63 into this range as its last step.
constexpr double ROCK_DARKEST = 10, ROCK_BRIGHTEST = 54;

// Builds a height field from noise, presses craters into it, lights it, then darkens the light by
// surface colour and hollows. The heights must be complete before lightHeights runs, and the
// stretch comes after it because the product has no fixed range of its own.
GreyImage makeRock() {
    Field h = newField();
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++)
            at(h, x, y) =
                0.7 * fbm(x, y, 4, ROCK_FBM_OCTAVES, 0.55, 11) + 0.55 * ridged(x, y, 8, ROCK_RIDGED_OCTAVES, 23);
    // Craters: bowls with raised rims, mostly small, a few large.
    ToolRandom rnd{0x524F434Bull};
    for (int k = 0; k < 46; k++) {
        double cx = rnd.range(0, SIDE), cy = rnd.range(0, SIDE);
        double t = rnd.next();
        // The cube favours small craters: t = 0.5 gives a radius of 7.75 texels, so about half are
        // smaller than that, while t near 1 gives almost 34.
        double r = 4 + 30 * t * t * t;
        double depth = 0.25 + 0.35 * rnd.next();
        // At 1.8 radii the rim term has shrunk to about 0.00002, so the cut-off does not show. The
        // largest reach is 62, a box of 125 texels; it must stay narrower than 256, or wrapping
        // would visit texels twice.
        int reach = static_cast<int>(r * 1.8) + 1;
        for (int dy = -reach; dy <= reach; dy++)
            for (int dx = -reach; dx <= reach; dx++) {
                // x and y may lie outside the image here; the distance is taken from these
                // unwrapped positions and at() folds them back when the height is changed.
                int x = static_cast<int>(std::floor(cx)) + dx, y = static_cast<int>(std::floor(cy)) + dy;
                double ex = wrapDelta(x + 0.5 - cx), ey = wrapDelta(y + 0.5 - cy);
                double s = std::sqrt(ex * ex + ey * ey) / r;
                // -1 at the centre, rising to 0 at the rim (s = 1) and flat outside; the rim term
                // below adds a ridge that peaks at 0.45 there.
                double bowl = s < 1 ? (s * s - 1) : 0;
                double rim = 0.45 * std::exp(-((s - 1) * (s - 1)) / 0.06);
                // Wider craters are also deeper: the factor is 0.5 for a radius of 4 and 2 for a
                // radius of 34. Adding to the field lets craters overlap.
                at(h, x, y) += depth * (r / 20 + 0.3) * (bowl + rim);
            }
    }
    Field lit = lightHeights(h, ROCK_LIGHT);
    Field f = newField();
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            double albedo = 0.8 + 0.25 * fbm(x, y, 16, 4, 0.6, 47);
            // Hollows are darker: heights of -0.5 or lower give 0.75, heights of 0.5 or higher
            // give 1.
            double cavity = 0.75 + 0.25 * clamp01(0.5 + at(h, x, y));
            // The share of 0.18 reaches every texel, so slopes turned away from the light keep
            // some shape instead of going black; their negative light counts as 0.
            at(f, x, y) = (0.18 + 0.82 * std::max(0.0, at(lit, x, y))) * albedo * cavity;
        }
    // Clips 0.3 percent of the texels at either end and uses the full scale in between; the loop
    // after it then narrows 0..63 to the rock's own greys, for example 32 to 32, 0 to 10 and 63 to
    // 54.
    GreyImage image = stretchToImage(f, 0.3, 99.7);
    for (uint8_t& p : image.pixels)
        p = static_cast<uint8_t>(std::lround(ROCK_DARKEST + p * (ROCK_BRIGHTEST - ROCK_DARKEST) / 63.0));
    return image;
}

// The ground is seen from a few texels per pixel near the ship to hundreds
// per pixel at the horizon, point-sampled: whatever varies between distant
// texels shows there as crawling noise. So the plates share one brightness
// and the broad variation is faint; the detail lives in small, moderate
// features (bevels, shallow grooves, rivets, marks) and a texel-sized grain
// that read up close. The steps of the features, in intensities (0..63):
constexpr double GROUND_GROOVE = 6;        // the groove between plates, below the plate
constexpr double GROUND_BEVEL_LIGHT = 5;   // lit bevel, above the plate
constexpr double GROUND_BEVEL_SHADE = 4;   // shaded bevel, inset borders
constexpr double GROUND_SLOT = 5;          // grating slots
constexpr double GROUND_MARK = 6;          // ring markers
constexpr double GROUND_RIVET_HEAD = 22;   // rivets: tiny, so they may glint and
constexpr double GROUND_RIVET_RIM = 10;    // cast a dark rim without noise far off
constexpr double GROUND_CROSS = 9;         // landing crosses, above the mean plate
constexpr double GROUND_BROAD = 0.5;       // broad brightness drift over the whole field
constexpr double GROUND_SPECKLE = 7;       // texel-sized grain, peak to peak
// Works out each texel on its own from its plate and its place in the plate. 256 / 32 gives 8
// whole plates per side and the noise repeats after 256 texels, so the texture tiles; a TILE that
// does not divide SIDE would break that.
GreyImage makeGround() {
    constexpr int TILE = 32;
    constexpr double PLATE = 23;  // mean plate brightness, darker than the lettering laid over it
    Field f = newField();
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            int tx = x / TILE, ty = y / TILE, lx = x % TILE, ly = y % TILE;
            // The hash of the plate position picks 0..6; kinds 4, 5 and 6 match no branch below
            // and stay plain.
            uint32_t kind = hashInts(tx, ty, 5) % 7;
            // Plates vary only from 21 up to 25, around the mean of 23.
            double base = PLATE - 2 + 4 * hashUnit(tx, ty, 9);
            double v = base;
            // Distance to the nearest side of the plate: 0 on its outermost texels, 15 in the
            // middle. The features use it as a margin, so they keep clear of the bevel.
            int edge = std::min(std::min(lx, ly), std::min(TILE - 1 - lx, TILE - 1 - ly));
            // Raised plate: light top-left bevel, shaded bottom-right, a shallow groove between plates.
            if (edge == 0) {
                // Each plate contributes one texel on its side, so the groove between two plates
                // is two texels wide.
                v = base - GROUND_GROOVE;
            } else if (edge <= 2) {
                // The two diagonals of the plate split the border into wedges; the left and the
                // top one are lit. This mitres the corners, as on a real bevel.
                bool topLeft = (lx <= 2 && lx <= ly && lx <= TILE - 1 - ly) || (ly <= 2 && ly <= lx && ly <= TILE - 1 - lx);
                v = topLeft ? base + GROUND_BEVEL_LIGHT : base - GROUND_BEVEL_SHADE;
            } else if (kind == 0) {
                // Grating: diagonal slots.
                if (((lx + ly) / 3) % 2 == 0 && edge > 4) v = base - GROUND_SLOT;
            } else if (kind == 1) {
                // Inset panel with a fine border.
                if (edge == 6) v = base - GROUND_BEVEL_SHADE;
                // One light line directly inside the dark one makes the panel look sunk in.
                if (edge == 7) v = base + GROUND_BEVEL_SHADE;
            } else if (kind == 2) {
                // Four rivets.
                for (int cy : {6, TILE - 7})
                    for (int cx : {6, TILE - 7}) {
                        // Rivet centres at 6 and 25 are equally far from both sides, since 31 - 25
                        // is 6.
                        double d = std::hypot(lx - cx, ly - cy);
                        if (d < 1.8) v = base + GROUND_RIVET_HEAD;
                        else if (d < 2.8) v = base - GROUND_RIVET_RIM;
                    }
            } else if (kind == 3) {
                // Ring marker.
                double d = std::hypot(lx - 15.5, ly - 15.5);
                // 15.5 is the centre of a plate whose texels run from 0 to 31, so the ring is
                // symmetrical.
                if (d > 7 && d < 10) v = base + GROUND_MARK;
            }
            // Light landing cross on one tile of every 4 x 4.
            if (tx % 4 == 1 && ty % 4 == 2 && edge > 2) {
                // Bars four texels wide, 14 to 17, drawn over whatever the kind put there. They
                // start from PLATE and not from base, so the crosses all have the same brightness
                // of 32 before grain. Plates 1 and 5 across and 2 and 6 down carry one, four in
                // all.
                if (std::abs(lx - 15.5) < 2.5 || std::abs(ly - 15.5) < 2.5) v = PLATE + GROUND_CROSS;
            }
            // The broad noise moves a texel by 0.5 at most and the speckle by 3.5 at most. Both
            // come last, so they lie over features and plain plate alike.
            double grain = GROUND_BROAD * fbm(x, y, 4, 3, 0.5, 73) + GROUND_SPECKLE * (hashUnit(x, y, 79) - 0.5);
            at(f, x, y) = v + grain;
        }
    return directImage(f);
}

// Draws clouds in two passes: first the density and its coarse shape for the whole image, then the
// shading. The second pass compares texels 7 apart with wrapping, so it needs the finished field.
GreyImage makeSky() {
    Field f = newField();
    Field density = newField(), broad = newField();
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            // Shifts the lookup by up to 9 texels with two further noises, which bends the clouds
            // into less regular shapes. The shifts tile and so does the noise they feed, hence the
            // sky still tiles.
            double wx = 9 * fbm(x, y, 4, 2, 0.5, 301), wy = 9 * fbm(x, y, 4, 2, 0.5, 302);
            at(density, x, y) = fbm(x + wx, y + wy, 4, 5, 0.5, 311);
            // The same seed, period and shift as density but only two octaves, so this is the
            // coarse shape of the very same clouds and the light on them fits their outline.
            at(broad, x, y) = fbm(x + wx, y + wy, 4, 2, 0.5, 311);
        }
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            double d = at(density, x, y);
            // Cover starts at a lower density than thickness does, so the edges of a cloud already
            // hide part of the sky while they still count as thin.
            double cover = smoothstep(-0.1, 0.22, d);
            double thick = smoothstep(0.05, 0.45, d);
            // Lit from the upper left: brighter where the broad shape falls away to the lower right.
            double rim = clamp01(0.5 + 3 * (at(broad, x, y) - atc(broad, x - 7, y - 7)));
            double sky = 13 + 4 * fbm(x, y, 2, 3, 0.5, 321);
            // The extremes are 34, for a thick cloud turned from the light, and 62, for a thick
            // one facing it, so clouds use the upper half of the scale without being clipped. The
            // sky behind stays near 13.
            double cloud = 34 + 18 * rim + 10 * thick - 10 * thick * (1 - rim);
            at(f, x, y) = sky * (1 - cover) + cloud * cover;
        }
    return directImage(f);
}

// ---- ship panels

// Panel drawing helpers on intensity fields (0..63).
void seamH(Field& f, int v, int u0, int u1) {
    // Both ends are included. The dark line uses a minimum, so it cannot lighten a texel that is
    // already darker, and the lip in the next row is lightened by 10 up to the limit. A seam on
    // row 255 would put its lip on row 0.
    for (int u = u0; u <= u1; u++) {
        at(f, u, v) = std::min(at(f, u, v), 6.0);
        at(f, u, v + 1) = std::min(at(f, u, v + 1) + 10, 63.0);
    }
}
// The same seam turned upright, with its lip in the column to the right.
void seamV(Field& f, int u, int v0, int v1) {
    for (int v = v0; v <= v1; v++) {
        at(f, u, v) = std::min(at(f, u, v), 6.0);
        at(f, u + 1, v) = std::min(at(f, u + 1, v) + 10, 63.0);
    }
}
// Stamps one rivet; the centre is cut to a whole texel, so fractions in cu and cv have no effect.
void rivet(Field& f, double cu, double cv) {
    for (int dv = -3; dv <= 3; dv++)
        for (int du = -3; du <= 3; du++) {
            double d = std::hypot(du, dv);
            int u = static_cast<int>(cu) + du, v = static_cast<int>(cv) + dv;
            // Below 1.3 fall the centre and its four direct neighbours. The shadow takes the
            // texels at (1,1), (2,0) and (0,2), to the lower right, which matches light from the
            // upper left.
            if (d < 1.3) at(f, u, v) = 58;
            else if (d < 2.2 && du + dv > 0) at(f, u, v) = std::max(0.0, at(f, u, v) - 14);
        }
}
void rivetRowH(Field& f, int v, int u0, int u1, int spacing) {
    // spacing must be above 0. The last rivet may stop short of u1: from 46 to 80 in steps of 8
    // the last one sits at 78.
    for (int u = u0; u <= u1; u += spacing) rivet(f, u, v);
}
// A block of slots across u: dark slot, bright lip below.
void ventSlots(Field& f, int u0, int u1, int v0, int v1, int pitch) {
    for (int v = v0; v <= v1; v++)
        for (int u = u0; u <= u1; u++) {
            // With pitch 5, rows 0 and 1 of each group become 4 and 6, row 2 becomes the lip at
            // 50, and rows 3 and 4 keep the surface below.
            int k = (v - v0) % pitch;
            if (k < pitch / 2) at(f, u, v) = 4 + 2 * k;
            else if (k == pitch / 2) at(f, u, v) = 50;
        }
    // The frame lies two texels outside the block, and its lower and right lips one further, so
    // callers must leave that margin free.
    seamH(f, v0 - 2, u0 - 2, u1 + 2);
    seamH(f, v1 + 2, u0 - 2, u1 + 2);
    seamV(f, u0 - 2, v0 - 2, v1 + 2);
    seamV(f, u1 + 2, v0 - 2, v1 + 2);
}
// Adds drift and fine mottling to what is already painted, without clamping; directImage does that
// at the end. Call it before painting anything that should keep exact values.
void addGrime(Field& f, uint32_t seed, double amount) {
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) at(f, x, y) += amount * fbm(x, y, 8, 4, 0.55, seed) + 1.2 * fbm(x, y, 64, 1, 0.5, seed + 9);
}

// Hull images: u runs round the cross-section (0 and 255 the lower sides,
// 128 the spine), v along the ship.
constexpr int HULL_U[7] = {0, 40, 85, 128, 171, 216, 255};

// Base brightness of each facet, as if lit from above. On the top it runs from 41 at the shoulders
// (u = 85 and 171) to 46 on the spine.
double hullFacetShade(int u) {
    if (u < HULL_U[1] || u > HULL_U[5]) return 17;   // undercut, facing down
    if (u < HULL_U[2] || u > HULL_U[4]) return 31;   // flank
    return 41 + 5 * std::cos((u - 128) / 43.0 * PI / 2);  // top
}

// The common ground of both hull images. The grime goes on before the ridges, which therefore stay
// evenly bright.
Field hullBase(uint32_t seed) {
    Field f = newField();
    for (int v = 0; v < SIDE; v++)
        for (int u = 0; u < SIDE; u++) at(f, u, v) = hullFacetShade(u);
    addGrime(f, seed, 4);
    // Bright ridges where facets meet.
    for (int v = 0; v < SIDE; v++)
        for (int k = 1; k < 6; k++) {
            // Only the five inner corners get a ridge; points 0 and 6 are the borders of the
            // image.
            int u = HULL_U[k];
            at(f, u, v) = 56;
            // The second, softer column lies on the spine's side of the flank and shoulder ridges,
            // and to the left of the spine itself.
            at(f, u + (k < 3 ? 1 : -1), v) = 48;
        }
    return f;
}

// Paints back to front, so the order of the blocks decides what covers what. Row 0 is the nose and
// row 255 the joint with the rear hull, as the v values in makeShip lay it out.
GreyImage makeFrontHull() {
    Field f = hullBase(501);
    // Nose cone: darker with a bright band behind it.
    for (int v = 0; v < 26; v++)
        for (int u = 0; u < SIDE; u++) at(f, u, v) = at(f, u, v) * 0.6;
    // This band comes after the darkening and covers two rows that it left alone, 26 and 27.
    for (int u = 0; u < SIDE; u++) at(f, u, 26) = at(f, u, 27) = 52;
    // Panel seams across and along.
    for (int v : {62, 118, 200}) {
        // The seam goes right round the hull, while its rivets are kept to the two flanks, inside
        // u 40..85 and 171..216.
        seamH(f, v, 0, 255);
        rivetRowH(f, v + 5, 46, 80, 8);
        rivetRowH(f, v + 5, 176, 210, 8);
    }
    for (int u : {20, 236}) seamV(f, u, 28, 255);
    // These seams end at row 160, just before the canopy well that begins at 166.
    for (int u : {104, 152}) seamV(f, u, 28, 160);
    // Flank vents.
    ventSlots(f, 50, 76, 128, 150, 5);
    ventSlots(f, 180, 206, 128, 150, 5);
    // Painted spine chevrons ahead of the canopy.
    for (int v = 34; v < 60; v++)
        for (int u = 90; u < 167; u++) {
            // Half the distance from the spine is added to the row, which bends the stripes into
            // chevrons: five dark rows out of every twelve, with the halves mirrored about u =
            // 128.
            int k = (v + std::abs(u - 128) / 2) % 12;
            // The minimum lets the paint darken only, so seams and shadows under it survive.
            if (k < 5) at(f, u, v) = std::min(at(f, u, v), 16.0);
        }
    // Canopy well: dark, with a framed rim.
    for (int v = 166; v < SIDE; v++)
        for (int u = 92; u < 165; u++) {
            // Only three sides count: the well runs off the end of the image, where the rear hull
            // begins, so no frame is wanted across row 255. From outside in it is 58, then 30,
            // then 8.
            double e = std::min(std::min(u - 92, 164 - u), v - 166);
            at(f, u, v) = e < 2 ? 58 : e < 4 ? 30 : 8;
        }
    // Flank stripes.
    for (int v = 168; v < 236; v++)
        for (int u = 46; u < 80; u++) {
            // Leaves out the first six columns and three rows of every 22, which breaks the stripe
            // into separate blocks.
            if (u - 46 < 6 || (v - 168) % 22 < 3) continue;
            at(f, u, v) = 52 - (v - 168) * 0.1;
            // The other flank gets the same texel mirrored, so both sides match exactly.
            at(f, 255 - u, v) = 52 - (v - 168) * 0.1;
        }
    return directImage(f);
}

// Rows run from the joint with the front hull at 0 to the tail at 255. As on the front hull, later
// blocks paint over earlier ones.
GreyImage makeRearHull() {
    Field f = hullBase(601);
    for (int v : {8, 96, 184, 246}) {
        seamH(f, v, 0, 255);
        rivetRowH(f, v + 5, 46, 80, 9);
        rivetRowH(f, v + 5, 176, 210, 9);
        // These two rows of rivets lie on the undercut lower sides, which the front hull leaves
        // bare.
        rivetRowH(f, v + 5, 6, 34, 9);
        rivetRowH(f, v + 5, 222, 250, 9);
    }
    // Engine-deck grille on the spine: bright slats over a dark well.
    for (int v = 30; v < 230; v++)
        for (int u = 96; u < 161; u++) {
            // Distance to the nearest side of the grille: two bright texels of frame, two dark
            // ones, then slats of three bright rows in every seven. The slats lose 0.3 per texel
            // away from the spine, which makes them look curved.
            double e = std::min(std::min(u - 96, 160 - u), std::min(v - 30, 229 - v));
            if (e < 2) at(f, u, v) = 56;
            else if (e < 4) at(f, u, v) = 10;
            else at(f, u, v) = (v % 7 < 3) ? 44 - std::abs(u - 128) * 0.3 : 7;
        }
    // Drawn after the slats, so that it cuts them in two along the spine.
    seamV(f, 128, 30, 229);
    // Exhaust vents on the flanks near the tail.
    ventSlots(f, 50, 76, 200, 236, 6);
    ventSlots(f, 180, 206, 200, 236, 6);
    // Access hatches on the flanks.
    for (int side = 0; side < 2; side++) {
        // Columns 48..77 and 178..207 are mirror images about the middle of the image, since 255 -
        // 48 is 207.
        int u0 = side ? 178 : 48;
        for (int v = 110; v < 170; v++)
            for (int u = u0; u < u0 + 30; u++) {
                double e = std::min(std::min(u - u0, u0 + 29 - u), std::min(v - 110, 169 - v));
                if (e < 1) at(f, u, v) = 6;
                else if (e < 2) at(f, u, v) = 48;
            }
        // The four rivets sit five texels in from the corners of the hatch: 110 + 5 and 169 - 5
        // down, u0 + 5 and u0 + 29 - 5 across.
        rivet(f, u0 + 5, 115);
        rivet(f, u0 + 24, 115);
        rivet(f, u0 + 5, 164);
        rivet(f, u0 + 24, 164);
    }
    return directImage(f);
}

// Tail plate: u across x, v down from the top edge.
GreyImage makeTail() {
    Field f = newField(34);
    addGrime(f, 701, 4);
    // Chevron warning band along the top.
    for (int v = 14; v < 56; v++)
        for (int u = 0; u < SIDE; u++) {
            // Below u = 128 the bands follow u + v, from there on u - v, so the two halves lean in
            // opposite directions. A band is 16 texels wide, light and dark in turn.
            int k = wrapIndex(u + (u < 128 ? v : -v), 32);
            at(f, u, v) = k < 16 ? 54 : 12;
        }
    // The seams frame the band, which covers rows 14 to 55.
    seamH(f, 12, 0, 255);
    seamH(f, 57, 0, 255);
    // Main nozzle: concentric rings round the centre where the flame sits.
    double cu = 128, cv = 150;
    for (int v = 60; v < SIDE; v++)
        for (int u = 0; u < SIDE; u++) {
            // Rows count 1.1 times, which flattens the rings: the outer radius of 80 reaches about
            // 73 texels up and down, so the nozzle stays between the warning band and the lower
            // edge.
            double d = std::hypot((u - cu) / 1.0, (v - cv) * 1.1);
            // The core fades from 60 to about 44. Outside it, rings six texels wide alternate
            // between 22 and 10 with a little added light that ends at radius 74, where a bright
            // lip falls from 56 to 20.
            if (d < 26) at(f, u, v) = 60 - d * 0.6;
            else if (d < 74) at(f, u, v) = ((static_cast<int>(d) / 6) % 2 ? 10 : 22) + (74 - d) * 0.2;
            else if (d < 80) at(f, u, v) = 56 - (d - 74) * 6;
        }
    // Side nozzles.
    for (double su : {30.0, 226.0})
        for (int v = 120; v < 190; v++)
            for (int u = 0; u < SIDE; u++) {
                // A dark hole of radius 10 with a bright ring up to 14. The row range 120..189
                // around 155 has ample room for that.
                double d = std::hypot(u - su, v - 155.0);
                if (d < 10) at(f, u, v) = 6;
                else if (d < 14) at(f, u, v) = 48;
            }
    for (int u = 8; u < 250; u += 20) {
        rivet(f, u, 6);
        rivet(f, u, 248);
    }
    // Bevelled frame.
    for (int v = 0; v < SIDE; v++)
        for (int u = 0; u < SIDE; u++) {
            // The frame is painted last, so that it closes over everything that ran to the edge.
            int e = std::min(std::min(u, 255 - u), std::min(v, 255 - v));
            if (e < 2) at(f, u, v) = 58;
        }
    return directImage(f);
}

// Pods: u round the spindle (0 inner side, 128 top, 255 outer side), v from
// 0 at the rear tip to 255 at the front tip.
GreyImage makePods() {
    // The shading below goes from 14 at u = 0 and 255 to 46 on top. It raises a sine to a
    // fractional power, which needs a base that is not negative; u between 0 and 255 keeps it so.
    Field f = newField();
    for (int v = 0; v < SIDE; v++)
        for (int u = 0; u < SIDE; u++) at(f, u, v) = 14 + 32 * std::pow(std::sin(PI * u / 255.0), 0.8);
    addGrime(f, 801, 3);
    // Spine stripe.
    for (int v = 30; v < 222; v++)
        for (int u = 116; u < 141; u++) at(f, u, v) = (u < 119 || u > 137) ? 60 : 20;
    // Ring seams with rivets.
    for (int v : {30, 88, 150, 222}) {
        seamH(f, v, 0, 255);
        // Rivets leave out u 112..144, so they do not land on the spine stripe or its edges.
        for (int u = 10; u < 250; u += 12)
            if (u < 112 || u > 144) rivet(f, u, v + 5);
    }
    // Intake grille at the front, nozzle rings at the rear.
    for (int v = 226; v < SIDE; v++)
        for (int u = 0; u < SIDE; u++) at(f, u, v) = (u % 8 < 3) ? 50 : 6;
    // These rings cover rows 0 to 29, up to the first seam at 30. The sine factor, 0.6 to 1, keeps
    // the round shading of the spindle visible in them.
    for (int v = 0; v < 30; v++)
        for (int u = 0; u < SIDE; u++) at(f, u, v) = (v % 6 < 3 ? 12 : 40) * (0.6 + 0.4 * std::sin(PI * u / 255.0));
    // Cooling fins on the flanks.
    ventSlots(f, 20, 60, 100, 140, 6);
    ventSlots(f, 196, 236, 100, 140, 6);
    return directImage(f);
}

// ---------------------------------------------------------------- lettering and title pictures

// Stroke font on a 4 x 6 grid (y down; 7 reaches below the line). Each
// glyph is polylines separated by '|'; a single point is a dot.
struct Glyph {
    char c;
    // Points are pairs of digits, column then row: the A is one line through (0,6), (0,2), (2,0),
    // (4,2), (4,6) and a bar from (0,3) to (4,3). Both digits must be there, as drawGlyph reads
    // two characters for a point and steps over both.
    const char* strokes;
};
// Capitals, digits and some punctuation; texts for the title pictures have to keep to these
// characters.
const Glyph FONT[] = {
    {'A', "06 02 20 42 46|03 43"},
    {'B', "00 06 36 45 44 33 03|00 30 41 42 33"},
    {'C', "41 30 10 01 05 16 36 45"},
    {'D', "00 06 26 44 42 20 00"},
    {'E', "40 00 06 46|03 33"},
    {'F', "40 00 06|03 33"},
    {'G', "41 30 10 01 05 16 36 45 43 23"},
    {'H', "00 06|40 46|03 43"},
    {'I', "10 30|20 26|16 36"},
    {'J', "40 45 36 16 05"},
    {'K', "00 06|40 04|13 46"},
    {'L', "00 06 46"},
    {'M', "06 00 23 40 46"},
    {'N', "06 00 46 40"},
    {'O', "10 30 41 45 36 16 05 01 10"},
    {'P', "06 00 30 41 42 33 03"},
    {'Q', "10 30 41 45 36 16 05 01 10|24 46"},
    {'R', "06 00 30 41 42 33 03|23 46"},
    {'S', "41 30 10 01 02 13 33 44 45 36 16 05"},
    {'T', "00 40|20 26"},
    {'U', "00 05 16 36 45 40"},
    {'V', "00 26 40"},
    {'W', "00 16 23 36 40"},
    {'X', "00 46|40 06"},
    {'Y', "00 23 40|23 26"},
    {'Z', "00 40 06 46"},
    {'0', "10 30 41 45 36 16 05 01 10|15 31"},
    {'1', "11 20 26|16 36"},
    {'2', "01 10 30 41 42 06 46"},
    {'3', "00 40 22 32 43 45 36 16 05"},
    {'4', "36 30 04 44"},
    {'5', "40 00 02 32 43 45 36 16 05"},
    {'6', "30 10 01 05 16 36 45 44 33 03"},
    {'7', "00 40 16"},
    {'8', "10 30 41 42 33 13 04 05 16 36 45 44 33|13 02 01 10"},
    {'9', "43 13 02 01 10 30 41 45 36 16"},
    {'[', "30 10 16 36"},
    {']', "10 30 36 16"},
    {'/', "40 06"},
    {'.', "26"},
    {',', "26 17"},
    {':', "22|25"},
    {'-', "13 33"},
    {'+', "13 33|22 24"},
    {'=', "12 32|14 34"},
    {'!', "20 24|26"},
    {'?', "01 10 30 41 42 23 24|26"},
    {'\'', "20 21"},
    {'(', "30 21 25 36"},
    {')', "10 21 25 16"},
};

// Intensity canvas, 0..1, composited by taking the brighter value.
struct Canvas {
    Field f = newField();
    void put(int x, int y, double v) {
        // Unlike at(), the canvas clips: a stroke that leaves the picture must not come back on
        // the other side.
        if (x < 0 || y < 0 || x >= SIDE || y >= SIDE) return;
        double& p = f[y * SIDE + x];
        // Taking the maximum makes the order of strokes irrelevant and keeps overlapping joints
        // from adding up. It also means that put cannot darken anything; makeTitleLogo writes f
        // directly for that.
        p = std::max(p, v);
    }
};

double segmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
    double dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
    // t is the nearest point along the segment, held to its ends, so strokes get round caps. len
    // is the squared length; when it is 0 the segment is a single point, which is how dots are
    // drawn.
    double t = len > 0 ? clamp01(((px - x0) * dx + (py - y0) * dy) / len) : 0;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// Pen style: the core, an optional tube shading and a faint glow.
struct Pen {
    // In texels, and independent of the text scale.
    double halfWidth;
    double value;
    // Brightness of the halo just outside the core. Pens that give only two values keep this
    // default; 0 turns the halo off.
    double glow = 0.22;
    bool tube = false;
};

void stroke(Canvas& c, double x0, double y0, double x1, double y1, const Pen& pen) {
    // Four texels beyond the core the default glow is down to 0.22 * exp(-2.5), about 0.018.
    // canvasImage rounds that to the background, so the edge of the box does not show.
    double reach = pen.halfWidth + 4;
    int xa = static_cast<int>(std::floor(std::min(x0, x1) - reach)), xb = static_cast<int>(std::ceil(std::max(x0, x1) + reach));
    int ya = static_cast<int>(std::floor(std::min(y0, y1) - reach)), yb = static_cast<int>(std::ceil(std::max(y0, y1) + reach));
    for (int y = ya; y <= yb; y++)
        for (int x = xa; x <= xb; x++) {
            double d = segmentDistance(x + 0.5, y + 0.5, x0, y0, x1, y1);
            // The edge is softened over one texel: full cover half a texel inside halfWidth, half
            // cover exactly on it, none half a texel outside.
            double cover = clamp01(pen.halfWidth + 0.5 - d);
            double v = pen.value * cover;
            // Brightness falls from full on the centre line to 0.62 at the edge, so the stroke
            // looks like a round tube.
            if (pen.tube && d < pen.halfWidth) v *= 0.62 + 0.38 * std::cos(d / pen.halfWidth * PI / 2);
            double g = d > pen.halfWidth ? pen.glow * std::exp(-(d - pen.halfWidth) / 1.6) : 0;
            c.put(x, y, std::max(v, g));
        }
}

const char* glyphStrokes(char ch) {
    // The first match counts. A space has no entry and takes the fallback; drawText moves on by
    // one advance all the same.
    for (const Glyph& g : FONT)
        if (g.c == ch) return g.strokes;
    return "";
}

// Glyphs are four units wide, which leaves a gap of two.
constexpr double GLYPH_ADVANCE = 6.0;  // grid units per character

// The gap after the last character is taken off, so that centring is exact: ZOR is 3 * 6 - 2 = 16
// units, or 176 texels at scale 11.
double textWidth(const std::string& s, double scale) { return (s.size() * GLYPH_ADVANCE - 2) * scale; }

// Walks the stroke string and joins each point to the one before it. x and y are the place of grid
// point (0,0), the top left of the letter.
void drawGlyph(Canvas& c, char ch, double x, double y, double scale, const Pen& pen) {
    const char* p = glyphStrokes(ch);
    double px = 0, py = 0;
    bool havePoint = false, drew = false;
    auto flushDot = [&]() {
        // A polyline that ended with one point has drawn no segment; a stroke of zero length gives
        // its dot.
        if (havePoint && !drew) stroke(c, x + px * scale, y + py * scale, x + px * scale, y + py * scale, pen);
    };
    for (; *p; p++) {
        if (*p == '|') {
            // The dot test must come before the flags are cleared for the next polyline.
            flushDot();
            havePoint = drew = false;
            continue;
        }
        if (*p == ' ') continue;
        double nx = p[0] - '0', ny = p[1] - '0';
        // Steps over the second digit; the loop itself steps over the first.
        p++;
        if (havePoint) {
            stroke(c, x + px * scale, y + py * scale, x + nx * scale, y + ny * scale, pen);
            drew = true;
        }
        px = nx;
        py = ny;
        havePoint = true;
    }
    // The last polyline has no separator after it, so its dot, such as the one under the
    // exclamation mark, is handled here.
    flushDot();
}

void drawText(Canvas& c, const std::string& s, double x, double y, double scale, const Pen& pen) {
    for (size_t i = 0; i < s.size(); i++) drawGlyph(c, s[i], x + i * GLYPH_ADVANCE * scale, y, scale, pen);
}
void drawCentred(Canvas& c, const std::string& s, double y, double scale, const Pen& pen) {
    // Text wider than the picture would start left of 0 and be clipped on both sides.
    drawText(c, s, (SIDE - textWidth(s, scale)) / 2, y, scale, pen);
}

// These three pens set only width and brightness, so they have the default glow and no tube
// shading.
const Pen HEADING{1.8, 1.0};
const Pen BODY{1.25, 0.95};
const Pen DIM{1.0, 0.7};

// Rounded key cap with its label centred inside.
void keyCap(Canvas& c, double x, double y, double w, double h, const std::string& label) {
    double r = 4;
    for (int py = static_cast<int>(y) - 4; py <= y + h + 4; py++)
        for (int px = static_cast<int>(x) - 4; px <= x + w + 4; px++) {
            // How far the texel lies beyond the rectangle that remains after taking the corner
            // radius off each side; negative means within it on that axis.
            double qx = std::fabs(px + 0.5 - (x + w / 2)) - (w / 2 - r), qy = std::fabs(py + 0.5 - (y + h / 2)) - (h / 2 - r);
            // Signed distance to the rounded outline, negative inside. Beyond both inner limits
            // the hypotenuse rounds the corner; elsewhere the larger of the two decides.
            double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
            // The bright line is centred 0.6 texels inside the outline, is full within 0.3 of that
            // and fades out over one more texel.
            double ring = clamp01(1.3 - std::fabs(outside + 0.6));
            // The face brightens from 0.2 at the bottom to about 0.32 at the top.
            double fill = outside < 0 ? 0.2 + 0.12 * clamp01((y + h - py) / h) : 0;
            c.put(px, py, std::max(ring * 0.85, fill));
        }
    // Labels of several letters are drawn smaller: SPACE takes 28 * 1.6 = 44.8 texels of its 86
    // wide cap.
    double scale = label.size() > 1 ? 1.6 : 2.6;
    drawText(c, label, x + (w - textWidth(label, scale)) / 2, y + (h - 6 * scale) / 2, scale, Pen{1.3, 1.0, 0.0});
}

GreyImage canvasImage(const Canvas& c) {
    GreyImage image{SIDE, SIDE, 63, std::vector<uint8_t>(SIDE * SIDE)};
    for (size_t i = 0; i < c.f.size(); i++) {
        long v = std::lround(clamp01(c.f[i]) * 63);
        // Everything below 2.5 / 63, about 0.04, becomes 0, which trims the faint ends of the
        // glow.
        image.pixels[i] = static_cast<uint8_t>(v < 3 ? 0 : v);  // the background stays exactly 0
    }
    return image;
}

void shipIcon(Canvas& c, double cx, double cy, double s);

// Builds the backdrop with ordinary strokes, blends the letters over it by hand, then adds the
// caption and the ship. The caption and ship must follow the blend, which rewrites the whole
// canvas.
GreyImage makeTitleLogo() {
    Canvas c;
    // Perspective floor grid under the letters.
    double horizon = 176;
    for (int k = -10; k <= 10; k++) {
        Pen p{0.5, 0.3, 0.0};
        // The lines are 6 texels apart at the horizon and 40 at the bottom, so they fan out
        // towards the viewer; the outer ones leave the picture and are clipped.
        stroke(c, 128 + k * 6, horizon, 128 + k * 40, 256, p);
    }
    for (int k = 0; k < 7; k++) {
        double y = horizon + 88 * (1 - 1.0 / (1 + k * 0.45)) * 1.35;
        if (y < 256) stroke(c, 0, y, 256, y, Pen{0.5, 0.22 + 0.03 * k, 0.0});
    }
    // Orbit ring behind the letters.
    for (int k = 0; k < 360; k++) {
        double a0 = k * PI / 180, a1 = (k + 1) * PI / 180;
        // The ring is brightest, 0.65, at its lowest point and falls to 0.05 at the top, so the
        // lower part appears nearer.
        double fade = 0.35 + 0.3 * std::sin(a0);
        stroke(c, 128 + 118 * std::cos(a0), 96 + 34 * std::sin(a0), 128 + 118 * std::cos(a1), 96 + 34 * std::sin(a1),
               Pen{0.8, fade, 0.0});
    }
    // Big tube-shaded letters, a dark keyline round them, then a bright outline.
    Canvas letters;
    double scale = 11, x0 = (SIDE - textWidth("ZOR", scale)) / 2;
    drawText(letters, "ZOR", x0, 60, scale, Pen{6.5, 1.0, 0.0, true});
    // The same text with three pen widths on separate canvases: 6.5 for the letters, 8 for the gap
    // and 9.5 for the outline. They must share position and scale, or the keyline would be uneven.
    Canvas outline;
    drawText(outline, "ZOR", x0, 60, scale, Pen{9.5, 1.0, 0.0});
    Canvas gap;
    drawText(gap, "ZOR", x0, 60, scale, Pen{8.0, 1.0, 0.0});
    for (size_t i = 0; i < c.f.size(); i++) {
        double o = outline.f[i], g = gap.f[i], l = letters.f[i];
        // Full brightness down to row 60, the top of the letters, then falling evenly to 0.8 at
        // row 140.
        double sheen = 0.8 + 0.2 * clamp01((140.0 - static_cast<double>(i / SIDE)) / 80.0);
        // The widest shape first wipes out the backdrop under it. The difference of outline and
        // gap adds a rim from 8 to 9.5 texels out, and the letters fill the inner 6.5; what lies
        // between stays dark.
        c.f[i] = c.f[i] * (1 - o) + 0.55 * std::max(0.0, o - g) + sheen * l;
    }
    drawCentred(c, "A ROCK FIELD FOR TWO", 148, 1.9, DIM);
    // A ship racing over the grid, with a fading trail.
    for (int k = 0; k < 5; k++) stroke(c, 128, 236 - k * 2.0, 128, 256, Pen{2.5 - k * 0.4, 0.0, 0.12 + 0.05 * k});
    shipIcon(c, 128, 214, 1.5);
    return canvasImage(c);
}

GreyImage makeTitleKeys(bool layoutOne) {
    Canvas c;
    // The start key has to be the fire key of the table chosen below: Q with rows1, P with rows0.
    const char* startKey = layoutOne ? "Q" : "P";
    drawCentred(c, std::string("START WITH ") + startKey, 16, 3.0, HEADING);
    struct Row {
        const char* key;
        const char* action;
    };
    const Row rows0[4] = {{"Q", "TURN LEFT"}, {"W", "TURN RIGHT"}, {"O", "THRUST"}, {"P", "FIRE"}};
    const Row rows1[4] = {{"O", "TURN LEFT"}, {"P", "TURN RIGHT"}, {"W", "THRUST"}, {"Q", "FIRE"}};
    const Row* rows = layoutOne ? rows1 : rows0;
    for (int k = 0; k < 4; k++) {
        double y = 56 + k * 38;
        keyCap(c, 40, y, 30, 28, rows[k].key);
        // Text 6 * 2.3 = 13.8 texels high, placed 7 below the top of a 28 high cap, is centred on
        // it.
        drawText(c, rows[k].action, 86, y + 7, 2.3, BODY);
    }
    keyCap(c, 24, 210, 86, 26, "SPACE");
    drawText(c, "HYPERSPACE", 120, 217, 2.0, BODY);
    return canvasImage(c);
}

GreyImage makeTitleStart() {
    Canvas c;
    drawCentred(c, "PRESS", 20, 3.0, HEADING);
    keyCap(c, 56, 58, 44, 40, "P");
    drawCentred(c, "OR", 70, 2.8, HEADING);
    // This cap ends at 200 and the other begins at 56, so both leave 56 texels to the border and
    // OR fits between them.
    keyCap(c, 156, 58, 44, 40, "Q");
    drawCentred(c, "TO START", 116, 3.0, HEADING);
    drawCentred(c, "THE KEY YOU", 166, 2.2, BODY);
    drawCentred(c, "START WITH BECOMES", 190, 2.2, BODY);
    drawCentred(c, "YOUR FIRE KEY", 214, 2.2, BODY);
    return canvasImage(c);
}

// A craggy rock outline, filled dimmer and lit on its upper left.
void rockIcon(Canvas& c, double cx, double cy, double r, uint32_t seed) {
    auto radius = [&](double a) {
        double n = 0;
        // Whole multiples of the angle make the outline close where atan2 jumps from pi to -pi. It
        // starts at 2, since a single wave would mostly shift the rock sideways. The sum stays
        // within 1.45, so the radius varies by less than a third and fits the box of 2 * r.
        for (int k = 2; k < 7; k++) n += std::sin(k * a + hashUnit(k, 0, seed) * 2 * PI) / k;
        return r * (1 + 0.22 * n);
    };
    for (int y = static_cast<int>(cy - 2 * r); y <= cy + 2 * r; y++)
        for (int x = static_cast<int>(cx - 2 * r); x <= cx + 2 * r; x++) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
            double rr = radius(std::atan2(dy, dx));
            double edge = rr - d;
            if (edge < -1) continue;
            // 1 towards the upper left, 0 towards the lower right, reached where dx + dy is 1.4 *
            // r either way.
            double light = clamp01(0.5 - (dx + dy) / (2.8 * r));
            // The outer 1.5 texels form a bright edge that fades out over one texel beyond the
            // outline; the inside runs from 0.25 to 0.7.
            double v = edge > 1.5 ? 0.25 + 0.45 * light : 0.9 * clamp01(edge + 1);
            c.put(x, y, v);
        }
}

// The ship seen from above, nose up: filled hull, pods and canopy, 4 x 4 supersampled.
void shipIcon(Canvas& c, double cx, double cy, double s) {
    struct Shape {
        // Corners in ship units with the nose at negative y, and the brightness of the triangle.
        double x[3], y[3], v;
    };
    // Later entries lie on top: the canopy follows the hull for that reason.
    const Shape shapes[] = {{{0, 7, -7}, {-11, 7, 7}, 0.85}, {{0, 1.6, -1.6}, {-4, 1, 1}, 0.35},
                            {{7.5, 10, 10}, {-7, -5, 9}, 0.7}, {{7.5, 10, 7.5}, {-7, 9, 9}, 0.7},
                            {{-7.5, -10, -10}, {-7, -5, 9}, 0.7}, {{-7.5, -10, -7.5}, {-7, 9, 9}, 0.7}};
    auto inside = [](const Shape& t, double px, double py) {
        double d[3];
        for (int k = 0; k < 3; k++) {
            int n = (k + 1) % 3;
            d[k] = (t.x[n] - t.x[k]) * (py - t.y[k]) - (t.y[n] - t.y[k]) * (px - t.x[k]);
        }
        // Accepts both signs, so the corners may be listed either way round; the mirrored pods
        // need that.
        return (d[0] >= 0 && d[1] >= 0 && d[2] >= 0) || (d[0] <= 0 && d[1] <= 0 && d[2] <= 0);
    };
    for (int y = static_cast<int>(cy - 12 * s); y <= cy + 12 * s; y++)
        for (int x = static_cast<int>(cx - 12 * s); x <= cx + 12 * s; x++) {
            double sum = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++) {
                    // Centre of the sample, at 1/8, 3/8, 5/8 and 7/8 of the texel, taken back into
                    // ship units.
                    double px = (x + (sx + 0.5) / 4 - cx) / s, py = (y + (sy + 0.5) / 4 - cy) / s;
                    // Searches from the top shape down and stops at the first hit, so one sample
                    // counts one shape.
                    for (int k = 5; k >= 0; k--)
                        if (inside(shapes[k], px, py)) {
                            sum += shapes[k].v;
                            break;
                        }
                }
            // Samples that hit nothing count as 0, which softens the outline against the
            // background.
            c.put(x, y, sum / 16);
        }
}

GreyImage makeTitleScoring() {
    Canvas c;
    drawCentred(c, "SCORING", 12, 3.0, HEADING);
    struct Row {
        double r;
        const char* points;
    };
    const Row rows[3] = {{15, "100"}, {10, "250"}, {6, "500"}};
    for (int k = 0; k < 3; k++) {
        double y = 62 + k * 38;
        // Each rock has its own seed, so the three outlines differ, as do their sizes.
        rockIcon(c, 78, y, rows[k].r, 400 + k);
        drawText(c, rows[k].points, 130, y - 8, 2.6, BODY);
    }
    shipIcon(c, 78, 176, 1.7);
    drawText(c, "1000", 130, 168, 2.6, BODY);
    drawCentred(c, "EXTRA LIFE", 208, 2.2, BODY);
    drawCentred(c, "EVERY 10000", 230, 2.2, BODY);
    return canvasImage(c);
}

GreyImage makeTitleNetwork() {
    Canvas c;
    drawCentred(c, "NETWORK PLAY", 10, 2.8, HEADING);
    const char* lines[] = {"ZOR", "[YOUR IP/DNS]", "[YOUR PORT]", "[OPPONENTS IP/DNS]", "[OPPONENTS PORT]",
                           "[BITS PER SECOND]"};
    // The first entry is the command itself; the rest are indented as its arguments. The longest,
    // with 18 characters, is 212 texels wide and ends at 246, just inside the picture.
    for (int k = 0; k < 6; k++) drawText(c, lines[k], 22 + (k ? 12 : 0), 48 + k * 22, 2.0, k ? BODY : HEADING);
    drawText(c, "FOR EXAMPLE", 22, 188, 1.7, DIM);
    drawText(c, "ZOR 10.0.0.1 5000", 22, 206, 1.9, DIM);
    drawText(c, "10.0.0.2 5000 28800", 34, 226, 1.9, DIM);
    return canvasImage(c);
}

// ---------------------------------------------------------------- sounds

using Signal = std::vector<double>;
// Half of the sample rate is 5512.5 Hz, so this leaves a small margin below it.
constexpr double NYQUIST_GUARD = 5000;  // harmonics above this are left out (no aliasing)

// Note 69 is 440 Hz and twelve notes double the frequency, so 81 is 880 Hz.
double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Band-limited periodic wave from a phase in cycles: 0 sine, 1 square, 2 saw, 3 triangle.
double bandLimited(int shape, double phase, double hz) {
    if (shape == 0) return std::sin(2 * PI * phase);
    double sum = 0;
    // At 440 Hz the sum ends with harmonic 11, at 4840 Hz. hz must be above 0, otherwise the limit
    // would not be reached; a tone of 5000 Hz or more comes out silent, except for the plain sine
    // above.
    for (int k = 1; k * hz < NYQUIST_GUARD; k++) {
        double s = std::sin(2 * PI * k * phase);
        if (shape == 1 && k % 2) sum += s / k;
        if (shape == 2) sum += s / k * (k % 2 ? 1 : -1);
        // Odd harmonics with alternating signs, +1, -3, +5, weighted by 1 / k squared, give
        // straight flanks.
        if (shape == 3 && k % 2) sum += s / (k * k) * ((k / 2) % 2 ? -1 : 1);
    }
    // The factors bring the shapes to usable levels: the triangle series peaks near 1.23 and comes
    // out close to 1, the square settles near 0.47.
    return shape == 3 ? sum * 0.81 : sum * 0.6;
}

// A note written into a looping buffer: positions past the end wrap round to
// the start, so the loop point is continuous.
void loopNote(Signal& out, double startSec, double lengthSec, int note, int shape, double level, double attack,
              double decay, double sustain, double release, double vibrato) {
    double hz = midiHz(note);
    int start = static_cast<int>(std::lround(startSec * SAMPLE_RATE));
    // The release is added to the length, so a note sounds past its end and may overlap the next
    // one.
    int total = static_cast<int>((lengthSec + release) * SAMPLE_RATE);
    double phase = 0;
    for (int i = 0; i < total; i++) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        // Rises in a straight line to 1, then falls towards the sustain level; decay is the time
        // constant of that fall and must not be 0.
        double env = t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
        // The time constant is a quarter of the release, so the note is down to about 2 percent
        // when it is cut off.
        if (t > lengthSec) env *= std::exp(-(t - lengthSec) / (release / 4));
        double f = hz * (1 + (t > 0.15 ? vibrato * std::sin(2 * PI * 5.5 * t) : 0));
        // Adds to what is there, so notes mix. A tail at the end of the tune sounds on at its
        // beginning, as it would when playing in a loop.
        out[(start + i) % out.size()] += level * env * bandLimited(shape, phase, f);
        phase += f / SAMPLE_RATE;
        // Drops whole cycles only. The harmonics are whole multiples of the phase, so the wave is
        // unchanged and the phase stays small.
        phase -= std::floor(phase);
    }
}

void loopDrum(Signal& out, double startSec, int kind, double level, uint32_t seed) {
    int start = static_cast<int>(std::lround(startSec * SAMPLE_RATE));
    ToolRandom rnd{seed};
    double phase = 0, hp = 0, lastNoise = 0;
    // A quarter of a second; by then the slowest of the three decays, the kick's, has fallen to
    // about an eighth.
    int total = SAMPLE_RATE / 4;
    for (int i = 0; i < total; i++) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        double noise = rnd.range(-1, 1);
        double v = 0;
        if (kind == 0) {  // kick: falling sine
            // The pitch drops from 138 Hz towards 48 Hz, and summing the frequency into a phase
            // keeps the wave unbroken while it does.
            double f = 48 + 90 * std::exp(-t / 0.03);
            phase += f / SAMPLE_RATE;
            v = std::sin(2 * PI * phase) * std::exp(-t / 0.12) * std::min(1.0, t / 0.002);
        } else if (kind == 1) {  // snare: tone plus noise
            phase += 190.0 / SAMPLE_RATE;
            v = (0.5 * std::sin(2 * PI * phase) + 0.7 * noise) * std::exp(-t / 0.06);
        } else {  // hat: differentiated noise
            // The difference of neighbouring samples removes the low part of the noise, so that a
            // thin hiss remains. lastNoise therefore may be updated only after this.
            hp = noise - lastNoise;
            v = 0.5 * hp * std::exp(-t / 0.02);
        }
        lastNoise = noise;
        out[(start + i) % out.size()] += level * v;
    }
}

// Removes the mean and scales the peak to peakLevel (of 127); a drive above
// 0 first rounds the peaks off softly, which makes a noisy sound fuller.
std::vector<uint8_t> finishSound(Signal s, double peakLevel, bool fadeEnds, double drive = 0) {
    // s is a copy, so the caller's signal stays as it was. It must not be empty, as its size is a
    // divisor.
    double mean = 0;
    for (double v : s) mean += v;
    mean /= s.size();
    // Not quite 0, so that a silent signal does not divide by zero.
    double peak = 1e-9;
    for (double& v : s) {
        v -= mean;
        peak = std::max(peak, std::fabs(v));
    }
    if (drive > 0) {
        // The signal is first scaled to -1..1. With a drive of 2.2, half the peak comes out at
        // 0.80 against 0.98 for the peak itself, so quiet parts gain on loud ones.
        for (double& v : s) v = std::tanh(drive * v / peak);
        peak = std::tanh(drive);
        // Rounding off an uneven wave moves its mean again, so it is removed a second time. The
        // peak is not measured anew and may be passed by that small amount, for which the levels
        // used here leave room below 127.
        double mean2 = 0;
        for (double v : s) mean2 += v;
        mean2 /= s.size();
        for (double& v : s) v -= mean2;
    }
    std::vector<uint8_t> bytes(s.size());
    // 55 samples, about 5 milliseconds. The first and last sample become exactly 0, so the sound
    // starts and stops without a click.
    size_t fade = fadeEnds ? SAMPLE_RATE / 200 : 0;
    for (size_t i = 0; i < s.size(); i++) {
        double v = s[i] / peak * peakLevel;
        if (i < fade) v *= static_cast<double>(i) / fade;
        if (s.size() - 1 - i < fade) v *= static_cast<double>(s.size() - 1 - i) / fade;
        long q = std::lround(v);
        // 0 becomes 128, -127 becomes 1 and 127 becomes 255. Values beyond -128..127 would wrap to
        // the opposite extreme, so peakLevel must stay at or below 127.
        bytes[i] = static_cast<uint8_t>((q + 128) & 0xFF);  // signed to the file's unsigned bytes
    }
    return bytes;
}

// One-pole low-pass run round a looping buffer twice, so its state wraps.
void loopLowPass(Signal& s, double cutoffHz) {
    // Share of the difference that each sample takes over; about 0.89 for the 3800 Hz of the title
    // tune.
    double a = 1 - std::exp(-2 * PI * cutoffHz / SAMPLE_RATE), y = 0;
    for (int pass = 0; pass < 2; pass++)
        for (double& v : s) {
            y += a * (v - y);
            // The first pass only brings y to the state it has at the end of the loop; the second
            // starts from there and writes.
            if (pass) v = y;
        }
}

// Title tune: 4 bars at 120 beats per minute, A minor - F - C/G - E, melody,
// arpeggio, bass and light drums; exactly 8 seconds, looping.
std::vector<uint8_t> makeTitleTune() {
    const double bar = 2.0, eighth = 0.25;
    Signal s(static_cast<size_t>(8 * SAMPLE_RATE), 0.0);
    struct Note {
        int note;
        int eighths;
    };
    // Pairs of note number and length. Every line of the table adds up to 8 eighths, one bar, and
    // the four together fill the 8 seconds; a changed length has to be made up within the tune.
    const Note melody[] = {{76, 2}, {81, 1}, {79, 1}, {76, 2}, {72, 1}, {74, 1},  //
                           {72, 2}, {69, 2}, {72, 1}, {74, 1}, {77, 2},           //
                           {76, 3}, {74, 1}, {74, 2}, {71, 1}, {74, 1},           //
                           {71, 2}, {68, 1}, {71, 1}, {76, 4}};
    double t = 0;
    for (const Note& n : melody) {
        // Each note stops 0.03 seconds early, which separates repeated notes, while its release
        // rings over the gap.
        loopNote(s, t, n.eighths * eighth - 0.03, n.note, 2, 0.30, 0.01, 0.25, 0.55, 0.12, 0.004);
        t += n.eighths * eighth;
    }
    // Chords as [root for the bass, three chord tones], two per bar.
    const int chords[8][4] = {{45, 69, 72, 76}, {45, 69, 72, 76}, {41, 65, 69, 72}, {41, 65, 69, 72},
                              {48, 67, 72, 76}, {43, 67, 71, 74}, {40, 68, 71, 76}, {40, 68, 71, 74}};
    for (int half = 0; half < 8; half++) {
        const int* ch = chords[half];
        // Each chord lasts one second: eight sixteenths of arpeggio or four eighths of bass.
        double base = half * bar / 2;
        for (int k = 0; k < 8; k++) {  // arpeggio in sixteenths, up and down
            static const int order[8] = {1, 2, 3, 2, 1, 2, 3, 2};
            // order picks chord tones 1 to 3 and leaves out entry 0, the bass root. The third and
            // seventh steps, which carry the top tone, go up another octave.
            loopNote(s, base + k * eighth / 2, eighth / 2 - 0.01, ch[order[k]] + 12 * (k == 2 || k == 6), 1, 0.07,
                     0.004, 0.06, 0.3, 0.05, 0);
        }
        for (int k = 0; k < 4; k++)  // bass in eighths, root and octave
            loopNote(s, base + k * eighth, eighth - 0.02, ch[0] + 12 * (k % 2), 3, 0.34, 0.006, 0.15, 0.6, 0.04, 0);
    }
    for (int beat = 0; beat < 16; beat++) {
        double bt = beat * 0.5;
        // Kick on even beats and snare on odd ones, with a hat half a beat later. Each hit has its
        // own seed, so the noise does not repeat exactly.
        loopDrum(s, bt, beat % 2 ? 1 : 0, beat % 2 ? 0.16 : 0.42, 900 + beat);
        loopDrum(s, bt + 0.25, 2, 0.10, 950 + beat);
    }
    // Has to come before finishSound, because filtering changes the peak that is scaled there.
    loopLowPass(s, 3800);
    // No fades: this sound loops, and a fade would leave a dip at the joint.
    return finishSound(s, 96, false);
}

// Warp: two sweeps, one rising fast and one falling, with a shimmering tremolo.
std::vector<uint8_t> makeWarp() {
    int n = 2 * SAMPLE_RATE;
    Signal s(n);
    double p1 = 0, p2 = 0, p3 = 0;
    for (int i = 0; i < n; i++) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        // Over the two seconds f1 climbs from 90 to about 2500 Hz and f2 falls from 1400 to about
        // 150 Hz; f3 keeps a slightly stretched fifth above f1.
        double f1 = 90 * std::pow(2.0, t * 2.4), f2 = 1400 * std::pow(2.0, -t * 1.6), f3 = f1 * 1.503;
        p1 += f1 / SAMPLE_RATE;
        p2 += f2 / SAMPLE_RATE;
        p3 += f3 / SAMPLE_RATE;
        // The level swings between 0.3 and 1. Time enters squared, so the flutter speeds up from 9
        // to 33 swings a second.
        double trem = 0.65 + 0.35 * std::sin(2 * PI * (9 + 6 * t) * t);
        // Fades in over 0.08 seconds and out from 1.4 to 2.0, where (2.0 - t) / 0.6 runs from 1 to
        // 0.
        double env = std::min(1.0, t / 0.08) * (t > 1.4 ? std::max(0.0, (2.0 - t) / 0.6) : 1.0);
        s[i] = env * (trem * (0.55 * bandLimited(3, p1, f1) + 0.25 * bandLimited(0, p3, f3)) +
                      0.25 * std::sin(2 * PI * p2) * (1 - t / 2));
    }
    return finishSound(s, 92, true);
}

// Shot: a bright square wave falling fast in pitch, with a short noisy click.
std::vector<uint8_t> makeShot() {
    int n = static_cast<int>(0.44 * SAMPLE_RATE);
    Signal s(n);
    ToolRandom rnd{0x53484F54};
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        // Falls from 1720 Hz towards 220 Hz. At first the third harmonic lies above the guard, so
        // the shot opens as a pure sine and gains its edge as the pitch drops.
        double f = 220 + 1500 * std::exp(-t / 0.07);
        phase += f / SAMPLE_RATE;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.11);
        // Random numbers are drawn only during the first 0.015 seconds, in which the click fades
        // to nothing.
        double click = t < 0.015 ? rnd.range(-1, 1) * (1 - t / 0.015) * 0.5 : 0;
        s[i] = env * (bandLimited(1, phase, f) + click);
    }
    return finishSound(s, 94, true);
}

// Explosion: a low thump under noise whose brightness falls away, with crackle.
std::vector<uint8_t> makeExplosion() {
    int n = static_cast<int>(2.7 * SAMPLE_RATE);
    Signal s(n);
    ToolRandom rnd{0x424F4F4D};
    double lp1 = 0, lp2 = 0, phase = 0;
    for (int i = 0; i < n; i++) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        double cutoff = 180 + 2800 * std::exp(-t / 0.25);
        // Worked out afresh for each sample, since the cutoff slides from 2980 down towards 180
        // Hz.
        double a = 1 - std::exp(-2 * PI * cutoff / SAMPLE_RATE);
        double noise = rnd.range(-1, 1);
        lp1 += a * (noise - lp1);
        // A second stage after the first makes the filter twice as steep, so the noise really
        // turns dull as the cutoff falls.
        lp2 += a * (lp1 - lp2);
        double f = 40 + 60 * std::exp(-t / 0.15);
        phase += f / SAMPLE_RATE;
        double thump = std::sin(2 * PI * phase) * std::exp(-t / 0.35);
        // After 1.2 seconds no number is drawn for the chance, and the strength is drawn only on a
        // hit. At the start the chance is 0.0048 per sample, about 53 crackles a second.
        double crackle = (t < 1.2 && rnd.next() < 0.004 * (1.2 - t)) ? rnd.range(-1, 1) * 1.2 : 0;
        double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.75);
        s[i] = env * (2.2 * lp2 + 0.6 * thump + crackle);
    }
    // The drive lifts the quieter rumble against the loud start.
    return finishSound(s, 96, true, 2.2);
}

// Thrust: a rumble built from partials that all fit a whole number of times
// into the loop, with a flutter that does too, so the loop has no seam.
std::vector<uint8_t> makeThrust() {
    // About 1.5 seconds. f0 is the frequency that fits exactly once into these samples, roughly
    // 0.667 Hz.
    int n = 16538;
    double f0 = static_cast<double>(SAMPLE_RATE) / n;
    Signal s(n, 0.0);
    ToolRandom rnd{0x54485255};
    // k counts whole cycles per loop, from 52 up to 5399, which covers about 35 to 3600 Hz.
    for (int k = static_cast<int>(35 / f0); k < static_cast<int>(3600 / f0); k++) {
        double f = k * f0;
        // A deep rumble with a little jet hiss above it.
        double amp = 1 / std::sqrt(f) / (1 + std::pow(f / 240, 2)) + 0.012 / (1 + std::pow(f / 1500, 4));
        // Random starting phases spread the partials out; with equal phases they would add up to
        // one sharp pulse per loop.
        double ph = rnd.range(0, 2 * PI);
        double w = 2 * PI * k / n;
        // By far the longest loop among the sounds: some 5300 partials times 16538 samples.
        for (int i = 0; i < n; i++) s[i] += amp * std::sin(w * i + ph);
    }
    // 18 and 7 whole swings per loop, so the flutter also meets itself at the joint. It must stay
    // a whole number if changed.
    for (int i = 0; i < n; i++) s[i] *= 1 + 0.3 * std::sin(2 * PI * 18.0 * i / n) + 0.15 * std::sin(2 * PI * 7.0 * i / n);
    return finishSound(s, 88, false);
}

// Extra life: a quick rising arpeggio and a ringing chord.
std::vector<uint8_t> makeExtraLife() {
    Signal s(static_cast<size_t>(0.68 * SAMPLE_RATE), 0.0);
    const int notes[4] = {72, 76, 79, 84};
    for (int k = 0; k < 4; k++) {
        // loopNote wraps at the end of its buffer, which is unwanted in a sound that plays once.
        // With double length a late tail lands in the second half, which is not mixed in. As set
        // here, the chord ends at 0.66 of the 0.68 seconds.
        Signal voice(s.size() * 2, 0.0);
        loopNote(voice, k * 0.075, 0.07, notes[k], 1, 0.5, 0.003, 0.05, 0.5, 0.03, 0);
        for (size_t i = 0; i < s.size(); i++) s[i] += voice[i];
    }
    Signal chord(s.size() * 2, 0.0);
    for (int note : {84, 88, 91}) loopNote(chord, 0.30, 0.3, note, 1, 0.3, 0.003, 0.12, 0.35, 0.06, 0.003);
    for (size_t i = 0; i < s.size(); i++) s[i] += chord[i];
    return finishSound(s, 94, true);
}

// ---------------------------------------------------------------- ship model

// Adds a triangle, ordered so that it faces away from the part's inside segment.
void addOutward(ShipModelPart& part, int a, int b, int c) {
    // The part's inside segment and the three vertices must be in place before this call, since
    // the test looks at them.
    ShipTriangle t{a, b, c};
    // Swapping two corners reverses the triangle's normal, so callers may give corners in either
    // order.
    if (!triangleFacesOut(part, t)) t = {a, c, b};
    part.triangles.push_back(t);
}

// Cross-section of the hull at one station: bottom edge, flank, shoulder and
// spine, left to right (seven points, u from HULL_U).
struct Station {
    // Half widths and heights of one section at position z. The bottom edge has no height of its
    // own here; addProfile puts it at 3.
    double z, bottomHalf, flankHalf, flankTop, shoulderHalf, shoulderTop, spine;
};

// Appends the seven points of a section and returns the index of the first; joinProfiles relies on
// their order and on their being consecutive. All seven share v, as v runs along the ship.
int addProfile(ShipModelPart& part, const Station& s, int v) {
    int first = static_cast<int>(part.vertices.size());
    const double px[7] = {-s.bottomHalf, -s.flankHalf, -s.shoulderHalf, 0, s.shoulderHalf, s.flankHalf, s.bottomHalf};
    const double py[7] = {3, s.flankTop, s.shoulderTop, s.spine, s.shoulderTop, s.flankTop, 3};
    for (int k = 0; k < 7; k++)
        part.vertices.push_back({static_cast<int>(std::lround(px[k])), static_cast<int>(std::lround(py[k])),
                                 static_cast<int>(std::lround(s.z)), HULL_U[k], v});
    return first;
}

void joinProfiles(ShipModelPart& part, int a, int b) {
    // Six strips for seven points: the last point is not joined back to the first, so the hull has
    // no underside.
    for (int k = 0; k < 6; k++) {
        addOutward(part, a + k, b + k, a + k + 1);
        addOutward(part, a + k + 1, b + k, b + k + 1);
    }
}

// Fills eight parts whose positions are fixed: the left pod copies part 0 and therefore follows
// it, and renderShip pairs parts with images by number.
ShipModel makeShip() {
    ShipModel m;
    // Model part 0, the right engine pod: a spindle of four rings of four between two tips.
    {
        ShipModelPart& p = m.parts[0];
        p.defined = true;
        p.name = "right_pod";
        const int in[6] = {36, 7, -78, 43, 7, 81};
        std::copy(in, in + 6, p.inside);
        // z = 81, the rear tip, gives 0 and z = -78, the front tip, gives 255, over a length of
        // 159.
        auto podV = [](int z) { return static_cast<int>(std::lround((81 - z) * 255.0 / 159)); };
        p.vertices.push_back({36, 9, -78, 128, 255});
        const int rings[4][4][3] = {{{26, 6, -48}, {38, 11, -49}, {44, 6, -49}, {38, 1, -49}},
                                    {{27, 6, -12}, {40, 13, -12}, {53, 6, -12}, {40, 0, -12}},
                                    {{27, 6, 18}, {40, 13, 18}, {53, 6, 18}, {40, 0, 18}},
                                    {{30, 6, 70}, {42, 12, 70}, {50, 6, 70}, {42, 1, 70}}};
        // The underside reuses the u of the top, so the texture is mirrored across the pod's lower
        // half.
        const int ringU[4] = {0, 128, 255, 128};
        for (auto& ring : rings)
            for (int k = 0; k < 4; k++) p.vertices.push_back({ring[k][0], ring[k][1], ring[k][2], ringU[k], podV(ring[k][2])});
        // Vertex 17. The front tip is 0 and the four rings take 1 to 16, which the index sums
        // below count on.
        p.vertices.push_back({43, 9, 81, 128, 0});
        for (int k = 0; k < 4; k++) addOutward(p, 0, 1 + k, 1 + (k + 1) % 4);
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 4; k++) {
                // Two neighbours on ring r; the same places on the next ring are 4 further on. The
                // modulo closes the ring from its fourth point to its first.
                int a = 1 + 4 * r + k, b = 1 + 4 * r + (k + 1) % 4;
                addOutward(p, a, a + 4, b);
                addOutward(p, b, a + 4, b + 4);
            }
        for (int k = 0; k < 4; k++) addOutward(p, 17, 13 + k, 13 + (k + 1) % 4);
    }
    // Model part 1, the left pod: part 0 mirrored.
    {
        ShipModelPart& p = m.parts[1];
        p = m.parts[0];
        p.name = "left_pod";
        p.mirrorOf = 0;
        for (ShipVertex& v : p.vertices) v.x = -v.x;
        // Mirroring turns every triangle inside out, so two corners are exchanged to make it face
        // outwards again.
        for (ShipTriangle& t : p.triangles) std::swap(t.b, t.c);
        // Entries 0 and 3 are the x values of the two ends of the inside segment.
        p.inside[0] = -p.inside[0];
        p.inside[3] = -p.inside[3];
    }
    // Model part 2, the canopy: a faceted bubble over the front hull's spine.
    {
        ShipModelPart& p = m.parts[2];
        p.defined = true;
        p.name = "canopy";
        const int in[6] = {0, 24, -19, 0, 24, 18};
        std::copy(in, in + 6, p.inside);
        const int pts[7][3] = {{0, 29, -19}, {-14, 26, 4}, {14, 26, 4}, {-6, 41, 2}, {6, 41, 2}, {-10, 31, 18}, {10, 31, 18}};
        for (auto& q : pts)
            p.vertices.push_back({q[0], q[1], q[2], static_cast<int>(std::lround((q[0] + 14) * 255.0 / 28)),
                                  static_cast<int>(std::lround((q[2] + 19) * 255.0 / 37))});
        // Seven triangles leave the base open, where the canopy sits on the hull.
        const int tris[7][3] = {{0, 3, 4}, {0, 1, 3}, {0, 4, 2}, {1, 5, 3}, {2, 4, 6}, {3, 5, 6}, {3, 6, 4}};
        for (auto& t : tris) addOutward(p, t[0], t[1], t[2]);
    }
    // Hull parts 3 and 5, front and rear: stations joined facet by facet.
    const Station front[5] = {{-62, 7, 12, 10, 7, 15, 17},
                              {-35, 14, 24, 14, 14, 22, 25},
                              {-19, 18, 29, 15, 16, 25, 27},
                              {0, 21, 34, 16, 18, 27, 28},
                              {18, 22, 35, 17, 19, 29, 30}};
    // The rear hull starts with the very station the front hull ends with, so both meet at z = 18
    // without a crack. A change to front[4] moves both.
    const Station rear[3] = {front[4], {45, 22, 36, 17, 20, 33, 38}, {74, 20, 32, 16, 18, 29, 33}};
    {
        ShipModelPart& p = m.parts[3];
        p.defined = true;
        p.name = "front_hull";
        const int in[6] = {0, 10, -87, 0, 10, 18};
        std::copy(in, in + 6, p.inside);
        p.vertices.push_back({0, 8, -87, 128, 0});
        int previous = -1;
        for (const Station& s : front) {
            // Maps z from -87 to 18 onto 0..255, the full height of the front hull image; the
            // station at -62 gets 61.
            int row = addProfile(p, s, static_cast<int>(std::lround((s.z + 87) * 255.0 / 105)));
            if (previous < 0) {
                // The first section has nothing before it and is joined to the nose, vertex 0, by
                // a fan.
                for (int k = 0; k < 6; k++) addOutward(p, 0, row + k, row + k + 1);
            } else {
                joinProfiles(p, previous, row);
            }
            previous = row;
        }
    }
    {
        ShipModelPart& p = m.parts[5];
        p.defined = true;
        p.name = "rear_hull";
        const int in[6] = {0, 10, 18, 0, 10, 74};
        std::copy(in, in + 6, p.inside);
        int previous = -1;
        for (const Station& s : rear) {
            // v starts again at 0 for z = 18 and reaches 255 at z = 74, since this part has its
            // own image.
            int row = addProfile(p, s, static_cast<int>(std::lround((s.z - 18) * 255.0 / 56)));
            if (previous >= 0) joinProfiles(p, previous, row);
            previous = row;
        }
    }
    // Model part 4, the tail plate: a tapering block closing the hull, mapped flat by x and y.
    {
        ShipModelPart& p = m.parts[4];
        p.defined = true;
        p.name = "tail_plate";
        const int in[6] = {0, 15, 74, 0, 15, 78};
        std::copy(in, in + 6, p.inside);
        auto tailVertex = [&](double x, double y, double z) {
            // x from -32 to 32 spans the image; in the next line y = 32 is its top row and y = 3
            // its bottom row.
            int u = static_cast<int>(std::lround(std::clamp((x + 32) * 255.0 / 64, 0.0, 255.0)));
            int v = static_cast<int>(std::lround(std::clamp((32 - y) * 255.0 / 29, 0.0, 255.0)));
            p.vertices.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                                  static_cast<int>(std::lround(z)), u, v});
        };
        const Station& end = rear[2];
        const double px[7] = {-end.bottomHalf, -end.flankHalf, -end.shoulderHalf, 0, end.shoulderHalf, end.flankHalf, end.bottomHalf};
        const double py[7] = {3, end.flankTop, end.shoulderTop, end.spine, end.shoulderTop, end.flankTop, 3};
        // The spine point is lowered from 33 to 32, which puts it exactly on the top row of the
        // image.
        for (int k = 0; k < 7; k++) tailVertex(px[k], py[k] - (k == 3 ? 1 : 0), 74);
        // The rear ring is drawn in towards the middle and down towards the bottom edge at height
        // 3, which makes the block taper. Its points are vertices 7 to 13.
        for (int k = 0; k < 7; k++) tailVertex(px[k] * 0.88, 3 + (py[k] - 3) * 0.9, 82);
        tailVertex(0, 15, 82);
        for (int k = 0; k < 6; k++) {
            addOutward(p, k, 7 + k, k + 1);
            addOutward(p, k + 1, 7 + k, 8 + k);
        }
        // The fan round vertex 14 goes right round with the modulo, bottom edge included, whereas
        // the side walls above leave the underside open.
        for (int k = 0; k < 7; k++) addOutward(p, 14, 7 + k, 7 + (k + 1) % 7);
    }
    // Model parts 6 (shadow) and 7 (engine flame): fixed data.
    {
        ShipModelPart& p = m.parts[6];
        p.defined = true;
        p.name = "shadow";
        const int in[6] = {0, -10, -85, 0, -10, 80};
        std::copy(in, in + 6, p.inside);
        const int pts[12][3] = {{-40, 0, 45}, {0, 0, 80},    {40, 0, 45},  {0, 0, -85},   {-20, 0, -20}, {-50, 0, -20},
                                {-50, 0, 80}, {-36, 0, -78}, {20, 0, -20}, {50, 0, -20}, {50, 0, 80},   {36, 0, -78}};
        for (auto& q : pts) p.vertices.push_back({q[0], q[1], q[2], 0, 0});
        // These triangles are added as they stand, without addOutward, so the order of corners in
        // the table matters: they face up, away from the inside segment 10 units below.
        const int tris[6][3] = {{0, 1, 2}, {0, 2, 3}, {4, 7, 5}, {4, 5, 6}, {8, 9, 11}, {8, 10, 9}};
        for (auto& t : tris) p.triangles.push_back({t[0], t[1], t[2]});
    }
    {
        ShipModelPart& p = m.parts[7];
        p.defined = true;
        p.name = "engine_flame";
        const int in[6] = {0, 12, 82, 0, 12, 90};
        std::copy(in, in + 6, p.inside);
        const int pts[5][3] = {{0, 28, 82}, {20, 12, 82}, {0, 4, 82}, {-20, 12, 82}, {0, 12, 150}};
        for (auto& q : pts) p.vertices.push_back({q[0], q[1], q[2], 0, 0});
        // Four sides from the base to the tip at z = 150; the base is left open. Here too the
        // corner order is taken as written.
        const int tris[4][3] = {{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};
        for (auto& t : tris) p.triangles.push_back({t[0], t[1], t[2]});
    }
    return m;
}

const char* SHIP_HEADER =
    "# The ship model, generated by tools/make_assets.cpp (format in assets/README.md).\n"
    "# Units are world units; y up from the ground at 0, nose towards -z.\n"
    "# part N NAME [mirror M]   starts part N (a mirrored part copies part M across x = 0)\n"
    "# inside x1 y1 z1 x2 y2 z2  segment inside the part: every triangle must face away from it\n"
    "# vertex x y z u v          u, v texel coordinates 0..255\n"
    "# triangle a b c            vertex indices of this part; (b - a) x (c - a) points outwards\n";

// ---------------------------------------------------------------- icon

// The ship from above in colour, nose up, with a dark rim so that it reads on
// light and dark title bars; 4 x 4 supersampled, transparent around it.
std::vector<uint8_t> makeIcon(int side) {
    struct Colour {
        double r, g, b;
    };
    auto triangleDistance = [](const double* x, const double* y, double px, double py) {
        // Signed: negative inside.
        double d = 1e9, s = 1;
        bool inside = true;
        for (int k = 0; k < 3; k++) {
            int n = (k + 1) % 3;
            d = std::min(d, segmentDistance(px, py, x[k], y[k], x[n], y[n]));
            double cross = (x[n] - x[k]) * (py - y[k]) - (y[n] - y[k]) * (px - x[k]);
            // Demands one sign for the three sides, unlike the test in shipIcon, so the corners
            // below must be listed clockwise as seen on the icon.
            if (cross < 0) inside = false;
        }
        if (inside) s = -1;
        return s * d;
    };
    // Coordinates are fractions of the icon's side with y down, so the drawing fits any size.
    const double hullX[3] = {0.50, 0.77, 0.23}, hullY[3] = {0.05, 0.80, 0.80};
    const double canopyX[3] = {0.50, 0.57, 0.43}, canopyY[3] = {0.34, 0.56, 0.56};
    const double flameX[3] = {0.40, 0.60, 0.50}, flameY[3] = {0.80, 0.80, 0.99};
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++) {
                    double px = (x + (sx + 0.5) / 4) / side, py = (y + (sy + 0.5) / 4) / side;
                    // Distance to a line less its half width of 0.065 makes each pod a bar with
                    // round ends.
                    double pod = std::min(segmentDistance(px, py, 0.15, 0.24, 0.15, 0.84),
                                          segmentDistance(px, py, 0.85, 0.24, 0.85, 0.84)) - 0.065;
                    double hull = triangleDistance(hullX, hullY, px, py);
                    double flame = triangleDistance(flameX, flameY, px, py);
                    // Brighter towards the upper left; the right half falls off with 0.6 of the
                    // slope.
                    double light = 0.85 + 0.5 * (0.5 - px) * (px < 0.5 ? 1 : 0.6) + 0.25 * (0.5 - py);
                    Colour c{0, 0, 0};
                    bool hit = true;
                    // The order of these tests is the order of the layers, canopy on top. The rim
                    // is tested last and takes what lies within 0.035 of hull, pod or flame, a
                    // little over two pixels at 64.
                    if (triangleDistance(canopyX, canopyY, px, py) < 0) c = {0.15, 0.32, 0.60};
                    else if (hull < 0) c = {0.66 * light, 0.73 * light, 0.82 * light};
                    else if (pod < 0) c = {0.50 * light, 0.55 * light, 0.64 * light};
                    else if (flame < 0) c = {1.0, 0.62 + 0.3 * (0.99 - py) * 4, 0.15};
                    else if (std::min({hull, pod, flame}) < 0.035) c = {0.10, 0.12, 0.16};
                    else hit = false;
                    if (!hit) continue;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    a += 1;
                }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
            if (a > 0) {
                // Divides by the samples hit and not by 16, so edge pixels keep their full colour
                // and only the alpha tells how much is covered.
                p[0] = static_cast<uint8_t>(std::lround(clamp01(r / a) * 255));
                p[1] = static_cast<uint8_t>(std::lround(clamp01(g / a) * 255));
                p[2] = static_cast<uint8_t>(std::lround(clamp01(b / a) * 255));
            }
            // Eight of the sixteen samples give an alpha of 128.
            p[3] = static_cast<uint8_t>(std::lround(a / 16 * 255));
        }
    return rgba;
}

// ---------------------------------------------------------------- contact sheets

// A z-buffered preview of the textured ship; only triangles whose outer side
// faces the eye are drawn, so a wrongly wound triangle shows as a hole.
void renderShip(const ShipModel& m, const std::vector<GreyImage>& images, double ex, double ey, double ez,
                std::vector<uint8_t>& out, int w, int h, int ox, int stride) {
    // Image number for each part, by its position in the list built in main: both pods use 6, the
    // canopy uses the sky, then front hull, tail plate and rear hull. Reordering that list means
    // changing this table.
    const int partImage[6] = {6, 6, 2, 5, 3, 4};
    double tx = 0, ty = 15, tz = 0;
    double f[3] = {tx - ex, ty - ey, tz - ez};
    double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= fl;
    double r[3] = {f[2], 0, -f[0]};  // forward x up
    // Becomes 0 if the eye is straight above or below the target; eye positions need some distance
    // from it in x or z.
    double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl;
    r[2] /= rl;
    double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    // Turns the vector upwards whichever way the product came out, so that larger y lands higher
    // in the picture.
    if (u[1] < 0)
        for (double& v : u) v = -v;
    // One depth buffer per call, while out is shared by several views side by side.
    std::vector<double> depth(static_cast<size_t>(w) * h, 1e30);
    // Stops before parts 6 and 7: the shadow and the flame have no image in the table.
    for (int part = 0; part < 6; part++) {
        const ShipModelPart& mp = m.parts[part];
        const GreyImage& tex = images[partImage[part]];
        for (const ShipTriangle& t : mp.triangles) {
            const ShipVertex* v[3] = {&mp.vertices[t.a], &mp.vertices[t.b], &mp.vertices[t.c]};
            double e1[3] = {double(v[1]->x - v[0]->x), double(v[1]->y - v[0]->y), double(v[1]->z - v[0]->z)};
            double e2[3] = {double(v[2]->x - v[0]->x), double(v[2]->y - v[0]->y), double(v[2]->z - v[0]->z)};
            double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            double toEye[3] = {ex - v[0]->x, ey - v[0]->y, ez - v[0]->z};
            // The sign tells whether the eye is on the outer side; triangles seen edge-on are
            // dropped too.
            if (n[0] * toEye[0] + n[1] * toEye[1] + n[2] * toEye[2] <= 0) continue;
            double sx[3], sy[3], sz[3];
            for (int k = 0; k < 3; k++) {
                double d[3] = {v[k]->x - ex, v[k]->y - ey, v[k]->z - ez};
                double x = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
                double y = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
                // Distance along the line of sight. It divides below and there is no clipping, so
                // the eye must stay far enough away for the whole ship to lie in front of it.
                sz[k] = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
                sx[k] = w / 2.0 + x / sz[k] * w * 1.7;
                // Scaled by w like the line above, not by h, so that the picture is not stretched.
                sy[k] = h / 2.0 - y / sz[k] * w * 1.7;
            }
            double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
            // A triangle that shrinks to a line on the screen would divide by zero.
            if (std::fabs(area) < 1e-9) continue;
            int x0 = std::max(0, static_cast<int>(std::min({sx[0], sx[1], sx[2]})));
            int x1 = std::min(w - 1, static_cast<int>(std::max({sx[0], sx[1], sx[2]})) + 1);
            int y0 = std::max(0, static_cast<int>(std::min({sy[0], sy[1], sy[2]})));
            int y1 = std::min(h - 1, static_cast<int>(std::max({sy[0], sy[1], sy[2]})) + 1);
            for (int py = y0; py <= y1; py++)
                for (int px = x0; px <= x1; px++) {
                    double qx = px + 0.5, qy = py + 0.5;
                    // Weights of the corners at the pixel's centre. Dividing by the signed area
                    // makes them positive inside for both directions of turning on the screen.
                    double b1 = ((qx - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (qy - sy[0])) / area;
                    double b2 = ((sx[1] - sx[0]) * (qy - sy[0]) - (qx - sx[0]) * (sy[1] - sy[0])) / area;
                    double b0 = 1 - b1 - b2;
                    if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                    double z = b0 * sz[0] + b1 * sz[1] + b2 * sz[2];
                    size_t i = static_cast<size_t>(py) * w + px;
                    // Keeps what is nearer; at equal depth the triangle drawn first stays.
                    if (z >= depth[i]) continue;
                    depth[i] = z;
                    // The mask keeps the texel index within 0..255, the size of the images.
                    int tu = static_cast<int>(b0 * v[0]->u + b1 * v[1]->u + b2 * v[2]->u) & 255;
                    int tv = static_cast<int>(b0 * v[0]->v + b1 * v[1]->v + b2 * v[2]->v) & 255;
                    // ox moves the view to its place in the sheet and stride is the length of a
                    // sheet row. Times four, the top intensity of 63 becomes 252.
                    out[static_cast<size_t>(py) * stride + ox + px] = static_cast<uint8_t>(tex.pixels[tv * SIDE + tu] * 4);
                }
        }
    }
}

void writeSheets(const std::string& dir, const std::vector<GreyImage>& images, const ShipModel& ship) {
    // All thirteen images in a 5 x 3 grid, intensities times four.
    int cols = 5, rows = 3, gap = 8, w = cols * (SIDE + gap), h = rows * (SIDE + gap);
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * h, 40);
    // Fills the grid row by row: image 7 goes to column 2 of row 1. The value 40 set above remains
    // visible as the gaps and as the two empty cells.
    for (size_t k = 0; k < images.size(); k++) {
        int ox = static_cast<int>(k % cols) * (SIDE + gap), oy = static_cast<int>(k / cols) * (SIDE + gap);
        for (int y = 0; y < SIDE; y++)
            for (int x = 0; x < SIDE; x++) sheet[(oy + y) * w + ox + x] = static_cast<uint8_t>(images[k].pixels[y * SIDE + x] * 4);
    }
    writePng(dir + "/contact.png", w, h, 1, sheet);
    // World textures 0, 1 and 2 tiled 2 x 2, to show the seams there are not.
    int tw = 3 * (2 * SIDE + gap);
    // The three blocks stand side by side, each two images wide and high; the modulo in the loop
    // repeats the image.
    std::vector<uint8_t> tiles(static_cast<size_t>(tw) * 2 * SIDE, 40);
    for (int k = 0; k < 3; k++)
        for (int y = 0; y < 2 * SIDE; y++)
            for (int x = 0; x < 2 * SIDE; x++)
                tiles[y * tw + k * (2 * SIDE + gap) + x] = static_cast<uint8_t>(images[k].pixels[(y % SIDE) * SIDE + x % SIDE] * 4);
    writePng(dir + "/tiling.png", tw, 2 * SIDE, 1, tiles);
    // The ship from four sides.
    int vw = 360, vh = 260;
    std::vector<uint8_t> views(static_cast<size_t>(4 * vw) * vh, 24);
    // Positions of the eye: two slanting views, one from nearly straight above and one from the
    // side.
    const double eyes[4][3] = {{-170, 120, -190}, {200, 90, 150}, {0, 320, 40}, {-260, 40, 0}};
    for (int k = 0; k < 4; k++) renderShip(ship, images, eyes[k][0], eyes[k][1], eyes[k][2], views, vw, vh, k * vw, 4 * vw);
    writePng(dir + "/ship.png", 4 * vw, vh, 1, views);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zor-make-assets ASSET_DIR [SHEET_DIR]\n");
        return 1;
    }
    std::string dir = argv[1];
    // Names and images are matched by position, so both lists must change together. title_keys_p
    // goes with makeTitleKeys(false) and title_keys_q with true.
    const char* imageNames[13] = {"rock",       "ground",        "sky",          "tail",           "rear_hull",
                                  "front_hull", "pods",          "title_logo",   "title_keys_p",   "title_keys_q",
                                  "title_scoring", "title_network", "title_start"};
    std::vector<GreyImage> images = {makeRock(),       makeGround(),         makeSky(),          makeTail(),
                                     makeRearHull(),   makeFrontHull(),      makePods(),         makeTitleLogo(),
                                     makeTitleKeys(false), makeTitleKeys(true), makeTitleScoring(), makeTitleNetwork(),
                                     makeTitleStart()};
    bool ok = true;
    // &= does not stop at a failure: the remaining files are still written, and one failure is
    // enough to make the tool report an error at the end.
    for (int k = 0; k < 13; k++) ok &= writePgm(dir + "/" + imageNames[k] + ".pgm", images[k]);
    const char* soundNames[6] = {"title_tune", "warp", "shot", "explosion", "thrust", "extra_life"};
    std::vector<uint8_t> sounds[6] = {makeTitleTune(), makeWarp(), makeShot(), makeExplosion(), makeThrust(), makeExtraLife()};
    // The names pair up with the sounds by position here as well.
    for (int k = 0; k < 6; k++) ok &= writeWav(dir + "/" + soundNames[k] + ".wav", SAMPLE_RATE, sounds[k]);
    ShipModel ship = makeShip();
    ok &= writeShipModel(dir + "/ship.txt", ship, SHIP_HEADER);
    ok &= writePng(dir + "/icon.png", 64, 64, 4, makeIcon(64));
    if (argc == 3) writeSheets(argv[2], images, ship);
    if (!ok) {
        std::fprintf(stderr, "zor-make-assets: could not write every file into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
