/*
 * Holds the drawing state of a device context and the handle-based calls that read and change it.
 * Coordinates go from logical to device units through the mapping mode, then to surface pixels by
 * adding the context's origin. Painting takes shapes in surface pixels, cuts them to the cached
 * drawable region and runs a raster operation over each row of the remaining rectangles. Whatever
 * changes the surface, origin, visible region or clip must clear drawableValid_, or painting goes
 * on with the old limits. Selected objects are counted, so each one that is put in place has to be
 * released when it is replaced or the context dies.
 */
#include "platform/gdi/DeviceContext.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <utility>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiStockObjects.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"
#include "platform/gdi/RasterOp.h"
#include "platform/gdi/VirtualScreen.h"

namespace {

// A function-local static is constructed on first use, so the provider can be set or asked for
// during static initialisation too.
WindowDcProvider& Provider() {
  static WindowDcProvider provider;
  return provider;
}

// Gives value * numerator / denominator. The product is formed in 64 bits because two 32-bit
// factors can overflow 32. For example 5 * 96 / 254 is (480 + 127) / 254 = 2, and -5 gives -2. A
// zero denominator returns the value unscaled.
LONG Scale(LONG value, LONG numerator, LONG denominator) {
  if (denominator == 0) return value;
  const int64_t product = int64_t(value) * numerator;
  // Rounded half away from zero.
  const int64_t half = (denominator > 0 ? denominator : -denominator) / 2;
  // Half is added in the direction of the product's sign and is itself taken from the
  // denominator's magnitude, so the rounding stays symmetric for negative extents as well.
  const int64_t q = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
  return LONG(q);
}

// Remainder in 0..period-1, also for negative values, where % alone would give a negative index:
// Mod(-1, 8) is 7. The period must be positive.
int Mod(int value, int period) {
  const int m = value % period;
  return m < 0 ? m + period : m;
}

bool IsDisplayName(LPCSTR name) {
  if (name == nullptr) return false;
  const char* display = "DISPLAY";
  size_t i = 0;
  for (; name[i] != 0 && display[i] != 0; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != display[i]) return false;
  // Both strings must end together, so a mere prefix such as "DISP" or a longer name such as
  // "DISPLAY1" does not match.
  return name[i] == 0 && display[i] == 0;
}

}  // namespace

// The stock objects give drawing calls something to work with before the first selection. A bitmap
// is adopted for memory contexts alone, as the other types draw elsewhere or not at all.
DeviceContext::DeviceContext(Type type) : GdiObject(kKind), type_(type) {
  Adopt(StockObject<Brush>(WHITE_BRUSH));
  Adopt(StockObject<Pen>(BLACK_PEN));
  Adopt(StockObject<GdiObject>(SYSTEM_FONT));
  Adopt(DefaultPalette());
  if (type == Type::Memory) Adopt(DefaultMemoryBitmap());
}

DeviceContext::~DeviceContext() {
  // Clearing the mark lets the bitmap be selected into another context later; Select refuses one
  // that still names a different owner. Stock bitmaps carry no mark, because many contexts may
  // hold them at once.
  if (bitmap_ != nullptr && !bitmap_->IsStock()) bitmap_->SetSelectedInto(nullptr);
  for (GdiObject* object : {static_cast<GdiObject*>(bitmap_), static_cast<GdiObject*>(brush_),
                            static_cast<GdiObject*>(pen_), static_cast<GdiObject*>(palette_), font_})
    if (object != nullptr) object->RemoveSelection();
}

// Puts an object in place without releasing what was there, so it suits only the empty slots of a
// new context; later changes go through Select or SelectPalette.
void DeviceContext::Adopt(GdiObject* object) {
  if (object == nullptr) return;
  object->AddSelection();
  switch (object->Kind()) {
    case GdiKind::Bitmap: bitmap_ = static_cast<Bitmap*>(object); break;
    case GdiKind::Brush: brush_ = static_cast<Brush*>(object); break;
    case GdiKind::Pen: pen_ = static_cast<Pen*>(object); break;
    case GdiKind::Palette: palette_ = static_cast<Palette*>(object); break;
    case GdiKind::Font: font_ = object; break;
    // Undoes the count taken above, since no slot will hold this object and release it later.
    default: object->RemoveSelection(); break;
  }
}

// A surface set from outside wins over the type's own. Window and Information contexts have none
// otherwise, and the painting methods then return without drawing.
Bitmap* DeviceContext::Surface() const {
  if (surfaceOverride_ != nullptr) return surfaceOverride_;
  switch (type_) {
    case Type::Memory: return bitmap_;
    case Type::Display: return &VirtualScreen::Surface();
    default: return nullptr;
  }
}

