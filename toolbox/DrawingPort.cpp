/*
 * Keeps drawing ports on top of GDI: their creation, disposal, clipping, origin and pen, and the
 * one screen device. InitScreenDevice must run first, since it sets the depth, the scratch region
 * and the list end that the rest uses; ShutdownDrawingPortCore undoes it. At most one port is
 * current. SetCurrentPort unbinds the old port from its device context and binds the new one, and
 * the drawing state of a port reaches GDI through that binding. All shared state sits in one
 * CoreState.
 */
#include "toolbox/DrawingPort.h"

#include <new>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/ColorTable.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/PortServices.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/StringList.h"

const PortPattern kLightGreyPattern = {0xA2, 0x2A, 0xA2, 0x2A, 0xA2, 0x2A, 0xA2, 0x2A};
const PortPattern kDarkGreyPattern = {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77};
const PortPattern kGreyPattern = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
// In a one-bit pattern brush GDI paints clear bits in the text colour and set bits in the
// background colour, so all zeros is solid fore colour.
const PortPattern kSolidForePattern = {0, 0, 0, 0, 0, 0, 0, 0};
const PortPattern kSolidBackPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

namespace {

// The only instance lives in State(). The port list is linked through DrawingPort::next, newest
// first, and ends at listEnd, which is not a drawable port.
struct CoreState {
  DrawingPort* current = nullptr;
  DrawingPort* scratch = nullptr;
  DrawingPort* desktop = nullptr;
  DrawingPort* listHead = nullptr;
  DrawingPort* listEnd = nullptr;  // a zero-filled port that ends the list
  int16_t depth = 32;
  int16_t greyMode = 1;
  uint32_t paletteCounter = 0;
  bool shuttingDown = false;
  HBITMAP patternBitmap = nullptr;
  PortRegion* scratchRegion = nullptr;
  Rgb48Color defaultBack{0xFFFF, 0xFFFF, 0xFFFF};
  ScreenDevice* screen = nullptr;
  ColorTable* systemTable = nullptr;
  std::array<PALETTEENTRY, 10> lowStatics{};
  std::array<PALETTEENTRY, 10> highStatics{};
  // True only when the static colour arrays were filled from a palette of more than 20 entries.
  bool haveStatics = false;
  PortRegion* desktopRegion = nullptr;
  // The scratch port's own device context while another stands in for it; valid only while
  // scratchRedirected is true.
  HDC savedScratchDC = nullptr;
  bool scratchRedirected = false;
  // Indexed by pen mode; a zero entry makes RasterOpForPenMode use its built-in choice.
  std::array<DWORD, 16> ropTable{};
};

CoreState& State() {
  static CoreState state;
  return state;
}

// Null while no service is installed; GetWindowDC then yields the context of the whole screen.
HWND DesktopWindow() {
  auto& services = DrawingPortServices();
  return services.desktopWindow ? services.desktopWindow() : nullptr;
}

}  // namespace

PortServices& DrawingPortServices() {
  static PortServices services;
  return services;
}

// ---- Global state ----

DrawingPort* GetCurrentPort() { return State().current; }
DrawingPort* ScratchPort() { return State().scratch; }
void SetScratchPort(DrawingPort* port) { State().scratch = port; }
DrawingPort* GetDesktopPort() { return State().desktop; }
DrawingPort* FirstPortInList() { return State().listHead; }

