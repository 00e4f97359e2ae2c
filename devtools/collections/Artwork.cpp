/*
 * Paints the pictures of a collection in code: shapes are distance functions that are negative
 * inside, and shading comes from noise and colour ramps. CollectionRecipes pairs a folder and a
 * file name with a function that paints the picture when it is called. Backgrounds end as one
 * unnamed layer, decorations as one named layer, and templates as the four layers that Template
 * stacks. Scattered items take their places from random generators with fixed seeds, so a draw
 * added to a loop shifts the later ones of that picture.
 */
#include "devtools/collections/Artwork.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kWide = 800, kTall = 600;
// The photo areas (left, top, right, bottom) every art of a collection
// shares: the art is found by its file name, and its photo area by the
// activity's rectangle list, one rectangle for each of them.
constexpr float kCardArea[] = {200, 70, 600, 370};
// Measured on the upright canvas, 600 wide and 800 high, while kCardArea belongs to the 800 by 600
// one. The area is 430 by 330.
constexpr float kPosterArea[] = {85, 140, 515, 470};
// 380 by 540 and centred on the upright canvas: 110 + 190 = 300 and 130 + 270 = 400. OvalPortrait
// repeats the half sizes 190 and 270 as its radii, so a change here needs one there too.
constexpr float kFrameArea[] = {110, 130, 490, 670};

using Distance = std::function<float(float, float)>;

Artwork Flat(Canvas canvas) {
  Artwork art;
  art.layers.push_back({"", std::move(canvas)});
  return art;
}

Artwork Single(const std::string& name, Canvas canvas) {
  Artwork art;
  art.layers.push_back({name, std::move(canvas)});
  return art;
}

// A shape with a soft shadow under it: the shape is painted on its own
// canvas first, then laid over its shadow.
void WithShadow(Canvas& target, const Canvas& shape, int radius, int dx, int dy, float strength) {
  // The shadow is made from the finished shape canvas, so parts painted on it together cast one
  // common shadow and none on each other.
  target.Over(shape.Shadow(radius, dx, dy, Hex(0x000000, strength)));
  target.Over(shape);
}

// ---------------------------------------------------------------- backgrounds

Canvas SunsetSky() {
  Canvas c(kWide, kTall, Hex(0));
  // The sun's centre is at 496, 432; the glow in the sky and the disc painted later both use it.
  const float sunX = 0.62f * kWide, sunY = 0.72f * kTall;
  c.Paint([&](float x, float y) {
    const float t = y / kTall;
    // The factor 1.15 brings the ramp to its last colour at t = 0.87, about y = 522, and min holds
    // it there for the rest of the height.
    Rgba sky = Ramp({Hex(0x1b2a5e), Hex(0x4b3b8c), Hex(0xb85a8a), Hex(0xf08a5d), Hex(0xfbd28b)}, std::min(1.f, t * 1.15f));
    // Distances are measured in units of 256 pixels, with vertical ones counted 1.3 times, so the
    // glow is wider than it is high. At 256 pixels sideways d is 1 and the mix has dropped from
    // 0.6 to 0.6 * 0.37 = 0.22.
    const float d = std::hypot(x - sunX, (y - sunY) * 1.3f) / (0.32f * kWide);
    sky = Mix(sky, Hex(0xfff0c4), 0.6f * std::exp(-d * d));
    // Long thin clouds lit from below.
    const float n = FractalNoise(x / 230.f, y / 34.f, 5, 7);
    // The second SmoothStep has its edges reversed, so it falls with height: clouds have full
    // strength above y = 120 and are gone below y = 420.
    const float cloud = SmoothStep(0.56f, 0.78f, n) * 0.55f * SmoothStep(0.7f, 0.2f, t);
    return Mix(sky, Mix(Hex(0xf3a08f), Hex(0xfde2c6), t * 1.3f), cloud);
  });
  c.FillShape([&](float x, float y) { return CircleDistance(x, y, sunX, sunY, 0.06f * kWide); }, Hex(0xfff6dc, 0.95f));
  // Two ridges of hills against the light.
  c.FillShape([](float x, float y) {
    // y grows downwards, so ridge - y is negative under the ridge line and the whole area below it
    // is filled. The ridges come after the sun and hide what lies under their line.
    const float ridge = 0.78f * kTall + 0.035f * kTall * std::sin(x / 120.f) + 0.05f * kTall * FractalNoise(x / 90.f, 0.5f, 4, 9);
    return ridge - y;
  }, [](float, float y) { return Mix(Hex(0x5a3656), Hex(0x3a2346), y / kTall); });
  c.FillShape([](float x, float y) {
    // The near ridge is lower, with shorter waves and a noise seed of its own, so its line doesn't
    // repeat the far one. Being painted later, it stands in front.
    const float ridge = 0.87f * kTall + 0.03f * kTall * std::sin(x / 75.f + 1.3f) + 0.04f * kTall * FractalNoise(x / 60.f, 3.5f, 4, 13);
    return ridge - y;
  }, Hex(0x24172f));
  return c;
}

Canvas DeepOcean() {
  Canvas c(kWide, kTall, Hex(0));
  // The light comes from a point 210 pixels above the top edge, at x = 360, so the rays spread as
  // they go down.
  const float cx = 0.45f * kWide, cy = -0.35f * kTall;
  c.Paint([&](float x, float y) {
    const float t = y / kTall;
    Rgba water = Ramp({Hex(0x3a9fd0), Hex(0x1766a0), Hex(0x0c3766), Hex(0x061a33)}, t);
    // With x as the first argument the angle is 0 straight down and grows to the right.
    const float angle = std::atan2(x - cx, y - cy);
    const float flicker = FractalNoise(angle * 8.f, y / 300.f, 3, 5);
    // The eighth power thins the sine into narrow rays: a value of 1 stays 1, but 0.5 becomes
    // 0.004. The noise shifts the phase by up to about 5 radians, which makes the spacing uneven.
    const float ray = std::pow(0.5f + 0.5f * std::sin(angle * 26.f + flicker * 5.f), 8.f);
    // The factor 1 - t lets the rays fade out to nothing at the bottom edge, as it does for the
    // caustics below.
    water = Mix(water, Hex(0xbfe9ff), ray * 0.22f * (1 - t));
    const float caustic = FractalNoise(x / 40.f, y / 25.f, 3, 17);
    return Mix(water, Hex(0x9fdcf5), SmoothStep(0.62f, 0.8f, caustic) * 0.12f * (1 - t));
  });
  Random random(41);
  for (int i = 0; i < 45; ++i) {
    const float x = random.Between(40, kWide - 40), y = random.Between(0.25f * kTall, kTall - 20);
    const float r = random.Between(2.5f, 10.f);
    c.StrokeShape([=](float px, float py) { return CircleDistance(px, py, x, y, r); }, 1.4f, Hex(0xe6f7ff, 0.55f),
                  Around(x, y, r));
    // A highlight towards the top left. It reaches 0.35 * 1.41 + 0.25 = 0.75 of the radius from
    // the centre, so it stays within the bubble's ring and the same area serves for both.
    c.FillShape([=](float px, float py) { return CircleDistance(px, py, x - r * 0.35f, y - r * 0.35f, r * 0.25f); },
                Hex(0xffffff, 0.6f), Around(x, y, r));
  }
  return c;
}