// The surface is kept as a bare pointer and is not released by the destructor, so it must outlive
// its use here. Both origin and visible region feed the cached drawable region, hence the reset.
void DeviceContext::SetSurface(Bitmap* surface, POINT origin, std::optional<RegionData> visible) {
  surfaceOverride_ = surface;
  origin_ = origin;
  visible_ = std::move(visible);
  drawableValid_ = false;
}

void DeviceContext::SetVisibleRegion(std::optional<RegionData> visible) {
  visible_ = std::move(visible);
  drawableValid_ = false;
}

// Returns the handle of the object replaced, or null if the selection is refused, in which case
// nothing has changed. Palettes are refused here and go through SelectPalette.
HGDIOBJ DeviceContext::Select(GdiObject* object) {
  if (object == nullptr) return nullptr;
  GdiObject* previous = nullptr;
  switch (object->Kind()) {
    case GdiKind::Bitmap: {
      auto* bitmap = static_cast<Bitmap*>(object);
      if (type_ != Type::Memory) return nullptr;
      // A bitmap belongs to one memory context at a time. Selecting it again into the context that
      // already holds it is allowed.
      if (!bitmap->IsStock() && bitmap->SelectedInto() != nullptr && bitmap->SelectedInto() != Hdc())
        return nullptr;
      previous = bitmap_;
      // The old mark is cleared before the new one is set. In the reverse order, reselecting the
      // current bitmap would leave it without an owner.
      if (bitmap_ != nullptr && !bitmap_->IsStock()) bitmap_->SetSelectedInto(nullptr);
      if (!bitmap->IsStock()) bitmap->SetSelectedInto(Hdc());
      drawableValid_ = false;
      break;
    }
    case GdiKind::Brush: previous = brush_; break;
    case GdiKind::Pen: previous = pen_; break;
    case GdiKind::Font: previous = font_; break;
    default: return nullptr;
  }
  // The handle is read and the new object counted before the previous one is released, so
  // reselecting the same object never leaves it unselected in between.
  const HGDIOBJ handle = previous != nullptr ? previous->Handle() : nullptr;
  object->AddSelection();
  switch (object->Kind()) {
    case GdiKind::Bitmap: bitmap_ = static_cast<Bitmap*>(object); break;
    case GdiKind::Brush: brush_ = static_cast<Brush*>(object); break;
    case GdiKind::Pen: pen_ = static_cast<Pen*>(object); break;
    default: font_ = object; break;
  }
  if (previous != nullptr) previous->RemoveSelection();
  return handle;
}

HPALETTE DeviceContext::SelectPalette(Palette* palette) {
  if (palette == nullptr) return nullptr;
  Palette* previous = palette_;
  const HGDIOBJ handle = previous != nullptr ? previous->Handle() : nullptr;
  // Counted before the old palette is released, for the same reason as in Select: both may be the
  // same object.
  palette->AddSelection();
  palette_ = palette;
  if (previous != nullptr) previous->RemoveSelection();
  return static_cast<HPALETTE>(handle);
}

// MM_TEXT is a plain shift and skips the extents. Other modes scale by viewport over window
// extent: in MM_LOMETRIC, with both origins at zero, (254, 254) becomes (96, -96).
POINT DeviceContext::ToDevice(LONG x, LONG y) const {
  if (mapMode == MM_TEXT)
    return {x - windowOrg.x + viewportOrg.x, y - windowOrg.y + viewportOrg.y};
  return {Scale(x - windowOrg.x, viewportExt.cx, windowExt.cx) + viewportOrg.x,
          Scale(y - windowOrg.y, viewportExt.cy, windowExt.cy) + viewportOrg.y};
}

// The inverse of ToDevice, with the extents swapped. Rounding makes the round trip inexact: in
// MM_LOMETRIC logical 1 maps to device 0, which maps back to 0.
POINT DeviceContext::ToLogical(LONG x, LONG y) const {
  if (mapMode == MM_TEXT)
    return {x - viewportOrg.x + windowOrg.x, y - viewportOrg.y + windowOrg.y};
  return {Scale(x - viewportOrg.x, windowExt.cx, viewportExt.cx) + windowOrg.x,
          Scale(y - viewportOrg.y, windowExt.cy, viewportExt.cy) + windowOrg.y};
}

