/*
 * Implements a status bar window whose fields live in one global memory block, reached through the
 * pointer in the window's extra data. Creation allocates and locks the block and splits the
 * caption into fields; appending may move it, so field pointers do not survive an append. Field
 * messages change a field and either redraw it directly or invalidate the bar. Painting draws the
 * background and separators, marks the fields as needing drawing and then shares DrawInfoBoxFields
 * with the direct redraws.
 */
#include "appframe/InfoBoxControl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"
#include "framework/commands/ApplicationHandler.h"
#include "appframe/CustomControls.h"
#include "appframe/EventFailures.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/UiBitmaps.h"
#include "appframe/UiFonts.h"
#include "appframe/Win32Services.h"

namespace {

struct Field {
  int16_t width;  // pixels
  uint16_t icon;
  // Together with progressStart this bounds the stretch of bar to paint next, in percent; a start
  // above 0 means the part before it is already on screen.
  uint16_t progressEnd;
  uint16_t progressStart;
  // Set by whatever changes or erases the field; DrawInfoBoxFields skips a field without it and
  // clears it when it visits one.
  uint16_t needsDrawing;
  uint16_t kind;
  HMENU menu;
  int32_t iconSize;  // height << 16 | width
  char text[kInfoBoxTextLimit + 1];
};

// A header followed by a variable number of fields. The array is declared with one element but
// runs on to the end of the global block, so the block must not be copied or sized with sizeof.
struct Block {
  int32_t lastIndex;  // -1: no fields
  int32_t unitWidth;
  Field fields[1];
};

constexpr size_t kHeaderBytes = offsetof(Block, fields);

// Derives the room from the block's real size instead of a stored count. GlobalSize may report
// more than was asked for; the division drops any remainder too small for a field.
size_t Capacity(const Block* block) {
  return (GlobalSize(GlobalHandle(block)) - kHeaderBytes) / sizeof(Field);
}

Block* DataOf(HWND window) { return reinterpret_cast<Block*>(GetWindowLongPtr(window, 0)); }

Field* FieldOf(HWND window, WPARAM index) {
  Block* block = DataOf(window);
  // The range test comes before the cast: an index of 0xFFFFFFFF would otherwise turn into -1 and
  // pass as not above lastIndex.
  if (block == nullptr || index > WPARAM(INT32_MAX) || int32_t(index) > block->lastIndex) return nullptr;
  return &block->fields[index];
}

// Cuts the text at kInfoBoxTextLimit bytes and takes null as empty, so the field's text is
// terminated in each case.
void CopyText(Field& field, const char* text) {
  const size_t length = text != nullptr ? std::min(std::strlen(text), size_t(kInfoBoxTextLimit)) : 0;
  if (length > 0) std::memcpy(field.text, text, length);
  field.text[length] = 0;
}

// The packed extent carries the width in its low word, hence the mask.
int TextWidth(const char* text, size_t length) {
  return GetTextExtentPacked(GetProgramUIFont(0), std::string(text, length)) & 0xFFFF;
}

struct Colours {
  COLORREF face, shadow, highlight;
};

Colours BarColours() {
  if (IsWin32s() || IsWindows95())
    return {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)};
  return {kUiGrey, kUiShadowGrey, RGB(255, 255, 255)};
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void FrameWith(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Adds room for one more field when the block is full; false when it cannot grow.
bool MakeRoom(HWND window) {
  Block* block = DataOf(window);
  if (block == nullptr) return false;
  // lastIndex + 1 is the number of fields in use, 0 for an empty block.
  if (size_t(block->lastIndex + 1) < Capacity(block)) return true;
  HGLOBAL handle = GlobalHandle(block);
  const SIZE_T bytes = GlobalSize(handle) + sizeof(Field);
  // The block may move although it is locked, so the pointer in the window's extra data is
  // replaced below and pointers taken earlier are stale. On failure the old block stays in place
  // and usable.
  if (GlobalReAlloc(handle, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT) == nullptr) return false;
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(GlobalLock(handle)));
  GlobalUnlock(handle);  // the lock held for the window's life stays
  return true;
}

// Answers null when the block is missing or cannot grow. The returned pointer holds until the next
// append.
Field* AppendField(HWND window, uint16_t kind, int widthPixels, uint16_t icon, uint16_t percent,
                   const char* text) {
  if (!MakeRoom(window)) return nullptr;
  // Fetched after MakeRoom, which may have moved the block.
  Block* block = DataOf(window);
  Field& field = block->fields[++block->lastIndex];
  std::memset(&field, 0, sizeof field);
  field.needsDrawing = 1;
  field.width = int16_t(widthPixels);
  field.icon = icon;
  field.iconSize = icon != 0 ? GetUIBitmapSize(icon) : 0;
  field.progressStart = field.progressEnd = percent;
  field.kind = kind;
  CopyText(field, text);
  InvalidateRect(window, nullptr, TRUE);
  return &field;
}

// Draws at once through its own device context instead of waiting for WM_PAINT. Other fields keep
// their needsDrawing state.
void RedrawField(HWND window, WPARAM index) {
  Field* field = FieldOf(window, index);
  if (field == nullptr) return;
  field->needsDrawing = 1;
  HDC dc = GetDC(window);
  DrawInfoBoxFields(window, dc, int(index), false);
  ReleaseDC(window, dc);
}

void OnCreate(HWND window, const CREATESTRUCT* create) {
  HGLOBAL handle = GlobalAlloc(GHND, kHeaderBytes + sizeof(Field));
  Block* block = handle != nullptr ? static_cast<Block*>(GlobalLock(handle)) : nullptr;
  // Stored even when null: the other functions test for a null block and then do nothing, so a
  // failed allocation leaves an empty but working window.
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(block));
  if (block == nullptr) return;
  block->lastIndex = -1;
  // One width unit is the average of two small and two capital letters in the UI font; 26 pixels
  // for the four give a unit of 6.
  block->unitWidth = TextWidth("xxXX", 4) / 4;
  const char* text = create != nullptr ? create->lpszName : nullptr;
  if (text == nullptr || *text == 0) return;
  const std::string all(text);
  // Each tab in the caption separates two fields. The test is <= so that a trailing tab still
  // yields a last, empty field: "A\t" makes "A" and "".
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find('\t', start);
    if (end == std::string::npos) end = all.size();
    const std::string piece = all.substr(start, end - start);
    AppendField(window, 0, TextWidth(piece.data(), piece.size()) + 8, 0, 0, piece.c_str());
    start = end + 1;
  }
}