Canvas SpringMeadow() {
  Canvas c(kWide, kTall, Hex(0));
  c.Paint([](float x, float y) {
    // The ramp ends at y = 360, about where the far hill begins: its crest is at 336, give or take
    // 36, plus the noise.
    Rgba sky = Ramp({Hex(0x6fbbe8), Hex(0xb8e0f7), Hex(0xeef8ff)}, y / (0.6f * kTall));
    const float n = FractalNoise(x / 160.f, y / 70.f, 5, 3);
    // The reversed edges keep the clouds full above y = 60 and fade them out by y = 330, before
    // the hills.
    return Mix(sky, Hex(0xffffff), SmoothStep(0.55f, 0.72f, n) * 0.8f * SmoothStep(0.55f * kTall, 0.1f * kTall, y));
  });
  c.FillShape([](float x, float y) {
    return 0.56f * kTall + 0.06f * kTall * std::sin(x / 170.f + 0.4f) + 0.03f * kTall * FractalNoise(x / 80.f, 1, 3, 5) - y;
  }, [](float x, float y) { return Mix(Hex(0x9fd07a), Hex(0x7ab55a), FractalNoise(x / 50.f, y / 20.f, 3, 8)); });
  c.FillShape([](float x, float y) {
    return 0.7f * kTall + 0.05f * kTall * std::sin(x / 210.f + 2.1f) - y;
  }, [](float x, float y) {
    // The near crest lies between 390 and 450, so t is 0 at its highest possible point and 1 at
    // the bottom edge.
    const float t = (y - 0.65f * kTall) / (0.35f * kTall);
    const Rgba grass = Mix(Hex(0x6cb845), Hex(0x3b7a27), Clamp01(t));
    // Noise stretched almost nine times in height, 22 against 2.5, gives upright streaks that look
    // like blades of grass.
    return Mix(grass, Hex(0x2f6420), SmoothStep(0.5f, 0.75f, FractalNoise(x / 2.5f, y / 22.f, 3, 12)) * 0.45f);
  });
  Random random(12);
  const Rgba petals[] = {Hex(0xffffff), Hex(0xffe45c), Hex(0xff9ec4), Hex(0xc9a3ff)};
  for (int i = 0; i < 160; ++i) {
    const float y = random.Between(0.74f * kTall, kTall - 4), x = random.Between(4, kWide - 4);
    // Flowers lower in the picture are nearer and larger: y = 444 gives a radius of 1.2 and y =
    // 600 would give 4.
    const float r = 1.2f + 2.8f * (y - 0.74f * kTall) / (0.26f * kTall);
    const Rgba petal = petals[i % 4];
    c.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r); }, petal, Around(x, y, r));
    // The yellow centre goes on after the petal disc, which would otherwise cover it.
    c.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r * 0.35f); }, Hex(0xf2b705), Around(x, y, r));
  }
  return c;
}

Canvas LavenderDusk() {
  Canvas c(kWide, kTall, Hex(0));
  c.Paint([](float x, float y) {
    // The weights add up to 1, so t runs from 0 at the top left corner to 1 at the bottom right
    // one.
    const float t = 0.6f * x / kWide + 0.4f * y / kTall;
    return Ramp({Hex(0x8f81cf), Hex(0xc99ad3), Hex(0xf4bfc5), Hex(0xfde4cc)}, t);
  });
  Random random(77);
  for (int i = 0; i < 34; ++i) {
    const float x = random.Between(0, kWide), y = random.Between(0, kTall), r = random.Between(14, 70);
    const float alpha = random.Between(0.06f, 0.18f);
    // Dividing the distance by 5 makes the edge five times as soft, so the area has to reach 4
    // pixels past the radius or the blur would be cut off.
    c.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r) / 5.f; }, Hex(0xffffff, alpha),
                Around(x, y, r + 4));
  }
  return c;
}

Canvas Parchment() {
  Canvas c(kWide, kTall, Hex(0));
  c.Paint([](float x, float y) {
    // The coarse noise n sets the broad tone of the paper and the fine noise m adds a light grain
    // to it.
    const float n = FractalNoise(x / 130.f, y / 130.f, 6, 3), m = FractalNoise(x / 16.f, y / 16.f, 3, 5);
    Rgba paper = Mix(Hex(0xd9c08e), Hex(0xf3e6c6), 0.3f + 0.7f * n);
    paper = Mix(paper, Hex(0xfaf1da), m * 0.25f);
    // The noise hardly changes over 70 pixels downwards but does within 1.5 pixels sideways; its
    // highest values become thin upright fibres.
    const float fibre = SmoothStep(0.7f, 0.85f, FractalNoise(x / 1.5f, y / 70.f, 2, 11));
    paper = Mix(paper, Hex(0xb8995f), fibre * 0.18f);
    const float dx = (x / kWide - 0.5f) * 2, dy = (y / kTall - 0.5f) * 2;
    // The distance is 1 at the middle of an edge and 1.41 in a corner. Up to 0.25 of noise is
    // added to it, so the brown rim gets a ragged border instead of a plain ellipse.
    const float edge = SmoothStep(0.55f, 1.25f, std::hypot(dx, dy) + 0.25f * FractalNoise(x / 60.f, y / 60.f, 4, 19));
    return Mix(paper, Hex(0x8d6a3a), edge * 0.6f);
  });
  return c;
}

Canvas Marble() {
  Canvas c(kWide, kTall, Hex(0));
  c.Paint([](float x, float y) {
    // Broad soft clouds in the stone, and veins that drift across it.
    Rgba stone = Mix(Hex(0xe4e2de), Hex(0xfbfaf8), FractalNoise(x / 140.f, y / 140.f, 5, 4));
    const float n = FractalNoise(x / 300.f, y / 300.f, 4, 21);
    // A vein runs wherever this sine passes through 0. The noise moves the phase by up to 7
    // radians, so the veins bend instead of running as straight stripes.
    const float v = std::sin(x * 0.006f + y * 0.0035f + n * 7.f);
    // 1 - |v| is 1 on the vein, and the sixteenth power keeps it narrow: at |v| = 0.1 only 0.19 is
    // left. The noise factor makes the strength vary along the vein.
    const float vein = std::pow(1 - std::abs(v), 16.f) * (0.55f + 0.45f * FractalNoise(x / 40.f, y / 40.f, 3, 2));
    stone = Mix(stone, Hex(0x6f7282), vein * 0.8f);
    // The same v with power 3 falls off far more slowly, 0.73 at |v| = 0.1, and lays a faint halo
    // round the vein.
    const float haze = std::pow(1 - std::abs(v), 3.f) * 0.12f;
    stone = Mix(stone, Hex(0xa9abb8), haze);
    // A second set of veins in another direction. Power 40 leaves 0.015 at |w| = 0.1, so these are
    // hairlines.
    const float w = std::sin(x * 0.0025f - y * 0.009f + FractalNoise(x / 260.f, y / 260.f, 4, 8) * 5.f);
    return Mix(stone, Hex(0xb99b62), std::pow(1 - std::abs(w), 40.f) * 0.5f);
  });
  return c;
}

Canvas Linen() {
  Canvas c(kWide, kTall, Hex(0));
  c.Paint([](float x, float y) {
    // The factor 1.9 gives a thread about every 3.3 pixels (2 pi / 1.9). The noise pushes the
    // threads out of line a little, and warp and weft use different seeds.
    const float warp = 0.5f + 0.5f * std::sin(x * 1.9f + FractalNoise(x / 30.f, y / 3.f, 2, 1) * 3.f);
    const float weft = 0.5f + 0.5f * std::sin(y * 1.9f + FractalNoise(x / 3.f, y / 30.f, 2, 2) * 3.f);
    const float slub = FractalNoise(x / 5.f, y / 90.f, 3, 6) * 0.5f + FractalNoise(x / 90.f, y / 5.f, 3, 9) * 0.5f;
    // The shade reaches at most 0.8 + 0.08 + 0.08 + 0.1 = 1.06. The brightest channel of the base,
    // 0xe6 or 0.902, then comes to 0.956, so no channel goes over 1.
    const float shade = 0.8f + 0.08f * warp + 0.08f * weft + 0.1f * slub;
    const Rgba base = Hex(0xe6dac6);
    return Rgba{base.r * shade, base.g * shade, base.b * shade, 1};
  });
  return c;
}