// Returns false for null, for the end marker, which must stay last, and for a port that is not in
// the list. Otherwise the port is unlinked from its predecessor and put in front.
bool MovePortToListHead(DrawingPort* port) {
  CoreState& state = State();
  if (port == nullptr || port == state.listEnd) return false;
  if (state.listHead == port) return true;
  for (DrawingPort* p = state.listHead; p != nullptr; p = p->next)
    if (p->next == port) {
      p->next = port->next;
      port->next = state.listHead;
      state.listHead = port;
      return true;
    }
  return false;
}
int16_t DisplayDepth() { return State().depth; }
int16_t DisplayGreyMode() { return State().greyMode; }
void SetDisplayGreyMode(int16_t mode) { State().greyMode = mode; }
uint32_t PaletteChangeCounter() { return State().paletteCounter; }
// Ports are not touched here. Each one compares its own count in BindPortDC and recomputes its
// device colours at the next bind.
void BumpPaletteChangeCounter() { ++State().paletteCounter; }
bool IsDrawingShuttingDown() { return State().shuttingDown; }
void SetDrawingShuttingDown(bool value) { State().shuttingDown = value; }
PortRegion* ScratchRegion() { return State().scratchRegion; }
Rgb48Color DefaultBackColor() { return State().defaultBack; }
ColorTable* SystemColorTable() { return State().systemTable; }
const std::array<PALETTEENTRY, 10>& LowStaticColors() { return State().lowStatics; }
const std::array<PALETTEENTRY, 10>& HighStaticColors() { return State().highStatics; }
bool HaveStaticColors() { return State().haveStatics; }

// Returns the old colour so that the caller can put it back. The default is read when a port is
// initialised, so existing ports keep their back colour.
Rgb48Color SwapDefaultBackColor(const Rgb48Color& color) {
  const Rgb48Color previous = State().defaultBack;
  State().defaultBack = color;
  return previous;
}

void SetDefaultBackColor(const Rgb48Color& color) { State().defaultBack = color; }

// Modes outside 0 to 15 end as PATCOPY. The fallback gives the same answers as the table
// InitScreenDevice fills, so the function also works before start-up.
DWORD RasterOpForPenMode(int16_t penMode) {
  const DWORD cell = penMode >= 0 && penMode < 16 ? State().ropTable[size_t(penMode)] : 0;
  if (cell != 0) return cell;
  return penMode == 10 ? PATINVERT : PATCOPY;
}

void FailUnsupportedPortCall() { RaiseFailure(kUnimplemented); }

// The caller owns the returned brush. One 8x8 bitmap is redrawn for every call, which works
// because a GDI pattern brush keeps its own copy of the bits. The high bit of a byte is the
// leftmost pixel: 0xAA sets pixels 0, 2, 4 and 6.
HBRUSH NewPortPatternBrush(const PortPattern& pattern) {
  CoreState& state = State();
  if (state.patternBitmap == nullptr) state.patternBitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  Bitmap* bitmap = BitmapFromHandle(state.patternBitmap);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      bitmap->Row(y)[x] = (pattern[size_t(y)] & (0x80 >> x)) ? 0xFFFFFFu : 0u;
  return CreatePatternBrush(state.patternBitmap);
}

// ---- Start-up and shut-down ----

void InitScreenDevice() {
  // The order matters: the back colour and depth are read when ports and the device are made, and
  // the list end must exist before a port is linked in front of it.
  CoreState& state = State();
  state.shuttingDown = false;
  LoadStringListBases();
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetDefaultBackColor(face);
  const ShortRect screenRect{0, 0, int16_t(GetSystemMetrics(SM_CYSCREEN)),
                             int16_t(GetSystemMetrics(SM_CXSCREEN))};
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const int depth = GetDeviceCaps(display, PLANES) * GetDeviceCaps(display, BITSPIXEL);
  DeleteDC(display);
  // Depths of 16 bits and more are all treated as 32; lower ones are kept, so 24 becomes 32 and 8
  // stays 8.
  state.depth = int16_t(depth >= 16 ? 32 : depth);
  state.scratchRegion = NewPortRegionOrFail();
  if (state.patternBitmap == nullptr) state.patternBitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  state.ropTable.fill(PATCOPY);
  state.ropTable[10] = PATINVERT;
  state.listEnd = new DrawingPort{};
  state.listHead = state.listEnd;
  // Called for its effect: it caches the device and fills the system colour table and desktop
  // region. The depth must be final by now, because the device copies it.
  GetMainScreenDevice();
  state.desktop = NewPortForWindow(nullptr, screenRect, "", 0, 0);
  // NewPortForWindow attaches no window, so the desktop port gets its window here and takes a
  // device context at a later bind.
  state.desktop->pixels->window = DesktopWindow();
}

