/*
 * Paints on a grid of float pixels whose colour is stored straight, not multiplied by alpha.
 * Shapes are distance functions, negative inside and positive outside; FillShape samples one at
 * each pixel centre, turns the distance into coverage and passes the colour to Blend. Paint and
 * Over also go through Blend, while CutOut scales alpha directly and Shadow builds a separate
 * canvas. The noise is computed from coordinates and a seed alone, so equal inputs repeat the same
 * pattern.
 */
#include "devtools/collections/Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// Unsigned arithmetic wraps on overflow, so negative coordinates are valid input too.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Keeps 24 bits because a float holds them exactly; the result therefore stays below 1.
float Lattice(int32_t x, int32_t y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / float(0x1000000); }

// One pass of a box blur over a line of values.
void BlurLine(std::vector<float>& line, int radius) {
  const int n = int(line.size());
  std::vector<float> out(line.size());
  float sum = 0;
  const int width = 2 * radius + 1;
  for (int i = -radius; i <= radius; ++i) sum += line[size_t(std::clamp(i, 0, n - 1))];
  for (int i = 0; i < n; ++i) {
    out[size_t(i)] = sum / float(width);
    sum += line[size_t(std::clamp(i + radius + 1, 0, n - 1))] - line[size_t(std::clamp(i - radius, 0, n - 1))];
  }
  line.swap(out);
}

}  // namespace

Rgba Hex(uint32_t rgb, float alpha) {
  return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f, alpha};
}

// t is not clamped here, so values outside 0 to 1 extrapolate.
Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba WithAlpha(Rgba c, float alpha) {
  c.a = alpha;
  return c;
}