// The default size is the landscape background; InstantPhoto asks for the upright one.
Canvas WoodGrain(int width = kWide, int height = kTall) {
  Canvas c(width, height, Hex(0));
  c.Paint([](float x, float y) {
    // Boards are 120 pixels high. Their index moves the centre of the rings and picks the noise
    // seed, so the grain doesn't run on from one board into the next.
    const int board = int(y / 120.f);
    const float oy = y - float(board) * 120.f;
    // Horizontal distances count 0.3 and vertical ones 1.2, which stretches the rings to long
    // ovals along the board.
    float r = std::hypot((x + 400.f + 170.f * float(board)) * 0.3f, (oy - 60.f - 25.f * float(board % 3)) * 1.2f);
    r += FractalNoise(x / 230.f, y / 35.f, 4, 31 + uint32_t(board)) * 45.f;
    // v is the place within one ring, from 0 to 1, and a ring is 16 units wide. The noise added to
    // r, up to 45 units, makes the lines waver.
    const float v = r / 16.f - std::floor(r / 16.f);
    // Rises in the first quarter and falls from 0.55 on, so it is 0 at both ends and shows no jump
    // where v starts again.
    const float ring = SmoothStep(0.f, 0.25f, v) * SmoothStep(1.f, 0.55f, v);
    Rgba wood = Mix(Hex(0x7a4a22), Hex(0xc08a52), 0.25f + 0.55f * ring + 0.2f * FractalNoise(x / 6.f, y / 180.f, 3, 7));
    // The seams between the boards.
    const float seam = std::min(oy, 120.f - oy);
    return Mix(wood, Hex(0x3b2211), (1 - SmoothStep(0.f, 2.5f, seam)) * 0.8f);
  });
  return c;
}

Canvas PolkaDots() {
  Canvas c(kWide, kTall, Hex(0xf5d3de));
  Canvas dots(kWide, kTall);
  // The dots are counted from one row and column before the canvas to one past it, so the pattern
  // runs over the edges.
  for (int row = -1; row <= kTall / 70 + 1; ++row)
    for (int col = -1; col <= kWide / 80 + 1; ++col) {
      // In C++ -1 % 2 is -1, so the test is for != 0 and not for 1: row -1 then moves by half a
      // column, 40 pixels, like the other odd rows.
      const float x = float(col) * 80.f + (row % 2 != 0 ? 40.f : 0.f) + 20.f, y = float(row) * 70.f + 30.f;
      dots.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, 17.f); }, Hex(0xffffff), Around(x, y, 17));
    }
  WithShadow(c, dots, 3, 2, 3, 0.22f);
  return c;
}

Canvas Gingham() {
  Canvas c(kWide, kTall, Hex(0xfdfbf7));
  c.Paint([](float x, float y) {
    // Checks are 36 pixels wide. floor comes before the cast because a cast alone would round
    // negative values towards 0.
    const bool across = int(std::floor(x / 36.f)) % 2 == 0, down = int(std::floor(y / 36.f)) % 2 == 0;
    // White squares get 0, a single stripe 0.45, and a crossing 0.45 + 0.45 - 0.2 = 0.7, so the
    // crossings are darker but still let the ground through.
    const float alpha = (across ? 0.45f : 0.f) + (down ? 0.45f : 0.f) - (across && down ? 0.2f : 0.f);
    const float weave = 0.06f * FractalNoise(x / 2.f, y / 2.f, 2, 4);
    return Hex(0xc8323a, Clamp01(alpha + weave * (alpha > 0 ? 1 : 0.4f)));
  });
  return c;
}

Canvas CandyStripes() {
  Canvas c(kWide, kTall, Hex(0));
  // The cream stands in twice so that the pink and the green bands are always kept apart by it.
  const Rgba colours[] = {Hex(0xf59bb0), Hex(0xfffaf5), Hex(0x9fe0c5), Hex(0xfffaf5)};
  c.Paint([&](float x, float y) {
    // Counts bands along the diagonal. A band takes 34 pixels along a row, so it is about 24
    // pixels wide across its own direction.
    const float u = (x + y) / 34.f;
    const float band = u - std::floor(u);
    // The mask turns the band number into an index from 0 to 3, and the + 1 below wraps from 3
    // back to 0 in the same way.
    const int i = int(std::floor(u)) & 3;
    const Rgba here = colours[i], next = colours[(i + 1) & 3];
    // One pixel of blend at each edge.
    return Mix(here, next, SmoothStep(1 - 1.2f / 34.f, 1.f, band));
  });
  return c;
}

Canvas StarryNight() {
  Canvas c(kWide, kTall, Hex(0));
  c.Paint([](float x, float y) {
    const Rgba sky = Ramp({Hex(0x070b24), Hex(0x111a45), Hex(0x24336b)}, y / kTall);
    return Mix(sky, Hex(0x4a3a7a), SmoothStep(0.55f, 0.8f, FractalNoise(x / 260.f, y / 160.f, 5, 3)) * 0.35f);
  });
  Random random(5);
  for (int i = 0; i < 380; ++i) {
    // The third power makes large stars rare: a draw of 0.5 gives a radius of 0.55, while the
    // largest possible is 1.95.
    const float x = random.Between(0, kWide), y = random.Between(0, kTall), r = 0.35f + 1.6f * std::pow(random.Next(), 3.f);
    // A faint halo of three times the radius. Halving the distance softens its edge, and the area
    // has 2 pixels more to hold it.
    c.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r * 3.f) / 2.f; }, Hex(0xaabfff, 0.12f),
                Around(x, y, r * 3 + 2));
    c.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r); }, Hex(0xfdfcf0, 0.95f), Around(x, y, r));
  }
  // The moon: a crescent with a glow.
  const float mx = 0.78f * kWide, my = 0.22f * kTall, mr = 46.f;
  c.Paint([=](float x, float y) {
    // Inside the moon's disc the distance is held at 0, so the glow is even there, and it fades
    // only outside the rim.
    const float d = std::max(0.f, std::hypot(x - mx, y - my) - mr) / (1.6f * mr);
    return Hex(0xfff3c4, 0.22f * std::exp(-d * d * 2.f));
  });
  c.FillShape([=](float x, float y) {
    // The maximum of one distance and the negated other leaves the first disc without the second.
    // The cutting disc sits 18 pixels right and 12 up, so the crescent remains at the lower left.
    return std::max(CircleDistance(x, y, mx, my, mr), -CircleDistance(x, y, mx + 18.f, my - 12.f, mr * 0.9f));
  }, Hex(0xfff4d0));
  return c;
}

// ---------------------------------------------------------------- decorations