// Device units count from the context's own origin; origin_ is where that point lies on the
// surface, for instance a window's corner on a shared screen.
POINT DeviceContext::ToSurface(LONG x, LONG y) const {
  const POINT d = ToDevice(x, y);
  return {d.x + origin_.x, d.y + origin_.y};
}

// The corners are sorted because a mapping with y upwards or a negative extent swaps them, and
// PaintRect draws nothing for an inverted rectangle.
RECT DeviceContext::ToSurface(const RECT& r) const {
  const POINT a = ToSurface(r.left, r.top);
  const POINT b = ToSurface(r.right, r.bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The clip is held in device units, so later changes of mapping mode or window origin do not move
// it. No value means unclipped.
void DeviceContext::SetClipRegion(std::optional<RegionData> clip) {
  clip_ = std::move(clip);
  drawableValid_ = false;
}

// Intersects visible region, clip and surface bounds, and returns the result in surface pixels.
// The reference points at the cache, so its contents change at the next rebuild. Without a surface
// the region is empty.
const RegionData& DeviceContext::DrawableRegion() {
  Bitmap* surface = Surface();
  const int w = surface != nullptr ? surface->Width() : 0;
  const int h = surface != nullptr ? surface->Height() : 0;
  // The size is part of the cache check, so a surface whose dimensions differ from the last time
  // forces a rebuild even while the flag is set.
  if (drawableValid_ && w == drawableWidth_ && h == drawableHeight_) return drawable_;
  // Visible region and clip are both in device units, so the default is expressed that way too.
  // With origin (10, 20) on a 100 by 50 surface it is (-10, -20, 90, 30), which the later offset
  // turns into (0, 0, 100, 50).
  RegionData region = visible_ ? *visible_
                               : RegionData(-origin_.x, -origin_.y, w - origin_.x, h - origin_.y);
  if (clip_) region = RegionData::Combine(region, *clip_, RGN_AND);
  region.Offset(origin_.x, origin_.y);
  drawable_ = RegionData::Combine(region, RegionData(0, 0, w, h), RGN_AND);
  drawableValid_ = true;
  drawableWidth_ = w;
  drawableHeight_ = h;
  return drawable_;
}

// Turns a colour into the 0x00RRGGBB value the surface can show. Without a surface the value is
// returned unquantised.
uint32_t DeviceContext::PixelOf(COLORREF color) const {
  uint32_t rgb;
  // A high byte of 1 marks a palette index in the low 16 bits, so 0x01000003 takes entry 3. An
  // index past the end falls back to entry 0. With no palette entries the low 24 bits are read as
  // a plain colour instead.
  if ((color >> 24) == 1 && palette_ != nullptr && !palette_->entries.empty()) {
    const size_t index = color & 0xFFFF;
    const PALETTEENTRY& e = palette_->entries[index < palette_->entries.size() ? index : 0];
    rgb = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
  } else {
    rgb = PixelFromColorRef(color & 0xFFFFFF);
  }
  Bitmap* surface = Surface();
  return surface != nullptr ? surface->Quantize(rgb) : rgb;
}

namespace {

// The brush's pattern resolved to surface pixels for one drawing call.
struct ResolvedBrush {
  // While this is true, pixel alone describes the brush and the pattern fields stay unused.
  bool solid = true;
  uint32_t pixel = 0;
  int width = 0, height = 0;
  // Row by row from the top, width cells to a row, already quantised for the surface.
  std::vector<uint32_t> cells;
};

}  // namespace

// Takes a finished surface pixel, as PixelOf gives, so no brush is involved. The shape is in
// surface pixels.
void DeviceContext::PaintSolid(const RegionData& shape, uint32_t pixel, uint8_t rop) {
  Bitmap* surface = Surface();
  if (surface == nullptr) return;
  const RegionData clipped = RegionData::Combine(shape, DrawableRegion(), RGN_AND);
  // The region is already cut to the surface, so the walk needs no further bound.
  const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  clipped.ForEachRect(all, [&](int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
    for (int32_t y = y1; y < y2; ++y) RasterOpSpanSolid(surface->Row(y) + x1, nullptr, pixel, x2 - x1, rop);
  });
}

// Shared core of Blend, PaintRegion and PaintRect. It resolves the brush once, then eachRect calls
// back with half-open rectangles, each painted row by row. Nothing is checked against the surface
// here, so the caller must supply rectangles that lie inside it.
template <class EachRect>
static void PaintWith(DeviceContext& dc, Bitmap& surface, const Brush& brush, uint8_t rop,
                      EachRect&& eachRect, const DeviceContext::SourceRow* source) {
  ResolvedBrush resolved;
  if (brush.style == BS_NULL) {
    // PaintRegion and PaintRect return earlier when a hollow brush meets an operation that uses
    // the pattern, so for them this value has no effect on the result.
    resolved.pixel = 0;
  } else if (brush.cells == Brush::Cells::None || brush.patternWidth <= 0 ||
             brush.patternHeight <= 0) {
    // A pattern without area is painted as its plain colour, which also keeps a zero period away
    // from Mod below.
    resolved.pixel = dc.PixelOf(brush.color);
  } else {
    resolved.solid = false;
    resolved.width = brush.patternWidth;
    resolved.height = brush.patternHeight;
    resolved.cells.resize(brush.pattern.size());
    // Looked up on each drawing call, because the text and background colours may change while the
    // brush stays selected.
    const uint32_t fore = dc.PixelOf(dc.textColor), back = dc.PixelOf(dc.bkColor);
    for (size_t i = 0; i < brush.pattern.size(); ++i) {
      const uint32_t v = brush.pattern[i];
      switch (brush.cells) {
        case Brush::Cells::Monochrome: resolved.cells[i] = v ? back : fore; break;
        case Brush::Cells::PaletteIndex: resolved.cells[i] = dc.PixelOf(PALETTEINDEX(WORD(v))); break;
        default: resolved.cells[i] = surface.Quantize(v); break;
      }
    }
  }
  const bool usesPattern = RopUsesPattern(rop);
  // When the operation ignores the source, the callback is not called at all and the span
  // functions get a null source.
  const bool usesSource = source != nullptr && RopUsesSource(rop);
  std::vector<uint32_t> row, src;
  const POINT origin = dc.Origin();
  eachRect([&](int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
    const int n = x2 - x1;
    if (usesSource) src.resize(size_t(n));
    for (int32_t y = y1; y < y2; ++y) {
      if (usesSource && rop == 0xCC) {
        // A plain copy: the source writes the destination's row itself.
        (*source)(y, x1, n, surface.Row(y) + x1);
        continue;
      }
      const uint32_t* s = nullptr;
      if (usesSource) {
        (*source)(y, x1, n, src.data());
        s = src.data();
      }
      if (resolved.solid || !usesPattern) {
        RasterOpSpanSolid(surface.Row(y) + x1, s, resolved.pixel, n, rop);
        continue;
      }
      row.resize(size_t(n));
      // The pattern is anchored to the context's origin plus the brush origin, so it moves with a
      // window instead of sticking to the screen. With origin 20, brush origin 3 and height 8, row
      // 21 gives -2 and so pattern row 6.
      const int py = Mod(y - origin.y - dc.brushOrigin.y, resolved.height);
      const uint32_t* cells = resolved.cells.data() + size_t(py) * size_t(resolved.width);
      int px = Mod(x1 - origin.x - dc.brushOrigin.x, resolved.width);
      for (int i = 0; i < n; ++i) {
        row[size_t(i)] = cells[px];
        // Wrapping by comparison spares a division for each pixel; the starting column is already
        // in range.
        if (++px == resolved.width) px = 0;
      }
      RasterOpSpan(surface.Row(y) + x1, s, row.data(), n, rop);
    }
  });
}

// A null brush stands for the selected one. The source callback must fill all n pixels of the row
// it is asked for: on a plain copy it writes straight into the surface, otherwise into a scratch
// row that still holds earlier data.
void DeviceContext::Blend(const RegionData& shape, const Brush* brush, uint8_t rop,
                          const SourceRow& source) {
  Bitmap* surface = Surface();
  if (surface == nullptr) return;
  const Brush& b = brush != nullptr ? *brush : *brush_;
  const RegionData clipped = RegionData::Combine(shape, DrawableRegion(), RGN_AND);
  const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  PaintWith(*this, *surface, b, rop, [&](auto&& f) { clipped.ForEachRect(all, f); }, &source);
}

void DeviceContext::PaintRegion(const RegionData& shape, const Brush& brush, uint8_t rop) {
  Bitmap* surface = Surface();
  if (surface == nullptr) return;
  // A hollow brush paints nothing, but an operation that takes no pattern, such as inverting the
  // destination, still goes ahead.
  if (brush.style == BS_NULL && RopUsesPattern(rop)) return;
  const RegionData clipped = RegionData::Combine(shape, DrawableRegion(), RGN_AND);
  const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  PaintWith(*this, *surface, brush, rop, [&](auto&& f) { clipped.ForEachRect(all, f); }, nullptr);
}

// Walks the drawable region bounded by the rectangle, which avoids building a combined region for
// each call. The rectangle is in surface pixels; an empty or inverted one draws nothing.
void DeviceContext::PaintRect(const RECT& r, const Brush& brush, uint8_t rop) {
  Bitmap* surface = Surface();
  if (surface == nullptr || r.left >= r.right || r.top >= r.bottom || (brush.style == BS_NULL && RopUsesPattern(rop))) return;
  const RegionData& drawable = DrawableRegion();
  PaintWith(*this, *surface, brush, rop, [&](auto&& f) { drawable.ForEachRect(r, f); }, nullptr);
}

DeviceContext* DcFromHandle(HDC dc) { return GdiFind<DeviceContext>(dc); }

void SetWindowDcProvider(const WindowDcProvider& provider) { Provider() = provider; }

// The new context does not own the surface, which has to stay alive while the context may draw on
// it.
HDC CreateSurfaceDC(Bitmap* surface, POINT origin, std::optional<RegionData> visible, HWND window) {
  auto dc = std::make_unique<DeviceContext>(DeviceContext::Type::Window);
  dc->SetSurface(surface, origin, std::move(visible));
  dc->SetWindow(window);
  return static_cast<HDC>(GdiHandleTable::Add(std::move(dc)));
}

// ---- The calls ----

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* mode) {
  // Either name may ask for the display; anything else is tried as a printer, with the device name
  // and not the driver deciding which.
  if (!IsDisplayName(driver) && !IsDisplayName(device)) return CreatePrinterDC(device, output, mode, false);
  return static_cast<HDC>(
      GdiHandleTable::Add(std::make_unique<DeviceContext>(DeviceContext::Type::Display)));
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* mode) {
  if (!IsDisplayName(driver) && !IsDisplayName(device)) return CreatePrinterDC(device, output, mode, true);
  // An Information context has no surface, so it answers queries but drawing on it has no effect.
  return static_cast<HDC>(
      GdiHandleTable::Add(std::make_unique<DeviceContext>(DeviceContext::Type::Information)));
}

HDC CreateCompatibleDC(HDC dc) {
  // The given context is checked but nothing is copied from it: the new one starts with the
  // default memory bitmap. A null handle is accepted.
  if (dc != nullptr && DcFromHandle(dc) == nullptr) return nullptr;
  return static_cast<HDC>(
      GdiHandleTable::Add(std::make_unique<DeviceContext>(DeviceContext::Type::Memory)));
}

BOOL DeleteDC(HDC dc) {
  if (DcFromHandle(dc) == nullptr) return FALSE;
  // Recording and printer state are looked up by handle, so both are dropped before the handle is
  // deleted.
  DiscardMetafileRecording(dc);
  ForgetPrinterDC(dc);
  return GdiHandleTable::Delete(dc) ? TRUE : FALSE;
}

static HDC ScreenDcForRelease() {
  auto dc = std::make_unique<DeviceContext>(DeviceContext::Type::Display);
  // This mark is what allows ReleaseDC to delete the context.
  dc->SetReleasedByReleaseDC(true);
  return static_cast<HDC>(GdiHandleTable::Add(std::move(dc)));
}

// A null window means the whole screen. Window contexts come from the installed provider, and
// without one the result is null.
HDC GetDC(HWND window) {
  if (window == nullptr) return ScreenDcForRelease();
  return Provider().getDC != nullptr ? Provider().getDC(window, false) : nullptr;
}

HDC GetWindowDC(HWND window) {
  if (window == nullptr) return ScreenDcForRelease();
  return Provider().getDC != nullptr ? Provider().getDC(window, true) : nullptr;
}

int ReleaseDC(HWND window, HDC dc) {
  // The provider gets the first try. If it declines, only a context marked for release is deleted,
  // so one made by CreateDC returns 0 here and stays alive.
  if (window != nullptr && Provider().releaseDC != nullptr && Provider().releaseDC(window, dc))
    return 1;
  DeviceContext* context = DcFromHandle(dc);
  if (context == nullptr || !context->ReleasedByReleaseDC()) return 0;
  GdiHandleTable::Delete(dc);
  return 1;
}

int GetDeviceCaps(HDC dc, int index) {
  if (DcFromHandle(dc) == nullptr) return 0;
  // Printers answer first. Whatever they leave open is answered for the virtual screen, whichever
  // type the context has.
  if (int value = 0; PrinterDeviceCaps(dc, index, value)) return value;
  const int depth = VirtualScreen::BitsPixel();
  const bool palette = depth <= 8;
  switch (index) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels an inch, kept in integers as 25.4 / 96 = 254 / 960: a width of 1920
    // gives 508.
    case HORZSIZE: return VirtualScreen::Width() * 254 / 960;
    case VERTSIZE: return VirtualScreen::Height() * 254 / 960;
    case HORZRES: return VirtualScreen::Width();
    case VERTRES: return VirtualScreen::Height();
    case BITSPIXEL: return depth;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return palette ? 20 : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    // The palette size follows from the depth, so 8 bits give 256; deeper screens report no
    // palette.
    case SIZEPALETTE: return palette ? 1 << depth : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    default: return 0;
  }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = DcFromHandle(dc);
  GdiObject* target = GdiHandleTable::Find(object);
  if (context == nullptr || target == nullptr) return nullptr;
  // Selecting a region sets the clip. The region is copied and the result is a complexity code
  // cast to a handle, not the previous object.
  if (target->Kind() == GdiKind::Region)
    return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(dc, static_cast<HRGN>(object))));
  return context->Select(target);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  DeviceContext* context = DcFromHandle(dc);
  if (context == nullptr) return nullptr;
  GdiObject* object = nullptr;
  switch (type) {
    case OBJ_PEN: object = context->SelectedPen(); break;
    case OBJ_BRUSH: object = context->SelectedBrush(); break;
    case OBJ_PAL: object = context->SelectedPalette(); break;
    case OBJ_FONT: object = context->SelectedFont(); break;
    case OBJ_BITMAP: object = context->SelectedBitmap(); break;
    default: break;
  }
  return object != nullptr ? object->Handle() : nullptr;
}