void ShutdownDrawingPortCore() {
  CoreState& state = State();
  state.shuttingDown = true;
  // The desktop port goes first, while the list and the shared regions that its disposal may use
  // still exist.
  if (state.desktop != nullptr) DisposePort(state.desktop);
  state.desktop = nullptr;
  // Unbinding puts the original objects back into the device context and gives a window context
  // back.
  if (state.current != nullptr) UnbindPortDC(state.current);
  state.current = nullptr;
  if (state.screen != nullptr) {
    delete state.screen->pixels;
    delete state.screen;
    state.screen = nullptr;
  }
  DisposeColorTableHandle(state.systemTable);
  state.systemTable = nullptr;
  state.desktopRegion = ReleasePortRegion(state.desktopRegion);
  state.scratchRegion = ReleasePortRegion(state.scratchRegion);
  if (state.patternBitmap != nullptr) DeleteObject(state.patternBitmap);
  state.patternBitmap = nullptr;
  // The marker is deleted after the desktop port, whose unlinking walks the list up to it.
  delete state.listEnd;
  state.listEnd = nullptr;
  state.listHead = nullptr;
  state.haveStatics = false;
}

// ---- Current port and device contexts ----

void SetCurrentPort(DrawingPort* port) {
  CoreState& state = State();
  // Null means the scratch port, which may itself be null; then no port is current.
  if (port == nullptr) port = state.scratch;
  if (port == state.current) return;
  auto& services = DrawingPortServices();
  // Runs while the old port is still current and bound.
  if (services.eraseToolCursor) services.eraseToolCursor();
  if (state.current != nullptr) UnbindPortDC(state.current);
  if (port != nullptr) BindPortDC(port);
  state.current = port;
}

// Lends dc to the scratch port and returns that port; with a null dc nothing is swapped and the
// current port is returned. There is one slot for the saved context, so each redirect must be
// ended by RestoreScratchPortDC before the next. A scratch port must exist.
DrawingPort* RedirectScratchPortDC(HDC dc) {
  CoreState& state = State();
  if (dc == nullptr) {
    state.scratchRedirected = false;
    return state.current;
  }
  state.savedScratchDC = state.scratch->pixels->dc;
  state.scratch->pixels->dc = dc;
  state.scratchRedirected = true;
  return state.scratch;
}

// Pass the port that RedirectScratchPortDC returned. Without an active redirect nothing happens,
// so it may also follow a call with a null dc.
void RestoreScratchPortDC(DrawingPort* port) {
  CoreState& state = State();
  if (!state.scratchRedirected || port == nullptr) return;
  port->pixels->dc = state.savedScratchDC;
  state.scratchRedirected = false;
}

bool IsScratchPortRedirected() { return State().scratchRedirected; }

