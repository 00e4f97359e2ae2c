#pragma once
// Regions as banded rectangle lists: rows of equal spans are grouped into
// bands sorted from top to bottom, each holding sorted, disjoint, non-touching
// spans [x1, x2). Bands never overlap and two neighbouring bands that touch
// never hold the same spans, so equal shapes have equal lists.
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiObject.h"

class RegionData {
 public:
  struct Span {
    int32_t x1, x2;
    bool operator==(const Span&) const = default;
  };
  struct Band {
    int32_t y1, y2;
    uint32_t first, count;  // into the span list
  };
  // One span of one row, for building a region from rows.
  struct RowSpan {
    int32_t y, x1, x2;
  };

  RegionData() = default;
  RegionData(int32_t left, int32_t top, int32_t right, int32_t bottom);
  explicit RegionData(const RECT& r) : RegionData(r.left, r.top, r.right, r.bottom) {}

  // The ellipse inscribed in the rectangle (right and bottom edges excluded).
  static RegionData Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Polygons filled with ALTERNATE (even-odd) or WINDING rule.
  static RegionData Polygon(const POINT* points, const int* counts, int polygons, int fillMode);
  static RegionData FromRows(std::vector<RowSpan> rows);
  static RegionData Combine(const RegionData& a, const RegionData& b, int mode);

  bool Empty() const { return bands_.empty(); }
  RECT Box() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  void Offset(int32_t dx, int32_t dy);
  bool Contains(int32_t x, int32_t y) const;
  bool Meets(const RECT& r) const;
  // The region with every span narrowed by dx on each side and every row
  // kept only where the dy rows above and below are inside too.
  RegionData Eroded(int32_t dx, int32_t dy) const;
  bool operator==(const RegionData& other) const;

  const std::vector<Band>& Bands() const { return bands_; }
  const Span* SpansOf(const Band& band) const { return spans_.data() + band.first; }
  size_t RectangleCount() const { return spans_.size(); }

  // Calls f(y1, y2, x1, x2) for every rectangle of the region inside clip.
  template <class F>
  void ForEachRect(const RECT& clip, F&& f) const {
    for (const Band& band : bands_) {
      if (band.y2 <= clip.top) continue;
      if (band.y1 >= clip.bottom) break;
      const int32_t y1 = band.y1 > clip.top ? band.y1 : clip.top;
      const int32_t y2 = band.y2 < clip.bottom ? band.y2 : clip.bottom;
      const Span* s = SpansOf(band);
      for (uint32_t i = 0; i < band.count; ++i) {
        const int32_t x1 = s[i].x1 > clip.left ? s[i].x1 : clip.left;
        const int32_t x2 = s[i].x2 < clip.right ? s[i].x2 : clip.right;
        if (x1 < x2) f(y1, y2, x1, x2);
      }
    }
  }

  // Appends a band below the last one (merging with it when equal and touching).
  void AppendBand(int32_t y1, int32_t y2, const Span* spans, size_t count);

 private:
  std::vector<Band> bands_;
  std::vector<Span> spans_;
};

// The GDI region object behind an HRGN.
class GdiRegion : public GdiObject {
 public:
  static constexpr GdiKind kKind = GdiKind::Region;
  GdiRegion() : GdiObject(kKind) {}
  RegionData data;
};

RegionData* RegionFromHandle(HRGN region);