Rgba Ramp(const std::vector<Rgba>& stops, float t) {
  if (stops.empty()) return {};
  if (stops.size() == 1) return stops[0];
  t = Clamp01(t) * float(stops.size() - 1);
  // The limit keeps i + 1 valid at the upper end. With three stops, t = 1 scales to 2, i becomes 1
  // and the mix by 1 gives the last stop.
  const size_t i = std::min(size_t(t), stops.size() - 2);
  return Mix(stops[i], stops[i + 1], t - float(i));
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// The edges must differ, or the division is by zero. Passing edge0 above edge1 gives a falling
// curve.
float SmoothStep(float edge0, float edge1, float v) {
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

float ValueNoise(float x, float y, uint32_t seed) {
  // Floor, unlike a plain cast, rounds negative positions down: -0.25 lies in cell -1 with
  // fraction 0.75, so the pattern continues smoothly across zero.
  const float fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = int32_t(fx), iy = int32_t(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float FractalNoise(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amplitude = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise(x, y, seed + uint32_t(i) * 101u);
    total += amplitude;
    // The uneven factor and the offsets keep the lattices of successive octaves from lining up.
    // Dividing by the total amplitude afterwards keeps the result in the range of one octave; it
    // needs at least one octave.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// The state must not start at zero, because shifts and exclusive-ors would leave it there.
float Random::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return float(state_ & 0xFFFFFF) / float(0x1000000);
}

float CircleDistance(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
  // An approximation that is zero exactly on the outline and exact for circles. With radii 20 and
  // 10, a point 2 beyond the long end has k = 1.1 and yields 1, not 2.
  const float k = std::hypot((x - cx) / rx, (y - cy) / ry);
  return (k - 1) * std::min(rx, ry);
}

float RoundedRectDistance(float x, float y, float left, float top, float right, float bottom, float radius) {
  const float cx = (left + right) / 2, cy = (top + bottom) / 2;
  // Measures to a rectangle shrunk by the radius, then subtracts the radius to round the corners.
  // The radius should not exceed half the shorter side.
  const float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
  return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - radius;
}

float PolygonDistance(float x, float y, const std::vector<std::pair<float, float>>& v) {
  const size_t n = v.size();
  // d holds the squared distance to the nearest edge until the final root. Neighbouring points
  // must differ, since an edge of zero length would divide by zero.
  float d = (x - v[0].first) * (x - v[0].first) + (y - v[0].second) * (y - v[0].second);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
    const float wx = x - v[i].first, wy = y - v[i].second;
    const float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    const float bx = wx - ex * t, by = wy - ey * t;
    d = std::min(d, bx * bx + by * by);
    // Flips the sign for each edge crossed by a horizontal ray from the point. One end counts as
    // inclusive and the other as exclusive, so a corner shared by two edges is not counted twice.
    // Either winding order works.
    const bool c1 = y >= v[i].second, c2 = y < v[j].second, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float StarDistance(float x, float y, float cx, float cy, float outer, float inner, int points, float turn) {
  std::vector<std::pair<float, float>> v;
  for (int i = 0; i < 2 * points; ++i) {
    // Subtracting a quarter turn points the first tip upwards, as y grows downwards. Five points
    // give ten corners, 36 degrees apart.
    const float angle = turn + float(i) * kPi / float(points) - kPi / 2;
    const float r = i % 2 == 0 ? outer : inner;
    v.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return PolygonDistance(x, y, v);
}

float HeartDistance(float x, float y, float cx, float cy, float width) {
  // The heart of unit size has its point at the origin and rises to about
  // 1.1; it is about 1.2 wide.
  const float scale = width / 1.2f;
  // Folding x about the centre lets one half describe both. The next line flips y, since the
  // formula has it growing upwards; at width 120 the scale is 100 and the point lies 55 below cy.
  float px = std::abs(x - cx) / scale;
  const float py = (cy + 0.55f * scale - y) / scale;
  auto dot2 = [](float a, float b) { return a * a + b * b; };
  float d;
  // Above this diagonal the nearest outline is the round lobe; below it, either the notch at (0,
  // 1) or the straight side where px equals py.
  if (py + px > 1.0f) {
    d = std::sqrt(dot2(px - 0.25f, py - 0.75f)) - std::sqrt(2.0f) / 4.0f;
  } else {
    const float m = 0.5f * std::max(px + py, 0.f);
    d = std::sqrt(std::min(dot2(px, py - 1.0f), dot2(px - m, py - m))) * (px - py > 0 ? 1.f : -1.f);
  }
  return d * scale;
}

Canvas::Canvas(int width, int height, Rgba fill) : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

void Canvas::Blend(int x, int y, const Rgba& c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  Rgba& d = At(x, y);
  // Source-over compositing, divided by the resulting alpha to keep colour straight.
  // Half-transparent red over half-transparent blue gives alpha 0.75, with red 0.67 and blue 0.33.
  const float out = sa + d.a * (1 - sa);
  if (out <= 0) return;
  const float keep = d.a * (1 - sa);
  d.r = (c.r * sa + d.r * keep) / out;
  d.g = (c.g * sa + d.g * keep) / out;
  d.b = (c.b * sa + d.b * keep) / out;
  d.a = out;
}

void Canvas::Paint(const std::function<Rgba(float, float)>& colour) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) Blend(x, y, colour(float(x) + 0.5f, float(y) + 0.5f));
}

// The reach must cover the whole shape; the extra two pixels leave room for its soft edge.
Area Around(float x, float y, float reach) {
  return {int(std::floor(x - reach)) - 2, int(std::floor(y - reach)) - 2, int(std::ceil(x + reach)) + 2,
          int(std::ceil(y + reach)) + 2};
}

void Canvas::FillShape(const std::function<float(float, float)>& distance,
                       const std::function<Rgba(float, float)>& colour, const Area& area) {
  // Right and bottom are exclusive. Anything of the shape beyond the area is not drawn.
  const int top = std::max(area.top, 0), bottom = std::min(area.bottom, height_);
  const int left = std::max(area.left, 0), right = std::min(area.right, width_);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      const float cover = Coverage(distance(fx, fy));
      if (cover > 0) Blend(x, y, colour(fx, fy), cover);
    }
}

void Canvas::FillShape(const std::function<float(float, float)>& distance, const Rgba& colour, const Area& area) {
  FillShape(distance, [&](float, float) { return colour; }, area);
}

void Canvas::StrokeShape(const std::function<float(float, float)>& distance, float width, const Rgba& colour,
                         const Area& area) {
  FillShape([&](float x, float y) {
    const float d = distance(x, y);
    // The band lies wholly inside the outline, so the shape's own area suffices. At width 3, a
    // depth of 1 gives -1, inside the band, while a depth of 5 gives 2, outside it.
    return std::max(d, -d - width);
  },
            colour, area);
}

// Offsets may be negative or push the picture over the border, as Blend skips pixels outside the
// canvas.
void Canvas::Over(const Canvas& top, int dx, int dy) {
  for (int y = 0; y < top.height_; ++y)
    for (int x = 0; x < top.width_; ++x) Blend(x + dx, y + dy, top.At(x, y));
}

void Canvas::CutOut(const std::function<float(float, float)>& distance) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const float cover = Coverage(distance(float(x) + 0.5f, float(y) + 0.5f));
      // Only alpha changes, so the colour remains under the hole.
      At(x, y).a *= 1 - cover;
    }
}

Canvas Canvas::Shadow(int radius, int dx, int dy, const Rgba& colour) const {
  std::vector<float> alpha(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); ++i) alpha[i] = pixels_[i].a;
  // Three box passes come close to a Gaussian blur and spread alpha up to three radii. Rows and
  // columns can be blurred separately because a box filter is separable.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<float> line(static_cast<size_t>(width_));
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) line[size_t(x)] = alpha[size_t(y) * size_t(width_) + size_t(x)];
      BlurLine(line, radius);
      for (int x = 0; x < width_; ++x) alpha[size_t(y) * size_t(width_) + size_t(x)] = line[size_t(x)];
    }
    std::vector<float> column(static_cast<size_t>(height_));
    for (int x = 0; x < width_; ++x) {
      for (int y = 0; y < height_; ++y) column[size_t(y)] = alpha[size_t(y) * size_t(width_) + size_t(x)];
      BlurLine(column, radius);
      for (int y = 0; y < height_; ++y) alpha[size_t(y) * size_t(width_) + size_t(x)] = column[size_t(y)];
    }
  }
  Canvas shadow(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const int sx = x - dx, sy = y - dy;
      // Pixels whose source falls outside keep the new canvas's initial fill.
      if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
      shadow.At(x, y) = WithAlpha(colour, colour.a * alpha[size_t(sy) * size_t(width_) + size_t(sx)]);
    }
  return shadow;
}

std::vector<uint8_t> Canvas::ToRgba8() const {
  std::vector<uint8_t> out(pixels_.size() * 4);
  // Clamping first keeps the rounded value within a byte; 0.5 becomes 128.
  auto byte = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.f)); };
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const Rgba& p = pixels_[i];
    out[4 * i] = byte(p.r);
    out[4 * i + 1] = byte(p.g);
    out[4 * i + 2] = byte(p.b);
    out[4 * i + 3] = byte(p.a);
  }
  return out;
}
