#pragma once
// A small painting surface for the collection pictures: colours with
// straight alpha in floating point, shapes given by their signed distance
// (anti-aliased over one pixel), gradients, noise and soft shadows.
#include <cstdint>
#include <functional>
#include <vector>

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

// A colour from 0xRRGGBB, with the alpha given.
Rgba Hex(uint32_t rgb, float alpha = 1);
Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba WithAlpha(Rgba c, float alpha);
// A colour ramp through evenly spaced stops (t from 0 to 1).
Rgba Ramp(const std::vector<Rgba>& stops, float t);

float Clamp01(float v);
float SmoothStep(float edge0, float edge1, float v);

// Noise in [0, 1]: value noise of one octave, and fractal sums of octaves.
float ValueNoise(float x, float y, uint32_t seed);
float FractalNoise(float x, float y, int octaves, uint32_t seed);
// A repeatable stream of numbers in [0, 1).
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  float Next();
  float Between(float low, float high) { return low + (high - low) * Next(); }

 private:
  uint32_t state_;
};

// Signed distances (negative inside), in pixels.
float CircleDistance(float x, float y, float cx, float cy, float radius);
float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry);
float RoundedRectDistance(float x, float y, float left, float top, float right, float bottom, float radius);
// A five-pointed (or n-pointed) star with its points at the outer radius.
float StarDistance(float x, float y, float cx, float cy, float outer, float inner, int points, float turn);
// A heart of the width, its top centre at (cx, cy).
float HeartDistance(float x, float y, float cx, float cy, float width);
float PolygonDistance(float x, float y, const std::vector<std::pair<float, float>>& points);
// Coverage of a pixel by a shape whose distance at its centre is d.
inline float Coverage(float d) { return Clamp01(0.5f - d); }

// A rectangle of pixels (right and bottom outside it) that bounds a shape,
// so that only its pixels are visited.
struct Area {
  int left = 0, top = 0, right = 1 << 20, bottom = 1 << 20;
};
// The pixels within the distance of a point.
Area Around(float x, float y, float reach);

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = {0, 0, 0, 0});
  int Width() const { return width_; }
  int Height() const { return height_; }
  const Rgba& At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  Rgba& At(int x, int y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }

  // The colour laid over the pixel, its alpha scaled by the coverage.
  void Blend(int x, int y, const Rgba& colour, float coverage = 1);
  // Every pixel gets the function's colour at its centre laid over it.
  void Paint(const std::function<Rgba(float x, float y)>& colour);
  // The shape (a signed distance) filled with the colour at each point.
  void FillShape(const std::function<float(float x, float y)>& distance,
                 const std::function<Rgba(float x, float y)>& colour, const Area& area = {});
  void FillShape(const std::function<float(float x, float y)>& distance, const Rgba& colour, const Area& area = {});
  // The band of the given width along the shape's edge, inside it.
  void StrokeShape(const std::function<float(float x, float y)>& distance, float width, const Rgba& colour,
                   const Area& area = {});
  // Another canvas laid over this one at the offset.
  void Over(const Canvas& top, int dx = 0, int dy = 0);
  // The alpha of every pixel multiplied by (1 - the other's coverage): a
  // window cut through this canvas.
  void CutOut(const std::function<float(float x, float y)>& distance);
  // A soft shadow of this canvas's shapes: its alpha blurred by the radius,
  // in the colour, moved by the offset.
  Canvas Shadow(int radius, int dx, int dy, const Rgba& colour) const;

  // 8-bit straight-alpha pixels, rows top first: r, g, b, a.
  std::vector<uint8_t> ToRgba8() const;

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};