// Device contexts are refused because DeleteDC has recording and printer state to drop first.
BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* target = GdiHandleTable::Find(object);
  if (target == nullptr || target->Kind() == GdiKind::DeviceContext) return FALSE;
  return GdiHandleTable::Delete(object) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ object) {
  GdiObject* target = GdiHandleTable::Find(object);
  if (target == nullptr) return 0;
  switch (target->Kind()) {
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Palette: return OBJ_PAL;
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Region: return OBJ_REGION;
    case GdiKind::DeviceContext:
      return static_cast<DeviceContext*>(target)->DcType() == DeviceContext::Type::Memory ? OBJ_MEMDC
                                                                                          : OBJ_DC;
  }
  return 0;
}

// A null buffer asks for the size needed, and one that is too small gives 0 with nothing written.
// Palettes differ: they report just a 2-byte entry count and return 2 even if there was no room to
// write it.
int GetObject(HGDIOBJ object, int size, void* out) {
  GdiObject* target = GdiHandleTable::Find(object);
  if (target == nullptr) return 0;
  switch (target->Kind()) {
    case GdiKind::Bitmap: {
      auto* b = static_cast<Bitmap*>(target);
      if (out == nullptr) return int(sizeof(BITMAP));
      if (size < int(sizeof(BITMAP))) return 0;
      BITMAP info{0, b->Width(), b->Height(), b->WidthBytes(), 1, WORD(b->BitsPixel()), nullptr};
      std::memcpy(out, &info, sizeof info);
      return int(sizeof info);
    }
    case GdiKind::Pen: {
      auto* p = static_cast<Pen*>(target);
      if (out == nullptr) return int(sizeof(LOGPEN));
      if (size < int(sizeof(LOGPEN))) return 0;
      LOGPEN info{UINT(p->style), {p->width, 0}, p->color};
      std::memcpy(out, &info, sizeof info);
      return int(sizeof info);
    }
    case GdiKind::Brush: {
      auto* b = static_cast<Brush*>(target);
      if (out == nullptr) return int(sizeof(LOGBRUSH));
      if (size < int(sizeof(LOGBRUSH))) return 0;
      // The hatch field is reported as 0 for pattern brushes too, so their bitmap cannot be
      // reached this way.
      LOGBRUSH info{b->style, b->color, 0};
      std::memcpy(out, &info, sizeof info);
      return int(sizeof info);
    }
    case GdiKind::Palette: {
      if (out == nullptr || size < 2) return 2;
      const WORD count = WORD(static_cast<Palette*>(target)->entries.size());
      std::memcpy(out, &count, 2);
      return 2;
    }
    default: return 0;
  }
}