// Prepares the port's device context for drawing. A window port fetches its context here unless
// dcKept says it holds one already; a port without a window uses whatever context its record has.
// With no context at all, nothing is selected.
void BindPortDC(DrawingPort* port) {
  PortPixelRecord* pixels = port->pixels;
  if (pixels->window != nullptr && !pixels->dcKept) {
    // The desktop needs the context of the whole window, other windows that of their client area.
    pixels->dc = pixels->window == DesktopWindow() ? GetWindowDC(pixels->window) : GetDC(pixels->window);
    if (pixels->dc != nullptr) {
      if (AppPalette() != nullptr) SelectPalette(pixels->dc, AppPalette(), TRUE);
      // Makes port coordinates the logical ones: with portRect.left at 10, drawing at x = 10 lands
      // on device column 0.
      SetWindowOrgEx(pixels->dc, port->portRect.left, port->portRect.top, nullptr);
    }
  }
  HDC dc = pixels->dc;
  if (dc == nullptr) return;
  if (port->penBrush != nullptr) {
    // A filled slot means the port is already bound. Selecting again would overwrite the context's
    // original brush, which UnbindPortDC must put back.
    if (port->savedBrush != kEmptyGdiSlot) FailUnsupportedPortCall();
    port->savedBrush = SelectObject(dc, port->penBrush);
  }
  if (port->font != nullptr) {
    if (port->savedFont != kEmptyGdiSlot) FailUnsupportedPortCall();
    port->savedFont = SelectObject(dc, port->font);
  }
  // Has to come before the colours are set below, or the context would get values from before the
  // palette change.
  if (PaletteChangeCounter() != port->colorChangeCount) {
    ComputePortDeviceColors(port);
    port->colorChangeCount = PaletteChangeCounter();
  }
  SetBkColor(dc, port->backDeviceColor);
  SetTextColor(dc, port->foreDeviceColor);
  SetBkMode(dc, TRANSPARENT);
}

// The reverse of BindPortDC. The original brush and font return to the context before it is
// released, so the port's own objects are no longer selected and can be deleted. Contexts without
// a window, and kept ones, stay in the record.
void UnbindPortDC(DrawingPort* port) {
  PortPixelRecord* pixels = port->pixels;
  HDC dc = pixels->dc;
  if (dc == nullptr) return;
  if (port->savedBrush != kEmptyGdiSlot) {
    SelectObject(dc, port->savedBrush);
    port->savedBrush = kEmptyGdiSlot;
  }
  if (port->savedFont != kEmptyGdiSlot) {
    SelectObject(dc, port->savedFont);
    port->savedFont = kEmptyGdiSlot;
  }
  if (pixels->window != nullptr && !pixels->dcKept) {
    ReleaseDC(pixels->window, dc);
    pixels->dc = nullptr;
  }
}

// Limits drawing to the port's clip region, further cut by extra if given; both are in port
// coordinates. The work is done in the shared scratch region, so the port's own region stays
// unchanged and any earlier scratch content is lost.
void ApplyPortClip(DrawingPort* port, const PortRegion* extra) {
  PortRegion* scratch = State().scratchRegion;
  CopyPortRegion(port->clipRegion, scratch);
  if (extra != nullptr) IntersectPortRegions(scratch, extra, scratch);
  // SelectClipRgn expects device units, so the origin is taken off: with portRect.left at 10, a
  // clip from 10 to 50 becomes 0 to 40. GDI copies the region, which leaves the scratch one free
  // for reuse.
  OffsetRgn(scratch->region, -port->portRect.left, -port->portRect.top);
  if (port->pixels->dc != nullptr) SelectClipRgn(port->pixels->dc, scratch->region);
}

// The region is copied, so the caller keeps ownership. A current port is required.
void SetPortClip(const PortRegion* region) {
  DrawingPort* port = GetCurrentPort();
  CopyPortRegion(region, port->clipRegion);
  ApplyPortClip(port, nullptr);
}

void GetPortClip(PortRegion* region) { CopyPortRegion(GetCurrentPort()->clipRegion, region); }

void ClipPortToRect(const ShortRect& rect) {
  DrawingPort* port = GetCurrentPort();
  SetPortRegionToRect(port->clipRegion, rect);
  ApplyPortClip(port, nullptr);
}