void OnDestroy(HWND window) { FreeControlDataBlock(window); }

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const Colours colours = BarColours();
  RECT client;
  GetClientRect(window, &client);
  SetBkColor(dc, colours.face);
  // With a text length of 0 and ETO_OPAQUE this just fills the rectangle with the background
  // colour.
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &client, "", 0, nullptr);
  FrameWith(dc, client, colours.shadow);
  RECT inner = client;
  // One pixel short on the right and bottom, so the highlight frame covers the shadow frame's top
  // and left but leaves its last column and row visible.
  --inner.right;
  --inner.bottom;
  FrameWith(dc, inner, colours.highlight);
  HPEN shadow = CreatePen(PS_SOLID, 1, colours.shadow);
  HPEN highlight = CreatePen(PS_SOLID, 1, colours.highlight);
  HGDIOBJ oldPen = SelectObject(dc, shadow);
  Line(dc, 1, 1, client.right - 1, 1);
  Line(dc, 1, 1, 1, client.bottom - 1);
  if (Block* block = DataOf(window)) {
    // This walk must match the one in DrawInfoBoxFields: start at 2, then width + 3 per field. A
    // first field 50 wide ends at 52, its separator takes columns 52 and 53, and the next field
    // starts at 55.
    int x = 2;
    for (int i = 0; i <= block->lastIndex; ++i) {
      Field& field = block->fields[i];
      // The fill above erased the fields, so each must be drawn again whatever its flag said.
      field.needsDrawing = 1;
      if (field.width <= 0) continue;
      x += field.width;
      SelectObject(dc, highlight);
      Line(dc, x, 2, x, client.bottom - 2);
      SelectObject(dc, shadow);
      Line(dc, x + 1, 2, x + 1, client.bottom - 2);
      x += 3;
    }
  }
  // The old pen goes back first, since a pen still selected into a device context must not be
  // deleted.
  SelectObject(dc, oldPen);
  DeleteObject(shadow);
  DeleteObject(highlight);
  DrawInfoBoxFields(window, dc, -1, true);
  EndPaint(window, &paint);
}

// The field under a client x (hit rectangles are 2 pixels wider than the
// fields), or -1.
int FieldAt(const Block* block, int x) {
  // Widths of 50 and 30 give the ranges 0 to 51 and 55 to 86; a click on 52 to 54 hits no field.
  int start = 0;
  for (int i = 0; i <= block->lastIndex; ++i) {
    const int end = start + block->fields[i].width + 2;
    if (x >= start && x < end) return i;
    start = end + 3;
  }
  return -1;
}