// The colour is stored as given. A palette index is resolved by PixelOf when something is painted,
// so it follows the palette selected then.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return CLR_INVALID;
  return std::exchange(c->textColor, color);
}
COLORREF GetTextColor(HDC dc) {
  DeviceContext* c = DcFromHandle(dc);
  return c != nullptr ? c->textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return CLR_INVALID;
  return std::exchange(c->bkColor, color);
}
COLORREF GetBkColor(HDC dc) {
  DeviceContext* c = DcFromHandle(dc);
  return c != nullptr ? c->bkColor : CLR_INVALID;
}
// A return of 0 means a bad handle or mode, and the old mode is kept. SetROP2, SetPolyFillMode and
// SetStretchBltMode follow the same rule.
int SetBkMode(HDC dc, int mode) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(c->bkMode, mode);
}
int GetBkMode(HDC dc) {
  DeviceContext* c = DcFromHandle(dc);
  return c != nullptr ? c->bkMode : 0;
}
int SetROP2(HDC dc, int mode) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(c->rop2, mode);
}
int GetROP2(HDC dc) {
  DeviceContext* c = DcFromHandle(dc);
  return c != nullptr ? c->rop2 : 0;
}
int SetPolyFillMode(HDC dc, int mode) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(c->polyFillMode, mode);
}
int SetStretchBltMode(HDC dc, int mode) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(c->stretchMode, mode);
}
// The origin is in device units and is not passed through the mapping mode.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return FALSE;
  if (previous != nullptr) *previous = c->brushOrigin;
  c->brushOrigin = {x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC dc, POINT* origin) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || origin == nullptr) return FALSE;
  *origin = c->brushOrigin;
  return TRUE;
}