// A bevelled gold frame of the border width; the window is transparent.
Canvas GoldFrame(int width, int height) {
  Canvas c(width, height);
  // Taken from the shorter side, so both orientations get the same border: 0.09 * 600 = 54 pixels.
  const float b = 0.09f * float(std::min(width, height));
  const float w = float(width), h = float(height);
  const std::vector<Rgba> profile = {Hex(0x7a5512), Hex(0xf7e39a), Hex(0xd9a93a), Hex(0x8f6418),
                                     Hex(0xf2d277), Hex(0xb8862a), Hex(0x5c3d08)};
  // The negated distance fills everything outside the window up to the canvas edge; the window
  // itself stays unpainted.
  c.FillShape([=](float x, float y) { return -RoundedRectDistance(x, y, b, b, w - b, h - b, 2.f); },
              [=](float x, float y) {
                // Across the border from the outer edge (0) to the window (1).
                const float inward = std::min(std::min(x, w - x), std::min(y, h - y)) / b;
                Rgba gold = Ramp(profile, inward);
                // Lit from the top left.
                const bool lit = (y < b && y <= x && y <= w - x) || (x < b && x <= y && x <= h - y);
                gold = Mix(gold, lit ? Hex(0xfff6cf) : Hex(0x4a3004), 0.18f);
                return Mix(gold, Hex(0x6b4a10), 0.12f * FractalNoise(x / 3.f, y / 3.f, 2, 3));
              });
  // Beads along the middle of the border.
  Canvas beads(width, height);
  // With a border of 54 the beads lie 22.7 pixels from the edge, have a radius of 5.4 and stand
  // 18.4 apart.
  const float m = 0.42f * b, r = 0.1f * b, step = 0.34f * b;
  auto bead = [&](float x, float y) {
    // The shade is 0.5 at a bead's centre, falls towards the top left and rises towards the bottom
    // right, so the light comes from the same side as on the frame.
    beads.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r); },
                    [=](float px, float py) { return Mix(Hex(0xfff2b8), Hex(0x9a6c16), Clamp01((px - x + py - y) / (2 * r) + 0.5f)); },
                    Around(x, y, r));
  };
  // The rows start one step in, because the columns below begin at m and already put a bead in
  // each top corner.
  for (float x = m + step; x < w - m - step / 2; x += step) {
    bead(x, m);
    bead(x, h - m);
  }
  for (float y = m; y < h - m + 1; y += step) {
    bead(m, y);
    bead(w - m, y);
  }
  WithShadow(c, beads, 1, 1, 1, 0.4f);
  c.StrokeShape([=](float x, float y) { return -RoundedRectDistance(x, y, b, b, w - b, h - b, 2.f); }, 2.f, Hex(0x3d2804));
  c.StrokeShape([=](float x, float y) { return RoundedRectDistance(x, y, 0, 0, w, h, 0.f); }, 2.f, Hex(0x4a3206));
  return c;
}

// A cream mat with a rounded window and the shadow the mat casts into it.
Canvas RoundedMat(int width, int height) {
  Canvas c(width, height);
  // For a shorter side of 600 the window is 78 pixels in from the edges and its corners have a
  // radius of 42.
  const float w = float(width), h = float(height), inset = 0.13f * float(std::min(width, height));
  const float radius = 0.07f * float(std::min(width, height));
  // Negative inside the window. The mat, the cut edge and the shadow are all derived from this one
  // function, so they stay aligned.
  const Distance window = [=](float x, float y) { return RoundedRectDistance(x, y, inset, inset, w - inset, h - inset, radius); };
  c.FillShape([&](float x, float y) { return -window(x, y); },
              [](float x, float y) { return Mix(Hex(0xf6f0e3), Hex(0xe9dfcb), FractalNoise(x / 9.f, y / 9.f, 3, 27) * 0.5f); });
  // The bevelled core of the cut, white.
  c.FillShape([&](float x, float y) {
    // d is the depth into the window. The maximum below is negative for depths from 0 to 7, which
    // makes a band 7 pixels wide just inside the mat.
    const float d = -window(x, y);
    return std::max(d - 7.f, -d);
  }, [&](float x, float y) { return Mix(Hex(0xffffff), Hex(0xd8ccb4), Clamp01((x + y) / (w + h))); });
  // Inside the window: the mat's shadow falling on the photo.
  c.Paint([&](float x, float y) {
    // The shadow is strongest at the mat, 0.38, and is down to 0.14 at 7 pixels into the window.
    // It is painted last, so it darkens the white cut edge as well.
    const float inside = window(x, y);
    if (inside >= 0) return Hex(0, 0);
    return Hex(0x000000, 0.38f * std::exp(inside / 7.f));
  });
  return c;
}

Canvas Vignette(int width, int height) {
  Canvas c(width, height);
  c.Paint([=](float x, float y) {
    // Both offsets run from -1 to 1, so the shading follows the canvas shape: an edge's middle is
    // at 1 and a corner at 1.41. It starts at 0.5 and is full from 1.35, so only the corners get
    // the whole 0.85.
    const float dx = (x / float(width) - 0.5f) * 2, dy = (y / float(height) - 0.5f) * 2;
    return Hex(0x0c0a08, 0.85f * SmoothStep(0.5f, 1.35f, std::hypot(dx, dy)));
  });
  return c;
}

Canvas Heart(int width, int height) {
  Canvas c(width, height), shape(width, height);
  const float cx = width / 2.f, cy = height / 2.f, size = 0.72f * float(std::min(width, height));
  const Distance heart = [=](float x, float y) { return HeartDistance(x, y, cx, cy, size); };
  shape.FillShape(heart, [=](float x, float y) {
    return Mix(Hex(0xff7c93), Hex(0xb3143f), Clamp01(((x - cx) + (y - cy)) / size + 0.5f));
  });
  // The maximum with the heart's own distance clips the highlight, so it can't show outside the
  // outline.
  shape.FillShape([=](float x, float y) {
    return std::max(EllipseDistance(x, y, cx - 0.2f * size, cy - 0.22f * size, 0.13f * size, 0.08f * size), heart(x, y));
  }, Hex(0xffffff, 0.45f));
  shape.StrokeShape(heart, 3.f, Hex(0x8c0f31, 0.8f));
  WithShadow(c, shape, 10, 6, 9, 0.35f);
  return c;
}

Canvas GoldStar(int width, int height) {
  Canvas c(width, height), shape(width, height);
  // A five-pointed star reaches its full radius upwards but only cos 36 degrees, or 0.81 of it,
  // downwards. The centre is moved down by 4 percent of the height to balance that.
  const float cx = width / 2.f, cy = height / 2.f + 0.04f * height, outer = 0.4f * float(std::min(width, height));
  const Distance star = [=](float x, float y) { return StarDistance(x, y, cx, cy, outer, 0.42f * outer, 5, 0.f); };
  shape.FillShape(star, [=](float x, float y) {
    // Each point is lit on one side: the angle around the centre picks the facet.
    const float a = std::atan2(y - cy, x - cx) + kPi / 2;
    // The angle is counted in fifths of a turn. Adding 10.5 keeps the value positive for fmod and
    // puts 0.5 on the axis of each point, so the light and dark halves meet at the tips: an angle
    // of 0 gives fmod(10.5, 1) = 0.5.
    const float facet = std::fmod(a * 5.f / (2 * kPi) + 10.5f, 1.f);
    return Mix(Hex(0xffe27a), Hex(0xd18a12), facet < 0.5f ? 0.15f : 0.75f);
  });
  shape.StrokeShape(star, 3.f, Hex(0x8a5a06));
  WithShadow(c, shape, 9, 5, 8, 0.35f);
  return c;
}

void Balloon(Canvas& c, float x, float y, float rx, const Rgba& colour, const Rgba& dark, float stringEnd) {
  const float ry = rx * 1.22f;
  // The string: a gentle wave down from the knot.
  c.FillShape([=](float px, float py) {
    // A distance of 10 counts as well outside, so no string is drawn above the balloon's lower end
    // or below stringEnd.
    if (py < y + ry || py > stringEnd) return 10.f;
    const float t = (py - y - ry) / (stringEnd - y - ry);
    // The swing is multiplied by t: the string starts exactly under the balloon and sways up to 10
    // pixels at its end, which the area's 16 pixels on either side leave room for.
    const float sx = x + 10.f * std::sin(t * 5.f) * t;
    return std::abs(px - sx) - 0.9f;
  }, Hex(0x6f6f6f), Area{int(x) - 16, int(y + ry) - 2, int(x) + 16, int(stringEnd) + 2});
  // The knot goes on before the balloon, which then covers the top of the triangle.
  c.FillShape([=](float px, float py) {
    return PolygonDistance(px, py, {{x, y + ry - 3}, {x - 7, y + ry + 9}, {x + 7, y + ry + 9}});
  }, dark, Around(x, y + ry + 3, 10));
  // The area uses ry, the larger of the two radii, so that the full height fits in.
  c.FillShape([=](float px, float py) { return EllipseDistance(px, py, x, y, rx, ry); },
              [=](float px, float py) { return Mix(colour, dark, Clamp01((px - x + py - y) / (2.2f * rx) + 0.45f)); },
              Around(x, y, ry));
  c.FillShape([=](float px, float py) { return EllipseDistance(px, py, x - 0.4f * rx, y - 0.45f * ry, 0.16f * rx, 0.26f * ry); },
              Hex(0xffffff, 0.55f), Around(x, y, ry));
}

