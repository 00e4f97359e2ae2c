#pragma once
// The port model of the drawing layer: one current DrawingPort at a time,
// each with its local coordinates, visible and clip regions, pen, patterns,
// text settings and colours, and a PortPixelRecord that says where its pixels
// live (a device context over a window, an offscreen bitmap or memory).
// Every drawing call acts on the current port in its 16-bit local
// coordinates. User-interface thread only.
#include <array>
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/ShortRect.h"

struct PortRegion;
struct ColorTable;
struct PaletteRecord;

// 16 bits per component; an 8-bit component x 257, or shifted left by 8.
struct Rgb48Color {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  bool operator==(const Rgb48Color&) const = default;
};

// 8 rows, bit 7 leftmost; a 0 bit takes the foreground colour, a 1 bit the
// background colour.
using PortPattern = std::array<uint8_t, 8>;

constexpr uint16_t kPixelRecordFlag = 0x8000;  // row bytes bit 15
constexpr uint16_t kRowBytesMask = 0x3FFF;

struct PortPixelRecord {
  void* baseAddress = nullptr;
  uint16_t rowBytes = kPixelRecordFlag;
  ShortRect bounds;
  int16_t version = 0;
  int16_t packType = 0;
  int32_t packSize = 0;
  int32_t horizontalResolution = 0x00480000;
  int32_t verticalResolution = 0x00480000;
  int16_t pixelType = 0;  // 0 indexed, 16 direct
  int16_t pixelSize = 0;
  int16_t componentCount = 1;
  int16_t componentSize = 0;
  int32_t planeBytes = 0;
  ColorTable* colorTable = nullptr;  // not owned
  int32_t reserved = 0;
  // The GDI part.
  HWND window = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  int16_t bitmapWidth = 0;
  int16_t bitmapHeight = 0;
  int16_t bitmapDepth = 0;
  HGDIOBJ displacedObject = nullptr;
  int16_t dcKept = 0;  // the context belongs to the record for its whole life
  HPALETTE palette = nullptr;
  int16_t printerFlag = 0;
};

// Marks a saved brush or font slot as holding nothing.
inline const HGDIOBJ kEmptyGdiSlot = reinterpret_cast<HGDIOBJ>(~uintptr_t(0));

struct DrawingPort {
  int16_t deviceNumber = 0;
  PortPixelRecord* pixels = nullptr;
  uint16_t versionWord = 0;  // 0xC000
  std::array<uint8_t, 28> auxiliary{};
  ShortRect portRect;  // its top-left is the origin
  PortRegion* visibleRegion = nullptr;
  PortRegion* clipRegion = nullptr;
  PortPattern backPattern{};
  PortPattern fillPattern{};
  Rgb48Color foreColor;
  Rgb48Color backColor;
  ShortPoint penLocation;
  int16_t penHeight = 0;
  int16_t penWidth = 0;
  int16_t penMode = 0;
  PortPattern penPattern{};
  int16_t fontNumber = 0;
  uint8_t textStyle = 0;
  int16_t textMode = 0;
  int16_t textSize = 0;
  COLORREF foreDeviceColor = 0;
  COLORREF backDeviceColor = 0;
  void* ownerWindow = nullptr;  // the framework's window object
  int16_t unlisted = 0;
  HBRUSH penBrush = nullptr;
  HFONT font = nullptr;
  HGDIOBJ savedBrush = nullptr;
  HGDIOBJ savedFont = nullptr;
  uint8_t fontStale = 0;
  uint32_t colorChangeCount = 0;
  PortRegion* firstExtraRegion = nullptr;
  PortRegion* secondExtraRegion = nullptr;
  std::array<uint8_t, 16> extra{};
  DrawingPort* next = nullptr;
  PaletteRecord* colorTableCopy = nullptr;
  bool ownsStorage = false;
};

// The single display device.
struct ScreenDevice {
  int16_t deviceType = 0;
  PortPixelRecord* pixels = nullptr;
  ShortRect rect;  // 0, 0, screen height, screen width
};

constexpr uint16_t kPortVersionWord = 0xC000;
constexpr int16_t kUnlistedPortKind = -72;