int SetMapMode(HDC dc, int mode) {
  // Recording comes before the checks, so it does not depend on the handle lookup or the mode
  // range below.
  if (IsRecordingMetafile(dc)) RecordMetafileCall(dc, META_SETMAPMODE, {mode});
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int previous = c->mapMode;
  c->mapMode = mode;
  // The fixed modes: so many units an inch (96 pixels), y upwards.
  constexpr int kPixelsPerInch = 96;
  int unitsPerInch = 0;
  switch (mode) {
    case MM_TEXT:
      c->windowExt = {1, 1};
      c->viewportExt = {1, 1};
      break;
    case MM_LOMETRIC: unitsPerInch = 254; break;
    case MM_HIMETRIC: unitsPerInch = 2540; break;
    case MM_LOENGLISH: unitsPerInch = 100; break;
    case MM_HIENGLISH: unitsPerInch = 1000; break;
    case MM_TWIPS: unitsPerInch = 1440; break;
    // The scalable modes keep the current extents as their starting point: coming from
    // MM_LOMETRIC, the ratio stays 254 to 96 until it is set anew.
    default: break;
  }
  if (unitsPerInch != 0) {
    c->windowExt = {unitsPerInch, unitsPerInch};
    // The negative height turns the y axis upwards. In MM_TWIPS 1440 units then span 96 pixels,
    // and a positive logical y lies above the origin.
    c->viewportExt = {kPixelsPerInch, -kPixelsPerInch};
  }
  return previous;
}
int GetMapMode(HDC dc) {
  DeviceContext* c = DcFromHandle(dc);
  return c != nullptr ? c->mapMode : 0;
}