// Renumbers the port's coordinates without moving it on the device. With portRect top 0, left 0,
// bottom 100, right 200, the call (30, 20) gives top 20, left 30, bottom 120, right 230.
void SetPortOrigin(int16_t h, int16_t v) {
  DrawingPort* port = GetCurrentPort();
  ShortRect& rect = port->portRect;
  if (h != rect.left || v != rect.top) {
    const int16_t dh = int16_t(h - rect.left), dv = int16_t(v - rect.top);
    rect = {v, h, int16_t(rect.bottom + dv), int16_t(rect.right + dh)};
    // The visible region moves along with the coordinates, but the clip region keeps its numbers.
    // It therefore covers other device pixels now and has to be applied again.
    OffsetPortRegion(port->visibleRegion, dh, dv);
    ApplyPortClip(port, nullptr);
  }
  if (port->pixels->dc != nullptr) SetWindowOrgEx(port->pixels->dc, rect.left, rect.top, nullptr);
}

// Taking off the port origin gives window pixels, and the service adds the window's place on the
// screen. Without a window or service just the origin is taken off. ScreenPointToLocal is the
// inverse.
void LocalPointToScreen(ShortPoint& point) {
  DrawingPort* port = GetCurrentPort();
  POINT p{point.h, point.v};
  if (port->pixels->window != nullptr && DrawingPortServices().clientToScreen)
    DrawingPortServices().clientToScreen(port->pixels->window, &p);
  point = {int16_t(p.y - port->portRect.top), int16_t(p.x - port->portRect.left)};
}

void ScreenPointToLocal(ShortPoint& point) {
  DrawingPort* port = GetCurrentPort();
  POINT p{point.h, point.v};
  if (port->pixels->window != nullptr && DrawingPortServices().screenToClient)
    DrawingPortServices().screenToClient(port->pixels->window, &p);
  point = {int16_t(p.y + port->portRect.top), int16_t(p.x + port->portRect.left)};
}

void SetPortPenPattern(const PortPattern& pattern) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr) return;
  const bool changed = port->penPattern != pattern;
  port->penPattern = pattern;
  // An equal pattern is skipped only if a brush exists; a fresh port has the pattern but no brush
  // yet.
  if (!changed && port->penBrush != nullptr) return;
  HBRUSH brush = NewPortPatternBrush(pattern);
  HDC dc = port->pixels->dc;
  if (dc != nullptr) {
    // The new brush is selected before the old one is deleted, because GDI objects must not be
    // deleted while selected. An empty savedBrush means the displaced object belongs to the
    // context and has to be kept for UnbindPortDC.
    HGDIOBJ displaced = SelectObject(dc, brush);
    if (port->savedBrush == kEmptyGdiSlot)
      port->savedBrush = displaced;
    else
      DeleteObject(displaced);  // the previous pen brush
  } else if (port->penBrush != nullptr) {
    DeleteObject(port->penBrush);
  }
  port->penBrush = brush;
}

// ---- Creation and disposal ----

uint16_t PortRowBytes(int width, int depth) {
  // Rounds up to whole bytes, then to a multiple of four: 10 pixels of 4 bits need 5 bytes and get
  // 8. The flag shares the word with the size, so readers have to mask it off.
  const int bytes = ((((width * depth + 7) / 8) + 3) & ~3);
  return uint16_t((bytes & kRowBytesMask) | kPixelRecordFlag);
}

PortPixelRecord* NewPortPixelRecordHandle() {
  auto* record = new PortPixelRecord{};
  record->componentSize = DisplayDepth();
  record->pixelSize = record->componentSize;
  return record;
}

// Forgets the handles without releasing them, so any that the record owns must be released first.
void ClearPortPixelsGdiFields(PortPixelRecord* record) {
  record->window = nullptr;
  record->dc = nullptr;
  record->bitmap = nullptr;
  record->bitmapWidth = record->bitmapHeight = record->bitmapDepth = 0;
  record->displacedObject = nullptr;
  record->dcKept = 0;
  record->palette = nullptr;
  record->printerFlag = 0;
}