Canvas Balloons(int width, int height) {
  Canvas c(width, height), shape(width, height);
  // With a shorter side of 600 the radius is 96. The balloons are painted in turn, so where they
  // meet the yellow one lies in front.
  const float w = float(width), h = float(height), r = 0.16f * std::min(w, h);
  Balloon(shape, 0.3f * w, 0.3f * h, r, Hex(0xff5a5f), Hex(0xa4161a), 0.95f * h);
  Balloon(shape, 0.68f * w, 0.26f * h, r * 0.95f, Hex(0x4ea8f5), Hex(0x14508f), 0.93f * h);
  Balloon(shape, 0.5f * w, 0.45f * h, r * 1.05f, Hex(0xffd23f), Hex(0xb8860b), 0.97f * h);
  WithShadow(c, shape, 8, 5, 8, 0.3f);
  return c;
}

Canvas Sunburst(int width, int height) {
  Canvas c(width, height);
  // reach is half the diagonal, 500 for 800 by 600, so d is 0 in the centre and 1 in the corners.
  const float cx = width / 2.f, cy = height / 2.f, reach = std::hypot(cx, cy);
  c.Paint([=](float x, float y) {
    const float a = std::atan2(y - cy, x - cx), d = std::hypot(x - cx, y - cy) / reach;
    // The cosine gives 16 rays. The number has to be whole, or a seam would show on the left,
    // where atan2 jumps from pi to -pi.
    const float ray = 0.5f + 0.5f * std::cos(a * 16.f);
    // The gaps between the rays keep 0.25, the rays have 0.8, and both fade to nothing at the
    // corners.
    const float alpha = (0.25f + 0.55f * SmoothStep(0.3f, 0.7f, ray)) * (1 - SmoothStep(0.15f, 1.f, d));
    return Mix(Hex(0xffe066, alpha), Hex(0xffa31a, alpha), d);
  });
  c.FillShape([=](float x, float y) { return CircleDistance(x, y, cx, cy, 0.12f * float(std::min(width, height))); },
              [=](float x, float y) { return Mix(Hex(0xfff6c2), Hex(0xffc21a), std::hypot(x - cx, y - cy) / (0.12f * std::min(width, height))); });
  return c;
}

Canvas SpeechBubble(int width, int height) {
  Canvas c(width, height), shape(width, height);
  const float w = float(width), h = float(height);
  const float left = 0.18f * w, top = 0.15f * h, right = 0.82f * w, bottom = 0.62f * h;
  // The minimum of two distances joins the shapes, so the outline runs round body and tail as one.
  // The tail begins 10 pixels inside the body so that no gap or line is left between them.
  const Distance bubble = [=](float x, float y) {
    const float body = RoundedRectDistance(x, y, left, top, right, bottom, 0.09f * h);
    const float tail = PolygonDistance(x, y, {{0.34f * w, bottom - 10}, {0.26f * w, 0.86f * h}, {0.5f * w, bottom - 10}});
    return std::min(body, tail);
  };
  shape.FillShape(bubble, Hex(0xffffff));
  shape.StrokeShape(bubble, 5.f, Hex(0x2d3142));
  WithShadow(c, shape, 10, 6, 10, 0.3f);
  return c;
}

// Used for the confetti decoration and, with a lower alpha, for the grounds of two templates.
void ScatterConfetti(Canvas& c, uint32_t seed, int count, float alpha) {
  Random random(seed);
  const Rgba colours[] = {Hex(0xff5a5f), Hex(0xffd23f), Hex(0x3bceac), Hex(0x4ea8f5), Hex(0xb388eb), Hex(0xff8c42)};
  for (int i = 0; i < count; ++i) {
    const float x = random.Between(0, float(c.Width())), y = random.Between(0, float(c.Height()));
    // The turn is drawn for the round pieces too, although they don't use it: each piece takes
    // four numbers, so changing a piece's kind doesn't move the ones after it.
    const float size = random.Between(5, 13), turn = random.Between(0, kPi);
    const Rgba colour = WithAlpha(colours[i % 6], alpha);
    // Every third piece is a disc. As i is then a multiple of 3, i % 6 can only be 0 or 3, and
    // discs come in just those two colours.
    if (i % 3 == 0) {
      c.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, size * 0.45f); }, colour, Around(x, y, size));
      continue;
    }
    const float cs = std::cos(turn), sn = std::sin(turn);
    c.FillShape([=](float px, float py) {
      // u and v are the point in the piece's own turned axes. The strip is 1.1 by 0.44 times the
      // size, so its corners lie 0.59 of the size from the centre and fit the area at any turn.
      const float u = (px - x) * cs + (py - y) * sn, v = -(px - x) * sn + (py - y) * cs;
      return std::max(std::abs(u) - size * 0.55f, std::abs(v) - size * 0.22f);
    }, colour, Around(x, y, size));
  }
}

Canvas Confetti(int width, int height) {
  Canvas c(width, height);
  ScatterConfetti(c, 91, 170, 1.f);
  return c;
}

// ---------------------------------------------------------------- templates

// Where the photo goes: a grey card with a picture of hills and a sun.
Canvas PhotoPlace(int width, int height, float left, float top, float right, float bottom) {
  Canvas c(width, height);
  const Distance card = [=](float x, float y) { return RoundedRectDistance(x, y, left, top, right, bottom, 1.f); };
  c.FillShape(card, [=](float, float y) { return Mix(Hex(0xe3e8ee), Hex(0xcdd4dc), (y - top) / (bottom - top)); });
  // The little picture is scaled by the shorter side of the card: an area of 400 by 300 gives s =
  // 66, and the hills then reach 106 pixels to either side of the centre.
  const float cx = (left + right) / 2, cy = (top + bottom) / 2, s = 0.22f * std::min(right - left, bottom - top);
  c.FillShape([=](float x, float y) {
    return PolygonDistance(x, y, {{cx - 1.6f * s, cy + 0.8f * s}, {cx - 0.5f * s, cy - 0.6f * s}, {cx + 0.2f * s, cy + 0.3f * s},
                                   {cx + 0.7f * s, cy - 0.2f * s}, {cx + 1.6f * s, cy + 0.8f * s}});
  }, Hex(0xa3afbc));
  c.FillShape([=](float x, float y) { return CircleDistance(x, y, cx + 0.9f * s, cy - 0.75f * s, 0.28f * s); }, Hex(0xb9c3ce));
  c.StrokeShape(card, 3.f, Hex(0x8d99a6));
  return c;
}

Artwork Template(Canvas background, Canvas photo, Canvas over) {
  Artwork art;
  // The photo is pasted into the empty "Photo" layer between the photo's
  // place and the art over it; the place is hidden once the photo is in.
  const int width = photo.Width(), height = photo.Height();
  art.layers.push_back({"Background", std::move(background)});
  art.layers.push_back({"Photo Area", std::move(photo)});
  // Transparent and as large as the photo place. The size was read before that canvas was moved
  // into its layer, as it can't be relied on afterwards.
  art.layers.push_back({"Photo", Canvas(width, height)});
  art.layers.push_back({"Art", std::move(over)});
  // Index 2 is the empty "Photo" layer. The number must follow if a layer is added or removed
  // below it.
  art.current = 2;
  return art;
}