// The field is passed as a member pointer so that window and viewport origin share one path. The
// old value is stored before the change.
static BOOL SetPointField(HDC dc, POINT DeviceContext::*field, int x, int y, POINT* previous,
                          bool relative) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return FALSE;
  if (previous != nullptr) *previous = c->*field;
  if (relative)
    c->*field = {(c->*field).x + x, (c->*field).y + y};
  else
    c->*field = {x, y};
  return TRUE;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  // Metafile records hold their parameters in reverse order, hence y before x here and in the
  // calls below.
  if (IsRecordingMetafile(dc)) RecordMetafileCall(dc, META_SETWINDOWORG, {y, x});
  return SetPointField(dc, &DeviceContext::windowOrg, x, y, previous, false);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  return SetPointField(dc, &DeviceContext::windowOrg, dx, dy, previous, true);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (IsRecordingMetafile(dc)) RecordMetafileCall(dc, META_SETVIEWPORTORG, {y, x});
  return SetPointField(dc, &DeviceContext::viewportOrg, x, y, previous, false);
}
BOOL GetWindowOrgEx(HDC dc, POINT* origin) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || origin == nullptr) return FALSE;
  *origin = c->windowOrg;
  return TRUE;
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || origin == nullptr) return FALSE;
  *origin = c->viewportOrg;
  return TRUE;
}

