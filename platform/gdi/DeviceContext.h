#pragma once
// A device context draws into a surface (the virtual screen or a bitmap) at
// an origin, limited by its visible region (what of the surface it may touch,
// set by whoever made it: the whole surface for the screen and memory DCs,
// the visible part of a window for window DCs) and by the clip region that
// the program selects. Both regions are in device coordinates (relative to
// the origin); logical coordinates map to device ones through the window and
// viewport origins and extents.
#include <functional>
#include <optional>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Palette.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Region.h"

class DeviceContext : public GdiObject {
 public:
  static constexpr GdiKind kKind = GdiKind::DeviceContext;
  enum class Type { Display, Information, Memory, Window };

  explicit DeviceContext(Type type);
  ~DeviceContext() override;

  Type DcType() const { return type_; }
  HDC Hdc() const { return static_cast<HDC>(Handle()); }

  // Where the context draws. A window context gets its surface, origin and
  // visible region from the window system, again whenever the window moves.
  Bitmap* Surface() const;
  POINT Origin() const { return origin_; }
  void SetSurface(Bitmap* surface, POINT origin, std::optional<RegionData> visible);
  void SetVisibleRegion(std::optional<RegionData> visible);
  HWND Window() const { return window_; }
  void SetWindow(HWND window) { window_ = window; }
  bool ReleasedByReleaseDC() const { return fromGetDC_; }
  void SetReleasedByReleaseDC(bool value) { fromGetDC_ = value; }

  // Selected objects (never null once made).
  Bitmap* SelectedBitmap() const { return bitmap_; }
  Brush* SelectedBrush() const { return brush_; }
  Pen* SelectedPen() const { return pen_; }
  Palette* SelectedPalette() const { return palette_; }
  GdiObject* SelectedFont() const { return font_; }
  // Swaps in an object of its kind; answers the previous one's handle, or
  // null when the object cannot be selected here.
  HGDIOBJ Select(GdiObject* object);
  HPALETTE SelectPalette(Palette* palette);

  // Attributes.
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT brushOrigin{0, 0};
  POINT position{0, 0};

  // Coordinates.
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  POINT ToDevice(LONG x, LONG y) const;
  POINT ToLogical(LONG x, LONG y) const;
  // A logical rectangle as a normalised rectangle of the surface.
  RECT ToSurface(const RECT& logical) const;
  POINT ToSurface(LONG x, LONG y) const;

  // The clip region selected by the program, device coordinates; none = no clip.
  const std::optional<RegionData>& ClipRegion() const { return clip_; }
  void SetClipRegion(std::optional<RegionData> clip);
  // Visible and clip regions together, in surface coordinates, within the surface.
  const RegionData& DrawableRegion();

  // A colour as a pixel of the surface.
  uint32_t PixelOf(COLORREF color) const;
  // Paints the part of `shape` (surface coordinates) that is drawable.
  void PaintRegion(const RegionData& shape, const Brush& brush, uint8_t rop);
  void PaintRect(const RECT& surfaceRect, const Brush& brush, uint8_t rop);
  void PaintSolid(const RegionData& shape, uint32_t pixel, uint8_t rop);
  // Fills out[0..n) with the source pixels for surface row y from column x.
  using SourceRow = std::function<void(int32_t y, int32_t x, int n, uint32_t* out)>;
  // Combines the drawable part of `shape` with a source, the brush (null:
  // the selected one) and the destination by a ternary operation.
  void Blend(const RegionData& shape, const Brush* brush, uint8_t rop, const SourceRow& source);

 private:
  void Adopt(GdiObject* object);

  Type type_;
  Bitmap* surfaceOverride_ = nullptr;
  POINT origin_{0, 0};
  std::optional<RegionData> visible_;
  std::optional<RegionData> clip_;
  HWND window_ = nullptr;
  bool fromGetDC_ = false;

  Bitmap* bitmap_ = nullptr;
  Brush* brush_ = nullptr;
  Pen* pen_ = nullptr;
  Palette* palette_ = nullptr;
  GdiObject* font_ = nullptr;

  RegionData drawable_;
  bool drawableValid_ = false;
  int drawableWidth_ = -1;
  int drawableHeight_ = -1;
};

DeviceContext* DcFromHandle(HDC dc);

// The window system hands out window device contexts; until it registers,
// GetDC and GetWindowDC of a window answer null.
struct WindowDcProvider {
  HDC (*getDC)(HWND window, bool wholeWindow) = nullptr;
  // Answers true when it took the context back.
  bool (*releaseDC)(HWND window, HDC dc) = nullptr;
};
void SetWindowDcProvider(const WindowDcProvider& provider);
// A context over a surface for the window system to hand out.
HDC CreateSurfaceDC(Bitmap* surface, POINT origin, std::optional<RegionData> visible, HWND window);