Canvas Bunting(int width, int height) {
  Canvas c(width, height);
  const Rgba colours[] = {Hex(0xff5a5f), Hex(0xffd23f), Hex(0x3bceac), Hex(0x4ea8f5)};
  const float w = float(width);
  // The rope is at y = 28 at both ends and hangs down to 58 in the middle; the pennants below take
  // their height from the same function.
  auto rope = [=](float x) { return 28.f + 30.f * std::sin(x / w * kPi); };
  c.FillShape([=](float x, float y) { return std::abs(y - rope(x)) - 1.2f; }, Hex(0x6b5b4e));
  for (int i = 0; i < 14; ++i) {
    // 14 pennants have 13 gaps between them: on a width of 800 they stand 58.5 pixels apart, from
    // x = 20 to 780.
    const float x = 20.f + float(i) * (w - 40.f) / 13.f, y = rope(x);
    c.FillShape([=](float px, float py) { return PolygonDistance(px, py, {{x - 20, y}, {x + 20, y}, {x, y + 42}}); },
                colours[i % 4], Around(x, y + 21, 24));
  }
  return c;
}

Artwork BalloonParty() {
  Canvas back(kWide, kTall);
  back.Paint([](float, float y) { return Mix(Hex(0xbde3f7), Hex(0xfff6e4), y / kTall); });
  // The low alpha keeps the confetti pale behind the photo.
  ScatterConfetti(back, 13, 90, 0.35f);
  Canvas over = Bunting(kWide, kTall);
  Canvas balloons(kWide, kTall);
  // This balloon reaches left to 610 - 62 = 548, over the photo area that ends at 600. Being in
  // the art layer, it lies in front of the photo.
  Balloon(balloons, 610, 220, 62, Hex(0xff5a5f), Hex(0xa4161a), 590);
  Balloon(balloons, 705, 175, 55, Hex(0x4ea8f5), Hex(0x14508f), 590);
  Balloon(balloons, 660, 330, 58, Hex(0xffd23f), Hex(0xb8860b), 590);
  WithShadow(over, balloons, 8, 5, 8, 0.25f);
  return Template(std::move(back), PhotoPlace(kWide, kTall, kCardArea[0], kCardArea[1], kCardArea[2], kCardArea[3]), std::move(over));
}

Canvas Ribbon(int width, int height, float top) {
  Canvas c(width, height), shape(width, height);
  const float w = float(width), bottom = top + 70;
  // A tail of the ribbon. The last point, at x = 110 and half way down, cuts the notch into its
  // end; the next line mirrors the shape by using w - x. Both go on before the band, which starts
  // at 140 and covers their inner ends.
  shape.FillShape([=](float x, float y) { return PolygonDistance(x, y, {{80, top + 18}, {170, top + 18}, {170, bottom + 18}, {80, bottom + 18}, {110, top + 53}}); }, Hex(0x9e1b32));
  shape.FillShape([=](float x, float y) { return PolygonDistance(x, y, {{w - 80, top + 18}, {w - 170, top + 18}, {w - 170, bottom + 18}, {w - 80, bottom + 18}, {w - 110, top + 53}}); }, Hex(0x9e1b32));
  shape.FillShape([=](float x, float y) { return RoundedRectDistance(x, y, 140, top, w - 140, bottom, 4); },
                  [=](float, float y) { return Mix(Hex(0xe63950), Hex(0xb71f38), (y - top) / 70.f); });
  shape.StrokeShape([=](float x, float y) { return RoundedRectDistance(x, y, 148, top + 8, w - 148, bottom - 8, 2); }, 2.f,
                    Hex(0xffd6dc, 0.7f));
  WithShadow(c, shape, 6, 3, 5, 0.3f);
  return c;
}

Artwork ConfettiCard() {
  Canvas back(kWide, kTall, Hex(0xfff8ec));
  ScatterConfetti(back, 27, 260, 0.9f);
  // The ribbon starts at 430, which is 60 pixels below the photo area's lower edge at 370.
  return Template(std::move(back), PhotoPlace(kWide, kTall, kCardArea[0], kCardArea[1], kCardArea[2], kCardArea[3]), Ribbon(kWide, kTall, 430));
}

void Snowflake(Canvas& c, float x, float y, float r, float alpha) {
  // The arms are filled one after another, so a translucent flake is denser in the centre, where
  // they overlap.
  for (int arm = 0; arm < 6; ++arm) {
    const float a = float(arm) * kPi / 3.f, cs = std::cos(a), sn = std::sin(a);
    c.FillShape([=](float px, float py) {
      // u runs along the arm and v across it, so the shape has to be described only once for all
      // six directions.
      const float u = (px - x) * cs + (py - y) * sn, v = -(px - x) * sn + (py - y) * cs;
      // The stem is a bar from the centre out to u = r, 0.14 of the radius thick.
      const float stem = std::max(std::abs(v) - 0.07f * r, std::max(-u, u - r));
      // Taking |v| mirrors the twig to both sides of the stem. It leaves the stem at 0.55 of the
      // radius and ends at 0.85, where it stands 0.3 * 0.8 = 0.24 of the radius off to the side.
      const float twig = std::max(std::abs(std::abs(v) - (u - 0.55f * r) * 0.8f) - 0.06f * r, std::max(0.55f * r - u, u - 0.85f * r));
      return std::min(stem, twig);
    }, Hex(0xffffff, alpha), Around(x, y, r));
  }
}

Artwork SnowyEvening() {
  Canvas back(kWide, kTall);
  back.Paint([](float x, float y) {
    const Rgba sky = Ramp({Hex(0x0d1b3e), Hex(0x213a6b), Hex(0x4d6fa3)}, y / kTall);
    return Mix(sky, Hex(0x7f9cc9), SmoothStep(0.6f, 0.8f, FractalNoise(x / 200.f, y / 90.f, 4, 6)) * 0.25f);
  });
  back.FillShape([](float x, float y) { return 0.8f * kTall + 18.f * std::sin(x / 140.f) - y; },
                 [](float x, float y) { return Mix(Hex(0xf4f8ff), Hex(0xc9d6ea), FractalNoise(x / 60.f, y / 20.f, 3, 4)); });
  Random random(3);
  for (int i = 0; i < 70; ++i) Snowflake(back, random.Between(0, kWide), random.Between(0, 0.8f * kTall), random.Between(3, 9), 0.7f);
  Canvas over(kWide, kTall);
  // Pines at the sides.
  for (const float x : {70.f, 130.f, 690.f, 745.f}) {
    // Each of the four places gets its own height: 260, 200, 230 and 180 from left to right. The
    // widest tier is 0.31 of that to either side, so the inner trees end at x = 192 and 619 and
    // leave the photo area, 200 to 600, free.
    const float base = 0.9f * kTall, tall = x < 400 ? (x < 100 ? 260.f : 200.f) : (x < 720 ? 230.f : 180.f);
    for (int tier = 0; tier < 4; ++tier) {
      // A tier starts 0.2 of the height below the one before it and is 0.42 high, so neighbours
      // overlap by more than half. The tiers also get wider downwards, from 0.16 to 0.31.
      const float top = base - tall + float(tier) * tall * 0.2f, bottom = top + tall * 0.42f, half = tall * (0.16f + 0.05f * float(tier));
      const Area tierArea{int(x - half) - 2, int(top) - 2, int(x + half) + 2, int(bottom) + 2};
      over.FillShape([=](float px, float py) { return PolygonDistance(px, py, {{x, top}, {x + half, bottom}, {x - half, bottom}}); },
                     [=](float px, float) { return Mix(Hex(0x1f5135), Hex(0x0f2e1d), Clamp01((px - x) / half * 0.5f + 0.5f)); },
                     tierArea);
      // Snow on the upper half of the tier. The right corner lies exactly on the tier's slope,
      // 0.45 along it, while the left one stays inside, so the snow hangs unevenly.
      over.FillShape([=](float px, float py) {
        return PolygonDistance(px, py, {{x, top}, {x + half * 0.45f, top + (bottom - top) * 0.45f}, {x - half * 0.3f, top + (bottom - top) * 0.5f}});
      }, Hex(0xffffff, 0.85f), tierArea);
    }
  }
  for (int i = 0; i < 25; ++i) Snowflake(over, random.Between(0, kWide), random.Between(0, kTall), random.Between(6, 14), 0.9f);
  return Template(std::move(back), PhotoPlace(kWide, kTall, kCardArea[0], kCardArea[1], kCardArea[2], kCardArea[3]), std::move(over));
}