static BOOL SetExtent(HDC dc, SIZE DeviceContext::*field, int x, int y, SIZE* previous) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return FALSE;
  if (previous != nullptr) *previous = c->*field;
  // Only the scalable modes take extents.
  if (c->mapMode != MM_ISOTROPIC && c->mapMode != MM_ANISOTROPIC) return TRUE;
  // A zero extent would leave the axis without a usable ratio. The previous extent has been
  // reported by then even though the call fails.
  if (x == 0 || y == 0) return FALSE;
  c->*field = {x, y};
  return TRUE;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  if (IsRecordingMetafile(dc)) RecordMetafileCall(dc, META_SETWINDOWEXT, {y, x});
  return SetExtent(dc, &DeviceContext::windowExt, x, y, previous);
}
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
  if (IsRecordingMetafile(dc)) RecordMetafileCall(dc, META_SETVIEWPORTEXT, {y, x});
  return SetExtent(dc, &DeviceContext::viewportExt, x, y, previous);
}
BOOL LPtoDP(HDC dc, POINT* points, int count) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || (points == nullptr && count > 0)) return FALSE;
  // Converted in place, so the caller's logical points are overwritten.
  for (int i = 0; i < count; ++i) points[i] = c->ToDevice(points[i].x, points[i].y);
  return TRUE;
}
BOOL DPtoLP(HDC dc, POINT* points, int count) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || (points == nullptr && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = c->ToLogical(points[i].x, points[i].y);
  return TRUE;
}

// Complexity of what the context may draw in after a clip change.
static int ClipResult(DeviceContext& c) { return c.DrawableRegion().Complexity(); }

int SelectClipRgn(HDC dc, HRGN region) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return RGN_ERROR;
  // A null region removes the clip, leaving visible region and surface bounds as the limits.
  if (region == nullptr) {
    c->SetClipRegion(std::nullopt);
  } else {
    RegionData* data = RegionFromHandle(region);
    if (data == nullptr) return RGN_ERROR;
    // The clip is a copy, so the caller may change or delete the region afterwards.
    c->SetClipRegion(*data);
  }
  return ClipResult(*c);
}

int GetClipRgn(HDC dc, HRGN region) {
  DeviceContext* c = DcFromHandle(dc);
  RegionData* data = RegionFromHandle(region);
  if (c == nullptr || data == nullptr) return -1;
  // 0 means that no clip is set and the caller's region is left untouched; 1 means it was filled
  // in, and -1 reports a bad handle.
  if (!c->ClipRegion()) return 0;
  *data = *c->ClipRegion();
  return 1;
}

int GetClipBox(HDC dc, RECT* box) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr || box == nullptr) return RGN_ERROR;
  const RegionData& drawable = c->DrawableRegion();
  RECT r = drawable.Box();
  const POINT o = c->Origin();
  // The box is in surface pixels, so the origin comes off before the mapping is reversed. The
  // corners are sorted again because the mapping may flip an axis.
  const POINT a = c->ToLogical(r.left - o.x, r.top - o.y);
  const POINT b = c->ToLogical(r.right - o.x, r.bottom - o.y);
  *box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return drawable.Complexity();
}

// Logical corners become a sorted rectangle in device units, the units in which the clip is kept.
static RegionData DeviceRect(DeviceContext& c, int left, int top, int right, int bottom) {
  const POINT a = c.ToDevice(left, top);
  const POINT b = c.ToDevice(right, bottom);
  return RegionData(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// Without a clip the starting point is the whole surface in device units. The visible region is
// left out, since DrawableRegion applies it separately and it can change later.
static RegionData CurrentClipOrAll(DeviceContext& c) {
  if (c.ClipRegion()) return *c.ClipRegion();
  Bitmap* surface = c.Surface();
  const POINT o = c.Origin();
  const int w = surface != nullptr ? surface->Width() : 0;
  const int h = surface != nullptr ? surface->Height() : 0;
  return RegionData(-o.x, -o.y, w - o.x, h - o.y);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return RGN_ERROR;
  // The result becomes an explicit clip even if none was set before, so GetClipRgn returns 1 from
  // then on.
  c->SetClipRegion(
      RegionData::Combine(CurrentClipOrAll(*c), DeviceRect(*c, left, top, right, bottom), RGN_AND));
  return ClipResult(*c);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* c = DcFromHandle(dc);
  if (c == nullptr) return RGN_ERROR;
  // Subtracting needs a bounded region to start from, which is why an absent clip is first
  // replaced by the surface's rectangle.
  c->SetClipRegion(
      RegionData::Combine(CurrentClipOrAll(*c), DeviceRect(*c, left, top, right, bottom), RGN_DIFF));
  return ClipResult(*c);
}