// Each freed handle is set to null, so a second call does not free it again. A context without a
// window is deleted, one from a window is released, and a kept window context stays.
void ReleasePortPixelsGdiObjects(PortPixelRecord* record) {
  if (record->dc != nullptr) {
    // Takes the record's bitmap out of the context, since a selected bitmap cannot be deleted
    // below.
    if (record->displacedObject != nullptr) SelectObject(record->dc, record->displacedObject);
    record->displacedObject = nullptr;
    if (record->window == nullptr) {
      DeleteDC(record->dc);
      record->dc = nullptr;
      record->dcKept = 0;
    } else if (!record->dcKept) {
      ReleaseDC(record->window, record->dc);
      record->dc = nullptr;
    }
  }
  if (record->palette != nullptr) DeleteObject(record->palette);
  record->palette = nullptr;
  if (record->bitmap != nullptr) DeleteObject(record->bitmap);
  record->bitmap = nullptr;
}

void DisposePortPixelRecordHandle(PortPixelRecord* record) {
  if (record == nullptr) return;
  ReleasePortPixelsGdiObjects(record);
  delete record;
}

// Expects the port's regions and pixel record to exist. It makes the port current for a while,
// because SetPortPenPattern works on the current port.
void InitPortDefaults(DrawingPort* port) {
  port->versionWord = kPortVersionWord;
  // Covers nearly the whole 16-bit coordinate range, so a new port is in effect not clipped.
  SetPortRegionToRect(port->clipRegion, {-32767, -32767, 32767, 32767});
  ClearPortRegion(port->visibleRegion);
  port->textStyle = 0;
  port->penMode = 8;
  port->fontNumber = 0;
  port->penHeight = 1;
  port->penWidth = 1;
  port->fontStale = 1;
  port->textMode = 33;
  port->textSize = 12;
  port->foreColor = {0, 0, 0};
  port->backColor = port->pixels->pixelSize == 1 ? Rgb48Color{0xFFFF, 0xFFFF, 0xFFFF} : DefaultBackColor();
  ComputePortDeviceColors(port);
  port->colorChangeCount = PaletteChangeCounter();
  port->penBrush = nullptr;
  port->font = nullptr;
  // The slots must read as empty before SetCurrentPort below, since BindPortDC raises a failure
  // otherwise.
  port->savedBrush = kEmptyGdiSlot;
  port->savedFont = kEmptyGdiSlot;
  DrawingPort* previous = GetCurrentPort();
  SetCurrentPort(port);
  port->backPattern = kSolidBackPattern;
  port->fillPattern = kSolidForePattern;
  port->penPattern = kSolidForePattern;
  // The pattern is already equal, but penBrush is null, so this call creates the brush.
  SetPortPenPattern(kSolidForePattern);
  // Until a scratch port is set, the new port stays current.
  if (ScratchPort() != nullptr) SetCurrentPort(previous);
}

void InitPortRecord(DrawingPort* port) {
  port->visibleRegion = NewPortRegionOrFail();
  port->clipRegion = NewPortRegionOrFail();
  port->deviceNumber = 0;
  port->pixels = NewPortPixelRecordHandle();
  port->penBrush = nullptr;
  port->auxiliary.fill(0);
  InitPortDefaults(port);
}

// Uses only storage, rect and kind of its arguments. Given storage is overwritten without
// releasing what it held and remains the caller's; without it the port is allocated and
// DisposePort deletes it.
DrawingPort* NewPortForWindow(DrawingPort* storage, const ShortRect& rect, const char*, int16_t,
                              int16_t kind, int16_t, int16_t, int16_t) {
  DrawingPort* port = storage;
  if (port != nullptr) {
    *port = DrawingPort{};
  } else {
    port = new DrawingPort{};
    port->ownsStorage = true;
  }
  port->colorTableCopy = nullptr;
  port->firstExtraRegion = NewPortRegionOrFail();
  InitPortRecord(port);
  PortPixelRecord* pixels = port->pixels;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  pixels->rowBytes = PortRowBytes(width, DisplayDepth());
  pixels->componentSize = DisplayDepth();
  pixels->pixelSize = pixels->componentSize;
  // The pixel bounds start at zero while portRect keeps the origin of rect; BindPortDC and
  // ApplyPortClip bridge the two.
  pixels->bounds = {0, 0, int16_t(height), int16_t(width)};
  port->portRect = rect;
  SetPortRegionToRect(port->visibleRegion, rect);
  port->extra.fill(0);
  port->secondExtraRegion = NewPortRegionOrFail();
  CoreState& state = State();
  // An unlisted port cannot be reached from FirstPortInList, and MovePortToListHead refuses it.
  if (kind == kUnlistedPortKind) {
    port->unlisted = 1;
  } else {
    port->unlisted = 0;
    port->next = state.listHead;
    state.listHead = port;
  }
  port->ownerWindow = nullptr;
  return port;
}