void OnButtonDown(HWND window, LPARAM lParam) {
  // While a help topic is being picked a click opens neither menu nor popup.
  if (InContextHelpMode()) {
    MessageBeep(0);
    return;
  }
  Block* block = DataOf(window);
  if (block == nullptr) return;
  int x, y;
  SplitLParamPoint(lParam, x, y);
  const int index = FieldAt(block, x);
  if (index < 0) return;
  const Field& field = block->fields[index];
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  HWND parent = GetParent(window);
  if (field.menu != nullptr) {
    RECT bar;
    GetWindowRect(window, &bar);
    const int left = screen.x + 3;
    int top = bar.bottom;
    const int height = MenuHeight(field.menu);
    // The menu hangs below the bar unless it would pass the bottom of the screen. With the bar
    // from 580 to 600, a menu 100 high and a screen of 600, it opens at 580 - 100 - 1 = 479.
    if (top + height > VirtualScreen::Height()) top = bar.top - height - 1;
    const UINT command =
        UINT(TrackPopupMenu(field.menu, TPM_LEFTBUTTON | TPM_RETURNCMD, left, top, 0, parent, &bar));
    // TPM_RETURNCMD makes the menu answer the chosen command instead of sending it, with 0 for
    // none. The parent may have been destroyed while the menu was up, so it is tested again before
    // the command is posted.
    if (command != 0 && IsWindow(parent))
      PostMessage(parent, WM_COMMAND, MAKEWPARAM(command, 0), reinterpret_cast<LPARAM>(window));
    return;
  }
  // Reached just for fields without a menu: a menu takes precedence over the field's kind.
  if (field.kind == kInfoBoxPagePreviewKind) ShowActiveDocumentPagePreview(screen);
}

// A case that breaks out has its one field redrawn at the end; a case that returns needs no redraw
// or has already invalidated the whole bar. An unknown index is ignored.
LRESULT OnFieldMessage(HWND window, UINT message, WPARAM index, LPARAM lParam) {
  Field* field = FieldOf(window, index);
  if (field == nullptr) return 0;
  switch (message) {
    case kInfoBoxSetText: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // The new text is cut to the limit before the comparison, so an overlong text whose first
      // 256 bytes match what is shown causes no redraw.
      Field probe;
      CopyText(probe, text);
      if (std::strcmp(probe.text, field->text) == 0) return 0;
      std::memcpy(field->text, probe.text, sizeof probe.text);
      break;
    }
    case kInfoBoxSetMenu:
      field->menu = reinterpret_cast<HMENU>(lParam);
      return 0;
    case kInfoBoxSetWidth: {
      const int unit = DataOf(window)->unitWidth;
      // With a unit of 7, an lParam of 10 sets 70 pixels, while 0x1FFFE has the low word -2 and
      // takes 14 pixels off the present width.
      const int width = DWORD(lParam) <= 0xFFFF ? int(lParam) * unit : field->width + int(int16_t(LOWORD(lParam))) * unit;
      if (width == field->width) return 0;
      field->width = int16_t(width);
      // A new width shifts the fields after it, so the whole bar is repainted, and at once.
      InvalidateRect(window, nullptr, TRUE);
      UpdateWindow(window);
      return 0;
    }
    case kInfoBoxSetIcon:
      if (uint16_t(lParam) == field->icon) return 0;
      field->icon = uint16_t(lParam);
      field->iconSize = field->icon != 0 ? GetUIBitmapSize(field->icon) : 0;
      break;
    case kInfoBoxSetProgress: {
      const uint16_t percent = uint16_t(lParam);
      if (percent == field->progressEnd) return 0;
      // Growing progress paints just the added stretch: from 30 to 45 the start becomes 30 and the
      // end 45. A percent of 0 clears both, which makes the redraw show plain text.
      field->progressStart = percent != 0 ? field->progressEnd : 0;
      field->progressEnd = percent;
      // Shrinking progress has to take back painted bar, so it starts from 0 and repaints
      // everything.
      if (percent < field->progressStart) {
        field->progressStart = 0;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
      }
      break;
    }
    default:
      return 0;
  }
  RedrawField(window, index);
  return 0;
}

}  // namespace

InfoBoxHooks& GetInfoBoxHooks() {
  static InfoBoxHooks hooks;
  return hooks;
}

void ShowActiveDocumentPagePreview(POINT screen) {
  if (InModalState()) return;
  if (const auto& show = GetInfoBoxHooks().showPagePreview) show(screen);
  // Counted even when no popup hook is installed.
  ++gMenuSetupPending;
}

void AddInfoBoxField(HWND window, uint16_t kind, int widthUnits, uint16_t icon, uint16_t percent,
                     const char* text) {
  Block* block = DataOf(window);
  if (block == nullptr) return;
  const size_t length = text != nullptr ? std::min(std::strlen(text), size_t(kInfoBoxTextLimit)) : 0;
  // "Size" gives 4 + 1 = 5 units, or 35 pixels with a unit of 7. The length is already limited, so
  // an overlong text does not widen the field beyond 257 units.
  if (widthUnits == -1) widthUnits = int(length) + 1;
  AppendField(window, kind, widthUnits * block->unitWidth, icon, percent, text);
}