// ---- Global state ----
DrawingPort* GetCurrentPort();
inline DrawingPort* GetCurrentPortAlt() { return GetCurrentPort(); }
// The port used when a caller asks for none; made by the framework's graphics start-up.
DrawingPort* ScratchPort();
void SetScratchPort(DrawingPort* port);
DrawingPort* GetDesktopPort();
DrawingPort* FirstPortInList();
// Moves a listed port to the head of the port list; false when it is not listed.
bool MovePortToListHead(DrawingPort* port);
// Bits per pixel of the display (32 for 16 and more).
int16_t DisplayDepth();
// 2 when the display shows grey only, else 1.
int16_t DisplayGreyMode();
void SetDisplayGreyMode(int16_t mode);
uint32_t PaletteChangeCounter();
void BumpPaletteChangeCounter();
bool IsDrawingShuttingDown();
void SetDrawingShuttingDown(bool value);
// The raster operation for a pen mode: PATINVERT for 10, else PATCOPY.
DWORD RasterOpForPenMode(int16_t penMode);
extern const PortPattern kLightGreyPattern;
extern const PortPattern kDarkGreyPattern;
extern const PortPattern kGreyPattern;
extern const PortPattern kSolidForePattern;  // all zeros
extern const PortPattern kSolidBackPattern;  // all ones
// A new pattern brush (BS_PATTERN) from 8 pattern bytes, made on the shared
// 8 x 8 pattern bitmap. The caller deletes it.
HBRUSH NewPortPatternBrush(const PortPattern& pattern);
PortRegion* ScratchRegion();
Rgb48Color DefaultBackColor();
// The system colour table and the two blocks of static colours (10 entries
// each) kept on palette displays.
ColorTable* SystemColorTable();
const std::array<PALETTEENTRY, 10>& LowStaticColors();
const std::array<PALETTEENTRY, 10>& HighStaticColors();
bool HaveStaticColors();

// Sets the current port's pen pattern and makes its pen brush (selected in
// its device context when it has one); nothing when the bytes are unchanged
// and the brush exists.
void SetPortPenPattern(const PortPattern& pattern);

// ---- Start-up ----
void InitScreenDevice();
// Disposes the desktop port, the screen device and the shared objects.
void ShutdownDrawingPortCore();

// ---- Ports and device contexts ----
void SetCurrentPort(DrawingPort* port);
inline void ClearCurrentPort(int32_t) { SetCurrentPort(nullptr); }
DrawingPort* RedirectScratchPortDC(HDC dc);
void RestoreScratchPortDC(DrawingPort* port);
bool IsScratchPortRedirected();
void BindPortDC(DrawingPort* port);
void UnbindPortDC(DrawingPort* port);
void SetPortClip(const PortRegion* region);
void GetPortClip(PortRegion* region);
void ClipPortToRect(const ShortRect& rect);
void ApplyPortClip(DrawingPort* port, const PortRegion* extra);
void SetPortOrigin(int16_t h, int16_t v);
void LocalPointToScreen(ShortPoint& point);
void ScreenPointToLocal(ShortPoint& point);

// ---- Creation and disposal ----
PortPixelRecord* NewPortPixelRecordHandle();
void DisposePortPixelRecordHandle(PortPixelRecord* record);
void ReleasePortPixelsGdiObjects(PortPixelRecord* record);
void ClearPortPixelsGdiFields(PortPixelRecord* record);
// storage: the caller's port, or null for a new one. name, the ignored
// words and kinds other than -72 are not used by this layer.
DrawingPort* NewPortForWindow(DrawingPort* storage, const ShortRect& rect, const char* name,
                              int16_t ignored, int16_t kind, int16_t ignored2 = 0,
                              int16_t ignored3 = 0, int16_t ignored4 = 0);
void InitPortRecord(DrawingPort* port);
void InitPortDefaults(DrawingPort* port);
void DisposePortContents(DrawingPort* port);
void DisposePort(DrawingPort* port);
// Bytes per row of a port of this width at the display depth, with bit 15 set.
uint16_t PortRowBytes(int width, int depth);

// ---- Screen device ----
ScreenDevice* GetMainScreenDevice();
inline ScreenDevice* GetMainScreenDeviceAlt() { return GetMainScreenDevice(); }
inline ScreenDevice* GetMainScreenDeviceFor(const void*) { return GetMainScreenDevice(); }
inline ScreenDevice* FirstScreenDevice() { return GetMainScreenDevice(); }
inline ScreenDevice* NextScreenDevice(const ScreenDevice*) { return nullptr; }
bool TestScreenDeviceAttribute(const ScreenDevice* device, int16_t attribute);
PortRegion* GetDesktopRegion();
// Hands the device list and the desktop region to the screen-device query
// under views (ScreenDevices()).
void InstallScreenDeviceList();

// ---- Stubs that keep the interface's slots ----
inline void EmptyPortHookOneArg(void*) {}
inline void EmptyDeviceHook(void*) {}
inline void EmptyPortHookB(void*) {}
inline int16_t ZeroShortStub() { return 0; }
inline int32_t ZeroIntStub() { return 0; }
inline void* IdentityPortHook(void* value) { return value; }
inline void* IdentityThis(void* value) { return value; }
[[noreturn]] void FailUnsupportedPortCall();