// Frees what InitPortRecord and later drawing gave the port, but not the port itself. The context
// is read first because the brush and font must be deselected before they are deleted, and the
// pixel record that holds it goes last.
void DisposePortContents(DrawingPort* port) {
  port->visibleRegion = ReleasePortRegion(port->visibleRegion);
  port->clipRegion = ReleasePortRegion(port->clipRegion);
  HDC dc = port->pixels != nullptr ? port->pixels->dc : nullptr;
  if (port->savedBrush != kEmptyGdiSlot) {
    if (dc != nullptr) SelectObject(dc, port->savedBrush);
    port->savedBrush = kEmptyGdiSlot;
  }
  if (port->penBrush != nullptr) DeleteObject(port->penBrush);
  port->penBrush = nullptr;
  if (port->savedFont != kEmptyGdiSlot) {
    if (dc != nullptr) SelectObject(dc, port->savedFont);
    port->savedFont = kEmptyGdiSlot;
  }
  const auto& services = DrawingPortServices();
  // A shared interface font belongs to others and must outlive the port.
  if (port->font != nullptr && !(services.isSharedUIFont && services.isSharedUIFont(port->font)))
    DeleteObject(port->font);
  port->font = nullptr;
  DisposePortPixelRecordHandle(port->pixels);
  port->pixels = nullptr;
  port->auxiliary.fill(0);
}

void DisposePort(DrawingPort* port) {
  if (port == nullptr) return;
  // Unlinking comes first, so the list never leads to a half-freed port. For an unlisted port the
  // walk finds no match and changes nothing.
  CoreState& state = State();
  if (state.listHead == port) {
    state.listHead = port->next;
  } else {
    for (DrawingPort* p = state.listHead; p != nullptr; p = p->next)
      if (p->next == port) {
        p->next = port->next;
        break;
      }
  }
  // A disposed port must not stay current: its device context goes away.
  if (state.current == port) {
    UnbindPortDC(port);
    state.current = nullptr;
  }
  // Clears the other global pointer to the port, so a later SetCurrentPort(nullptr) cannot pick a
  // deleted one.
  if (state.scratch == port) state.scratch = nullptr;
  port->firstExtraRegion = ReleasePortRegion(port->firstExtraRegion);
  port->secondExtraRegion = ReleasePortRegion(port->secondExtraRegion);
  DisposePortContents(port);
  DisposePaletteRecord(port->colorTableCopy);
  port->colorTableCopy = nullptr;
  if (port->ownsStorage) delete port;
}

// ---- Screen device ----