Artwork GardenParty() {
  // The two constants change places here, so the canvas is 600 wide and 800 high, the one
  // kPosterArea is measured on.
  const int w = kTall, h = kWide;  // upright
  Canvas back(w, h);
  back.Paint([=](float x, float y) {
    const Rgba base = Mix(Hex(0xdff5d2), Hex(0x8fcf75), y / float(h));
    return Mix(base, Hex(0xffffff), SmoothStep(0.6f, 0.75f, FractalNoise(x / 90.f, y / 90.f, 4, 15)) * 0.35f);
  });
  Random random(21);
  const Rgba petals[] = {Hex(0xff8fab), Hex(0xffffff), Hex(0xffd166), Hex(0xc77dff)};
  for (int i = 0; i < 40; ++i) {
    const float x = random.Between(0, float(w)), y = random.Between(0, float(h)), r = random.Between(10, 22);
    const Rgba petal = petals[i % 4];
    for (int p = 0; p < 5; ++p) {
      // Five petals, 72 degrees apart. Adding i in radians turns each flower differently without
      // taking another random number.
      const float a = float(p) * 2 * kPi / 5 + float(i);
      // Petals reach 0.6 + 0.45 = 1.05 times r from the centre, which is why the area is 1.1 times
      // r.
      back.FillShape([=](float px, float py) { return CircleDistance(px, py, x + r * 0.6f * std::cos(a), y + r * 0.6f * std::sin(a), r * 0.45f); },
                     petal, Around(x, y, r * 1.1f));
    }
    back.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r * 0.3f); }, Hex(0xf4a261), Around(x, y, r));
  }
  Canvas over(w, h), lanterns(w, h);
  auto rope = [=](float x) { return 40.f + 35.f * std::sin(x / float(w) * kPi); };
  lanterns.FillShape([=](float x, float y) { return std::abs(y - rope(x)) - 1.2f; }, Hex(0x5c4d3c));
  const Rgba glow[] = {Hex(0xff6b6b), Hex(0xffd93d), Hex(0x6bcb77), Hex(0x4d96ff)};
  for (int i = 0; i < 6; ++i) {
    // Six lanterns at x = 50, 150 and so on to 550. They hang 24 pixels below the rope and are 22
    // high from the centre, so their tops end just under it.
    const float x = 50.f + float(i) * float(w - 100) / 5.f, y = rope(x) + 24.f;
    lanterns.FillShape([=](float px, float py) { return EllipseDistance(px, py, x, y, 18, 22); },
                       [=](float px, float py) { return Mix(glow[i % 4], Hex(0xffffff), 0.35f * Clamp01(1 - std::hypot(px - x, py - y) / 22.f)); },
                       Around(x, y, 22));
  }
  WithShadow(over, lanterns, 5, 3, 5, 0.25f);
  Canvas band(w, h);
  // A pale panel from y = 640 to 720, well below the photo area's end at 470. The green line that
  // follows is set in by 12 pixels on all four sides, so the two sets of numbers belong together.
  band.FillShape([=](float x, float y) { return RoundedRectDistance(x, y, 40, 0.8f * float(h), float(w) - 40, 0.8f * float(h) + 80, 12); },
                 [=](float, float y) { return Mix(Hex(0xffffff, 0.92f), Hex(0xf1faee, 0.92f), (y - 0.8f * float(h)) / 80.f); });
  band.StrokeShape([=](float x, float y) { return RoundedRectDistance(x, y, 52, 0.8f * float(h) + 12, float(w) - 52, 0.8f * float(h) + 68, 8); },
                   2.f, Hex(0x6bcb77));
  WithShadow(over, band, 6, 3, 5, 0.25f);
  return Template(std::move(back), PhotoPlace(w, h, kPosterArea[0], kPosterArea[1], kPosterArea[2], kPosterArea[3]), std::move(over));
}

Artwork NightConcert() {
  const int w = kTall, h = kWide;  // upright
  Canvas back(w, h);
  back.Paint([=](float x, float y) {
    Rgba night = Ramp({Hex(0x12002b), Hex(0x3a0d5c), Hex(0x6a1b6e)}, y / float(h));
    for (const float sx : {0.15f, 0.5f, 0.85f}) {
      // The beams start 40 pixels below the bottom edge, so their common point doesn't show.
      const float ox = sx * float(w), oy = float(h) + 40.f;
      // The angle is 0 straight up. The added term tilts the outer beams inwards: for sx = 0.15
      // the beam's middle is 0.35 * 0.9 = 0.315 radians to the right, for 0.85 as much to the
      // left, and the middle beam stands upright.
      const float a = std::atan2(x - ox, oy - y) - (sx - 0.5f) * -0.9f;
      // Reversed edges again: full light on the beam's axis and none from 0.16 radians on.
      night = Mix(night, Hex(0xfff1c1), 0.35f * SmoothStep(0.16f, 0.0f, std::abs(a)) * (1 - y / float(h) * 0.2f));
    }
    return night;
  });
  Random random(8);
  for (int i = 0; i < 120; ++i) {
    const float x = random.Between(0, float(w)), y = random.Between(0, 0.6f * float(h)), r = random.Between(0.5f, 1.6f);
    back.FillShape([=](float px, float py) { return CircleDistance(px, py, x, y, r); }, Hex(0xffffff, 0.8f), Around(x, y, r));
  }
  Canvas over(w, h), stars(w, h);
  // x, y and outer radius of each star.
  for (const auto& star : std::vector<std::tuple<float, float, float>>{{70, 90, 34}, {530, 140, 26}, {500, 560, 40}, {90, 540, 22}}) {
    const float x = std::get<0>(star), y = std::get<1>(star), r = std::get<2>(star);
    stars.FillShape([=](float px, float py) { return StarDistance(px, py, x, y, r, 0.45f * r, 5, 0.2f); },
                    [=](float px, float py) { return Mix(Hex(0xfff3b0), Hex(0xffb703), Clamp01((px - x + py - y) / (2 * r) + 0.5f)); },
                    Around(x, y, r));
  }
  // Without an offset the shadow spreads evenly and sets the stars off like a dark rim.
  WithShadow(over, stars, 6, 0, 0, 0.5f);
  over.FillShape([=](float x, float y) { return RoundedRectDistance(x, y, 0, 0.74f * float(h), float(w), 0.74f * float(h) + 26, 0); },
                 Hex(0xffb703, 0.9f));
  return Template(std::move(back), PhotoPlace(w, h, kPosterArea[0], kPosterArea[1], kPosterArea[2], kPosterArea[3]), std::move(over));
}

