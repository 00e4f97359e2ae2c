// The region calls over RegionData.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"

namespace {

// Moves the region into a new object and gives that object to the handle table, which owns it from
// then on. An empty region gets an object as well.
HRGN Make(RegionData data) {
  auto region = std::make_unique<GdiRegion>();
  region->data = std::move(data);
  return static_cast<HRGN>(GdiHandleTable::Add(std::move(region)));
}

}  // namespace

// The pointer leads into the object behind the handle, so changes through it are seen by every
// user of that handle. It must not be kept beyond the object's life.
RegionData* RegionFromHandle(HRGN region) {
  auto* object = GdiFind<GdiRegion>(region);
  return object != nullptr ? &object->data : nullptr;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return Make(RegionData(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect != nullptr ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return Make(RegionData::Ellipse(left, top, right, bottom));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
  return rect != nullptr ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom)
                         : nullptr;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  // The address of the single count serves as an array of one; the checks on points and count are
  // made in the called function.
  return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode) {
  if (points == nullptr || counts == nullptr || polygons < 1) return nullptr;
  if (fillMode != ALTERNATE && fillMode != WINDING) return nullptr;
  // Every count is checked before anything is built, since Polygon walks the points by these
  // counts.
  for (int i = 0; i < polygons; ++i)
    if (counts[i] < 2) return nullptr;
  return Make(RegionData::Polygon(points, counts, polygons, fillMode));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  RegionData* data = RegionFromHandle(region);
  if (data == nullptr) return FALSE;
  *data = RegionData(left, top, right, bottom);
  return TRUE;
}

// The destination must already exist and may be one of the sources: Combine builds a separate
// result before it is assigned. The second source is looked up only when the mode needs it, so
// RGN_COPY works with any value for b.
int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
  RegionData* out = RegionFromHandle(destination);
  RegionData* first = RegionFromHandle(a);
  if (out == nullptr || first == nullptr || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  if (mode == RGN_COPY) {
    *out = *first;
  } else {
    RegionData* second = RegionFromHandle(b);
    if (second == nullptr) return RGN_ERROR;
    *out = RegionData::Combine(*first, *second, mode);
  }
  return out->Complexity();
}

int OffsetRgn(HRGN region, int dx, int dy) {
  RegionData* data = RegionFromHandle(region);
  if (data == nullptr) return RGN_ERROR;
  data->Offset(dx, dy);
  return data->Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  RegionData* data = RegionFromHandle(region);
  return data != nullptr && data->Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  RegionData* data = RegionFromHandle(region);
  // The corners are sorted next because Meets clips without sorting, and a reversed rectangle
  // would find nothing.
  if (data == nullptr || rect == nullptr) return FALSE;
  const RECT r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
               std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
  return data->Meets(r) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* box) {
  RegionData* data = RegionFromHandle(region);
  // An empty region is no error: the box becomes all zeros and the answer is NULLREGION.
  if (data == nullptr || box == nullptr) return RGN_ERROR;
  *box = data->Box();
  return data->Complexity();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  RegionData* first = RegionFromHandle(a);
  RegionData* second = RegionFromHandle(b);
  // A handle without a region equals nothing, not even itself.
  if (first == nullptr || second == nullptr) return FALSE;
  return *first == *second ? TRUE : FALSE;
}