ScreenDevice* GetMainScreenDevice() {
  // Builds the device on the first call and returns the same one until shutdown. Callers must not
  // delete it.
  CoreState& state = State();
  if (state.screen != nullptr) return state.screen;
  HDC dc = GetWindowDC(DesktopWindow());
  auto* device = new ScreenDevice{};
  device->pixels = new PortPixelRecord{};
  device->pixels->componentSize = DisplayDepth();
  device->pixels->pixelSize = device->pixels->componentSize;
  const int depth = DisplayDepth();
  // A palette depth gives all its colours, 16 for 4 bits and 256 for 8; deeper screens use just 20
  // entries.
  const int n = depth > 8 ? 20 : 1 << depth;
  auto* table = new ColorTable{};
  table->countField = int16_t(n);
  // Starts black, so entries the system does not report have a defined value.
  std::vector<PALETTEENTRY> system(size_t(n), PALETTEENTRY{0, 0, 0, 0});
  GetSystemPaletteEntries(dc, 0, UINT(n), system.data());
  table->entries.resize(size_t(n));
  // Moves 8-bit components to the high byte: 0xFF becomes 0xFF00, not 0xFFFF.
  for (int i = 0; i < n; ++i)
    table->entries[size_t(i)] = {uint16_t(i), uint16_t(system[size_t(i)].peRed << 8),
                                 uint16_t(system[size_t(i)].peGreen << 8),
                                 uint16_t(system[size_t(i)].peBlue << 8)};
  DisposeColorTableHandle(state.systemTable);
  state.systemTable = table;
  state.haveStatics = n > 20;
  // With 256 entries these are indices 0 to 9 and 246 to 255, where Windows keeps its static
  // colours.
  if (n > 20) {
    std::copy(system.begin(), system.begin() + 10, state.lowStatics.begin());
    std::copy(system.end() - 10, system.end(), state.highStatics.begin());
  }
  state.desktopRegion = ReleasePortRegion(state.desktopRegion);
  state.desktopRegion = NewPortRegionOrFail();
  // The desktop region covers the client area of a full-screen window, whereas the device
  // rectangle below covers the whole screen.
  SetPortRegionToRect(state.desktopRegion, {0, 0, int16_t(GetSystemMetrics(SM_CYFULLSCREEN)),
                                            int16_t(GetSystemMetrics(SM_CXFULLSCREEN))});
  ReleaseDC(DesktopWindow(), dc);
  device->rect = {0, 0, int16_t(GetSystemMetrics(SM_CYSCREEN)), int16_t(GetSystemMetrics(SM_CXSCREEN))};
  state.screen = device;
  return device;
}

bool TestScreenDeviceAttribute(const ScreenDevice* device, int16_t attribute) {
  switch (attribute) {
    case 0: return device->pixels->pixelSize != 1;
    case 13:
    case 15: return device == GetMainScreenDevice();
    // No value is returned here, so this relies on the failure call not coming back.
    default: FailUnsupportedPortCall();
  }
}

PortRegion* GetDesktopRegion() {
  // The region is a by-product of building the device, so the device has to exist first. The state
  // keeps ownership.
  GetMainScreenDevice();
  return State().desktopRegion;
}

// Installs the functions without running them; devices and desktop are looked up at each call.
void InstallScreenDeviceList() {
  ScreenDeviceServices& services = ScreenDevices();
  services.devices = [] {
    std::vector<ScreenDeviceDescription> list;
    for (const ScreenDevice* device = FirstScreenDevice(); device != nullptr; device = NextScreenDevice(device)) {
      ScreenDeviceDescription description;
      description.device = device;
      description.rect = device->rect;
      description.pixelDepth = device->pixels->pixelSize;
      description.colorCapable = TestScreenDeviceAttribute(device, 0);
      description.mainDevice = TestScreenDeviceAttribute(device, 13) && TestScreenDeviceAttribute(device, 15);
      list.push_back(description);
    }
    return list;
  };
  // The bounding box of the rectangle's part of the desktop, through a
  // scratch region.
  services.clipToDesktop = [](const ShortRect& rect) {
    PortRegion* part = NewPortRegionOrFail();
    SetPortRegionToRect(part, rect);
    IntersectPortRegions(part, GetDesktopRegion(), part);
    // Copied out before the region is disposed. A rectangle from -10 to 50 both ways yields 0 to
    // 50 on a larger desktop.
    const ShortRect box = part->box;
    DisposePortRegion(part);
    return box;
  };
}