// Walks the fields from the left even when one is asked for, since a field's position is the sum
// of the widths before it. A null block draws nothing.
void DrawInfoBoxFields(HWND window, HDC dc, int index, bool drawIcons) {
  Block* block = DataOf(window);
  if (block == nullptr) return;
  const Colours colours = BarColours();
  RECT bar;
  GetClientRect(window, &bar);
  InflateRect(&bar, -2, -2);
  HGDIOBJ oldFont = SelectObject(dc, GetProgramUIFont(0));
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  const int textY = bar.top + (bar.bottom - bar.top - int(metrics.tmHeight)) / 2;
  SetBkColor(dc, colours.face);
  SetTextColor(dc, RGB(0, 0, 0));
  int x = bar.left;
  for (int i = 0; i <= block->lastIndex; ++i) {
    Field& field = block->fields[i];
    if (field.width <= 0) continue;
    const int left = x;
    const int right = std::min(x + int(field.width), int(bar.right));
    // Advanced before the skip tests, so fields not drawn now still take their place.
    x += field.width + 3;
    if ((index >= 0 && index != i) || !field.needsDrawing) continue;
    // Cleared even if the field lies beyond the right edge and nothing is drawn.
    field.needsDrawing = 0;
    if (left >= right) continue;
    int textStart = left;
    if (field.icon != 0) {
      // The packed size 0x0010000C means 12 wide and 16 high.
      const int iconWidth = field.iconSize & 0xFFFF, iconHeight = field.iconSize >> 16;
      if (drawIcons)
        DrawUIBitmap(field.icon, dc, left + 2, bar.top + (bar.bottom - bar.top - iconHeight) / 2, 0, true);
      // The text keeps clear of the icon even when the icon itself is not drawn in this pass.
      textStart += iconWidth + 2;
    }
    const int textX = textStart + 2;
    const UINT length = UINT(std::strlen(field.text));
    if (field.progressEnd > 0) {
      // Percentages map onto the width after the icon less 4 pixels: from 2 to 102 the span is 96,
      // so 50 percent ends at 2 + 48 = 50. The clamps rely on left < right, tested above.
      const int span = right - 4 - textStart;
      const int from = std::clamp(textStart + int(field.progressStart) * span / 100, left, right);
      const int to = std::clamp(textStart + int(field.progressEnd) * span / 100, left, right);
      RECT done{from, bar.top, to, bar.bottom};
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, RGB(0, 0, 0));
      // The same text is drawn at the same place in both parts, each clipped to its rectangle, so
      // a letter across the bar's edge changes colour in the middle.
      ExtTextOut(dc, textX, textY, ETO_OPAQUE | ETO_CLIPPED, &done, field.text, length, nullptr);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, colours.face);
      // With a start above 0 the rest of the field is unchanged on screen and is left alone.
      if (field.progressStart == 0) {
        RECT rest{to, bar.top, right, bar.bottom};
        ExtTextOut(dc, textX, textY, ETO_OPAQUE | ETO_CLIPPED, &rest, field.text, length, nullptr);
      }
    } else {
      // The minimum keeps the rectangle from turning inside out when the icon is wider than the
      // field.
      RECT whole{std::min(textStart, right), bar.top, right, bar.bottom};
      ExtTextOut(dc, textX, textY, ETO_OPAQUE | ETO_CLIPPED, &whole, field.text, length, nullptr);
    }
  }
  SelectObject(dc, oldFont);
}

bool GetInfoBoxField(HWND window, int index, InfoBoxFieldState& out) {
  if (index < 0) return false;
  const Field* field = FieldOf(window, WPARAM(index));
  if (field == nullptr) return false;
  out.width = field->width;
  out.icon = field->icon;
  out.progressStart = field->progressStart;
  out.progressEnd = field->progressEnd;
  out.kind = field->kind;
  out.menu = field->menu;
  // Points into the control's block, so it is valid until a field is appended or the window is
  // destroyed.
  out.text = field->text;
  return true;
}

int InfoBoxFieldCount(HWND window) {
  const Block* block = DataOf(window);
  return block != nullptr ? block->lastIndex + 1 : 0;
}

int InfoBoxUnitWidth(HWND window) {
  const Block* block = DataOf(window);
  return block != nullptr ? block->unitWidth : 0;
}

static LRESULT HandleInfoBoxWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window, reinterpret_cast<const CREATESTRUCT*>(lParam));
      return 0;
    case WM_DESTROY:
      OnDestroy(window);
      // Breaks instead of returning, so the default procedure still sees the message.
      break;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_LBUTTONDOWN:
      OnButtonDown(window, lParam);
      return 0;
    case kInfoBoxSetText:
    case kInfoBoxSetMenu:
    case kInfoBoxSetWidth:
    case kInfoBoxSetIcon:
    case kInfoBoxSetProgress:
      return OnFieldMessage(window, message, wParam, lParam);
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT InfoBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleInfoBoxWindowMessage, window, message, wParam, lParam);
}