Artwork OvalPortrait() {
  const int w = kTall, h = kWide;  // upright
  Canvas back(w, h);
  back.Paint([](float x, float y) {
    // The mat below uses the same formula and seeds, so both layers have the same velvet at every
    // pixel; change the two together.
    return Mix(Hex(0x0f3d2e), Hex(0x1d5c45), FractalNoise(x / 4.f, y / 4.f, 3, 9) * 0.4f + FractalNoise(x / 120.f, y / 120.f, 4, 2) * 0.6f);
  });
  // The oval just touches the sides of kFrameArea. The corners of a photo put there lie under the
  // mat.
  const float cx = w / 2.f, cy = h / 2.f, rx = 190.f, ry = 270.f;
  Canvas over(w, h);
  // The velvet mat over everything but the oval, then the gold ring round it.
  over.Paint([](float x, float y) {
    return Mix(Hex(0x0f3d2e), Hex(0x1d5c45), FractalNoise(x / 4.f, y / 4.f, 3, 9) * 0.4f + FractalNoise(x / 120.f, y / 120.f, 4, 2) * 0.6f);
  });
  // Opens the mat so that the layers below show through the oval.
  over.CutOut([=](float x, float y) { return EllipseDistance(x, y, cx, cy, rx, ry); });
  Canvas ring(w, h);
  ring.FillShape([=](float x, float y) {
    // The ring runs from 14 pixels outside the oval to about 8 inside it, 22 in all, and so hides
    // the cut edge of the mat.
    const float d = EllipseDistance(x, y, cx, cy, rx + 14, ry + 14);
    return std::max(d, -d - 22.f);
  }, [=](float x, float y) {
    // Across the ring, from 0 at the outer edge to 1 at the inner one.
    const float d = -EllipseDistance(x, y, cx, cy, rx + 14, ry + 14) / 22.f;
    const Rgba gold = Ramp({Hex(0x7a5512), Hex(0xf7e39a), Hex(0xc9982f), Hex(0xfbe7a1), Hex(0x6b4a0c)}, d);
    return Mix(gold, y < cy ? Hex(0xfff6cf) : Hex(0x4a3004), 0.15f);
  });
  WithShadow(over, ring, 8, 4, 7, 0.5f);
  return Template(std::move(back), PhotoPlace(w, h, kFrameArea[0], kFrameArea[1], kFrameArea[2], kFrameArea[3]), std::move(over));
}

Artwork InstantPhoto() {
  // Upright like the other frames: the card's window is the frames' photo area.
  const int w = kTall, h = kWide;
  Canvas back = WoodGrain(w, h);
  // The card's margin at the left, top and right. At the bottom it is 90, which gives the deep
  // lower edge: the card spans 88 to 512 across and 108 to 760 down.
  const float window = 22;
  const float left = kFrameArea[0] - window, top = kFrameArea[1] - window;
  const float right = kFrameArea[2] + window, bottom = kFrameArea[3] + 90;
  Canvas over(w, h), card(w, h);
  card.FillShape([=](float x, float y) { return RoundedRectDistance(x, y, left, top, right, bottom, 3); },
                 [=](float x, float y) { return Mix(Hex(0xfdfdfb), Hex(0xefeee8), FractalNoise(x / 30.f, y / 30.f, 3, 4)); });
  // The hole is cut before the shadow is made, so the card's top and left margins also cast theirs
  // into the window, over the photo.
  card.CutOut([=](float x, float y) {
    return RoundedRectDistance(x, y, kFrameArea[0], kFrameArea[1], kFrameArea[2], kFrameArea[3], 1);
  });
  WithShadow(over, card, 12, 8, 12, 0.45f);
  return Template(std::move(back), PhotoPlace(w, h, kFrameArea[0], kFrameArea[1], kFrameArea[2], kFrameArea[3]),
                  std::move(over));
}

}  // namespace

// Nothing is painted until a recipe's function is called. The decorations take their size as
// arguments, so one function can serve both orientations; their lambdas copy the sizes, as those
// locals are gone once this call returns.
std::vector<Recipe> CollectionRecipes() {
  const int portraitW = kTall, portraitH = kWide, landscapeW = kWide, landscapeH = kTall;
  return {
      {"Backgrounds/Gradients", "Sunset Sky.jpg", [] { return Flat(SunsetSky()); }},
      {"Backgrounds/Gradients", "Deep Ocean.jpg", [] { return Flat(DeepOcean()); }},
      {"Backgrounds/Gradients", "Spring Meadow.jpg", [] { return Flat(SpringMeadow()); }},
      {"Backgrounds/Gradients", "Lavender Dusk.jpg", [] { return Flat(LavenderDusk()); }},
      {"Backgrounds/Textures", "Parchment.jpg", [] { return Flat(Parchment()); }},
      {"Backgrounds/Textures", "Marble.jpg", [] { return Flat(Marble()); }},
      {"Backgrounds/Textures", "Linen.jpg", [] { return Flat(Linen()); }},
      {"Backgrounds/Textures", "Wood Grain.jpg", [] { return Flat(WoodGrain()); }},
      {"Backgrounds/Patterns", "Polka Dots.jpg", [] { return Flat(PolkaDots()); }},
      {"Backgrounds/Patterns", "Gingham.jpg", [] { return Flat(Gingham()); }},
      {"Backgrounds/Patterns", "Candy Stripes.jpg", [] { return Flat(CandyStripes()); }},
      {"Backgrounds/Patterns", "Starry Night.jpg", [] { return Flat(StarryNight()); }},
      {"Decorations/Portrait/Frames", "Gold Frame.kqd", [=] { return Single("Frame", GoldFrame(portraitW, portraitH)); }},
      {"Decorations/Portrait/Frames", "Rounded Mat.kqd", [=] { return Single("Mat", RoundedMat(portraitW, portraitH)); }},
      {"Decorations/Portrait/Frames", "Vignette.kqd", [=] { return Single("Vignette", Vignette(portraitW, portraitH)); }},
      {"Decorations/Portrait/Shapes", "Heart.kqd", [=] { return Single("Heart", Heart(portraitW, portraitH)); }},
      {"Decorations/Portrait/Shapes", "Gold Star.kqd", [=] { return Single("Star", GoldStar(portraitW, portraitH)); }},
      {"Decorations/Portrait/Shapes", "Balloons.kqd", [=] { return Single("Balloons", Balloons(portraitW, portraitH)); }},
      {"Decorations/Landscape/Frames", "Gold Frame Wide.kqd", [=] { return Single("Frame", GoldFrame(landscapeW, landscapeH)); }},
      {"Decorations/Landscape/Frames", "Rounded Mat Wide.kqd", [=] { return Single("Mat", RoundedMat(landscapeW, landscapeH)); }},
      {"Decorations/Landscape/Frames", "Vignette Wide.kqd", [=] { return Single("Vignette", Vignette(landscapeW, landscapeH)); }},
      {"Decorations/Landscape/Shapes", "Sunburst.kqd", [=] { return Single("Sunburst", Sunburst(landscapeW, landscapeH)); }},
      {"Decorations/Landscape/Shapes", "Speech Bubble.kqd", [=] { return Single("Bubble", SpeechBubble(landscapeW, landscapeH)); }},
      {"Decorations/Landscape/Shapes", "Confetti.kqd", [=] { return Single("Confetti", Confetti(landscapeW, landscapeH)); }},
      {"Templates/Cards/Birthday", "Balloon Party.kqd", [] { return BalloonParty(); }},
      {"Templates/Cards/Birthday", "Confetti Card.kqd", [] { return ConfettiCard(); }},
      {"Templates/Cards/Holidays", "Snowy Evening.kqd", [] { return SnowyEvening(); }},
      {"Templates/Posters/Events", "Garden Party.kqd", [] { return GardenParty(); }},
      {"Templates/Posters/Events", "Night Concert.kqd", [] { return NightConcert(); }},
      {"Templates/Frames/Classic", "Oval Portrait.kqd", [] { return OvalPortrait(); }},
      {"Templates/Frames/Classic", "Instant Photo.kqd", [] { return InstantPhoto(); }},
  };
}
