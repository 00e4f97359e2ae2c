/*
 * Runs a slider window whose data block holds one or more thumbs, keeping a pixel position and a
 * value for each in step through the window's range. A button press enters a polling loop that
 * lasts until the button is released, moves the chosen thumb and reports to the parent by
 * kSliderNotify. A lone thumb is dragged as a drag image, while several are repainted in place.
 * Two thumbs can be partners, moving as one until they are split. WM_CREATE makes the data block,
 * and without it the slider's own messages go to the default procedure.
 */
#include "appframe/SliderControl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"
#include "appframe/CustomControls.h"
#include "appframe/DragImage.h"
#include "appframe/EventFailures.h"
#include "appframe/UiBitmaps.h"
#include "appframe/Win32Services.h"

namespace {

// Set on one thumb of a pair; it tells which side is which while both stand at the same position.
constexpr int16_t kLowerOfPair = 1;
// Set and cleared on both partners together, so either one can be asked.
constexpr int16_t kPairSplit = 4;
constexpr int16_t kVisible = 8;
// Milliseconds the pointer must rest before the parent hears of it, and again between repeated
// notices.
constexpr DWORD kStillInterval = 167;

struct Thumb {
  int32_t bitmap;
  int32_t size;  // height << 16 | width
  // The thumb's centre along the slider in client pixels; value is the same place expressed in the
  // window's range.
  int16_t position;
  int16_t value;
  int16_t flags;
  int16_t partner;  // 1-based, 0: none
  int32_t reserved;
};

struct SliderData {
  int32_t reserved;
  int16_t count;
  int16_t active;
  Thumb thumbs[kSliderMaxThumbs];
};

// While this is empty, the tracking loop sleeps between polls instead of calling it.
std::function<void()>& TrackingStep() {
  static std::function<void()> step;
  return step;
}

SliderData* DataOf(HWND window) { return reinterpret_cast<SliderData*>(GetWindowLongPtr(window, 0)); }

Thumb* ThumbOf(HWND window, int index) {
  SliderData* data = DataOf(window);
  if (data == nullptr || index < 0 || index >= data->count) return nullptr;
  return &data->thumbs[index];
}

bool Vertical(HWND window) { return (GetWindowLong(window, GWL_STYLE) & kSliderVertical) != 0; }

// Measured along the slider and rounded down: a thumb 11 pixels long gives 5.
int Half(HWND window, const Thumb& thumb) {
  return (Vertical(window) ? (thumb.size >> 16) : (thumb.size & 0xFFFF)) / 2;
}

// The last pixel's coordinate rather than the size: a client area 110 pixels long gives 109.
int Length(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return (Vertical(window) ? client.bottom : client.right) - 1;
}

void GetRange(HWND window, int& minimum, int& maximum) {
  const LONG range = GetWindowLong(window, 4);
  // The range is packed as two signed words, minimum low and maximum high; the cast restores the
  // sign, so 0xFFF6 reads as -10.
  minimum = int16_t(LOWORD(range));
  maximum = int16_t(HIWORD(range));
}

// A slider with one thumb reports number 0; with several, numbers count from 1.
int ThumbNumber(const SliderData* data, int index) { return data->count > 1 ? index + 1 : 0; }

void Notify(HWND window, int number, int valueOrCode) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return;
  // The thumb's number travels in the low word and the value or notice code in the high word, cut
  // to 16 bits, so a receiver must sign-extend a negative value.
  SendMessage(parent, kSliderNotify, WPARAM(GetDlgCtrlID(window)),
              LPARAM(DWORD(MAKELPARAM(uint16_t(number), uint16_t(valueOrCode)))));
}

void InvalidateThumb(HWND window, int index) {
  const RECT rect = GetSliderThumbRect(window, index);
  InvalidateRect(window, &rect, TRUE);
}

// The client point at the thumb's centre when its position is `along`.
POINT CentreAt(HWND window, int index, int along) {
  const Thumb* thumb = ThumbOf(window, index);
  RECT client;
  GetClientRect(window, &client);
  if (thumb == nullptr) return {0, 0};
  const int half = Half(window, *thumb);
  // The outer max wins when the window is shorter than the thumb, which keeps the position at
  // half.
  const int position = std::max(half, std::min(along, Length(window) - half));
  return Vertical(window) ? POINT{client.right / 2, position} : POINT{position, client.bottom / 2};
}

void OnCreate(HWND window, const CREATESTRUCT* create) {
  // The block comes zeroed, so the first thumb starts without a partner, and it stays locked
  // because the window keeps the raw pointer.
  HGLOBAL handle = GlobalAlloc(GHND, sizeof(SliderData));
  auto* data = handle != nullptr ? static_cast<SliderData*>(GlobalLock(handle)) : nullptr;
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(data));
  if (data == nullptr || create == nullptr) return;
  Thumb& thumb = data->thumbs[0];
  // Must precede the calls that look a thumb up, since an index not below the count is rejected.
  data->count = 1;
  thumb.bitmap = int32_t(DWORD(create->style) & 0xFF);
  thumb.size = GetUIBitmapSize(thumb.bitmap);
  thumb.flags = kVisible;
  const bool vertical = (DWORD(create->style) & kSliderVertical) != 0;
  const int extent = vertical ? create->cy : create->cx;
  // The range comes from the size asked for, and the window then grows by half a thumb at both
  // ends so that one pixel is one value. With an extent of 100, a half of 5 and no border, the
  // range is 0 to 99, the window is 110 long, and the centre travels from 5 to 104, which is 99
  // steps.
  SetWindowLongPtr(window, 4, LONG_PTR(MAKELPARAM(0, uint16_t(std::max(0, extent - 1)))));
  const int half = Half(window, thumb);
  if (vertical)
    SetWindowPos(window, nullptr, create->x, create->y - half, create->cx, create->cy + 2 * half,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  else
    SetWindowPos(window, nullptr, create->x - half, create->y, create->cx + 2 * half, create->cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  SetSliderThumbValue(window, 0, 0);
}

void OnDestroy(HWND window) { FreeControlDataBlock(window); }

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  // Lets the parent set the colours of the device context; the brush it returns is not used.
  if (HWND parent = GetParent(window))
    SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window));
  RECT client;
  GetClientRect(window, &client);
  // Opaque empty text fills the client area with the background colour just set.
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &client, "", 0, nullptr);
  SliderData* data = DataOf(window);
  if (data != nullptr) {
    if (GetWindowLong(window, GWL_STYLE) & kSliderTrackLine) DrawSliderTrack(window, dc);
    // A disabled slider shows its background and track but no thumbs.
    if (IsWindowEnabled(window)) {
      for (int i = 0; i < data->count; ++i) {
        const Thumb& thumb = data->thumbs[i];
        const RECT rect = GetSliderThumbRect(window, i);
        RECT meet;
        if ((thumb.flags & kVisible) && IntersectRect(&meet, &rect, &paint.rcPaint))
          DrawUIBitmap(thumb.bitmap, dc, rect.left, rect.top, 0, true);
      }
    }
  }
  EndPaint(window, &paint);
}

// The thumb a press at `along` takes: the nearest; a thumb that ties with
// its own partner, the current choice, lets the side of the click decide.
int ChooseThumb(const SliderData* data, int along) {
  int best = 10000, chosen = 0;
  for (int i = 0; i < data->count; ++i) {
    const Thumb& thumb = data->thumbs[i];
    const int distance = std::abs(thumb.position - along);
    // An equal distance does not skip, so among unrelated thumbs a tie goes to the later one.
    if (distance > best) continue;
    if (distance == best && thumb.partner == chosen + 1) {
      const bool thisIsLower = (thumb.flags & kLowerOfPair) != 0;
      const int lower = thisIsLower ? i : chosen, upper = thisIsLower ? chosen : i;
      // For a joined pair at 50, a press at 60 takes the upper thumb, and one at 40 or exactly 50
      // the lower. Either can then be pulled away from the other on its own side.
      chosen = along > thumb.position ? upper : lower;
    } else {
      chosen = i;
    }
    best = distance;
  }
  return chosen;
}

// After the active thumb moved: a joined pair moves together (and a split
// pair joins again once the lower thumb reaches the upper one).
void FollowPartner(HWND window, SliderData* data, int index) {
  Thumb& thumb = data->thumbs[index];
  if (thumb.partner < 1 || thumb.partner > data->count) return;
  const int other = thumb.partner - 1;
  Thumb& partner = data->thumbs[other];
  const Thumb& lower = (thumb.flags & kLowerOfPair) ? thumb : partner;
  const Thumb& upper = (thumb.flags & kLowerOfPair) ? partner : thumb;
  // A split lasts only while the lower thumb is strictly before the upper. With the upper at 60,
  // dragging the lower to 59 leaves them apart; at 62 the flags are cleared and the upper is
  // brought to 62 as well.
  if ((thumb.flags & kPairSplit) && lower.position < upper.position) return;
  thumb.flags &= ~kPairSplit;
  partner.flags &= ~kPairSplit;
  // Invalidated before and after the change, so both the old place and the new one are repainted.
  InvalidateThumb(window, other);
  partner.position = thumb.position;
  partner.value = thumb.value;
  InvalidateThumb(window, other);
  InvalidateThumb(window, index);
  Notify(window, other + 1, partner.value);
}

void Track(HWND window, POINT press) {
  SliderData* data = DataOf(window);
  const bool vertical = Vertical(window);
  const int pressAlong = vertical ? press.y : press.x;
  const int index = data->count > 1 ? ChooseThumb(data, pressAlong) : 0;
  Thumb& chosen = data->thumbs[index];
  // Holding Alt at the press splits the pair. From a joined pair at 50, dragging the upper thumb
  // to 55 keeps the split, but dragging the lower one to 55 crosses its partner and joins them
  // again at once.
  if (chosen.partner != 0 && chosen.partner <= data->count && IsKeyDown(VK_MENU)) {
    chosen.flags |= kPairSplit;
    data->thumbs[chosen.partner - 1].flags |= kPairSplit;
  }
  // Remembered so that OnSetValue can refuse outside changes to the thumb being dragged.
  data->active = int16_t(index);
  InvalidateThumb(window, index);
  SetCapture(window);
  const bool single = data->count == 1;
  if (single) {
    // The thumb is hidden and the window painted at once, so the drag image starts over a
    // background without it.
    chosen.flags &= ~kVisible;
    UpdateWindow(window);
    POINT centre = CentreAt(window, index, pressAlong);
    ClientToScreen(window, &centre);
    BeginDragImage(chosen.bitmap, centre.x, centre.y);
  } else {
    UpdateWindow(window);
  }
  const int number = ThumbNumber(data, index);
  // No real coordinate matches this, so the first pass counts as a move: the thumb jumps to the
  // pointer and its value is reported.
  int lastAlong = INT_MIN;
  DWORD stillSince = GetTickCount();
  int16_t stillCode = kSliderHeldStill;
  do {
    if (TrackingStep())
      TrackingStep()();
    else
      Sleep(10);
    // The step may have destroyed the window, and chosen refers into its data block, so this test
    // must come before either is used again.
    if (!IsWindow(window) || DataOf(window) != data) return;
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    const int along = vertical ? cursor.y : cursor.x;
    if (along != lastAlong) {
      lastAlong = along;
      stillSince = GetTickCount();
      stillCode = kSliderHeldStill;
      MoveSliderThumbTo(window, index, cursor);
      if (single) {
        // Uses the position already limited to the track, not the raw pointer, so the image stops
        // at the ends.
        POINT centre = CentreAt(window, index, chosen.position);
        ClientToScreen(window, &centre);
        MoveDragImage(centre.x, centre.y);
      } else {
        FollowPartner(window, data, index);
        UpdateWindow(window);
      }
      Notify(window, number, chosen.value);
    } else if (GetTickCount() - stillSince > kStillInterval) {
      Notify(window, number, stillCode);
      // The first notice of a rest differs from the repeats; moving again resets the code.
      stillCode = kSliderStillHeld;
      stillSince = GetTickCount();
    }
  } while (GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  // The notices sent in the loop run the parent's code, which can also destroy the window.
  if (!IsWindow(window) || DataOf(window) != data) return;
  chosen.flags |= kVisible;
  ReleaseCapture();
  if (single) EndDragImage();
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  // The parent hears of the rest, then the final value, and last that tracking has ended, so the
  // value is settled when the end arrives.
  Notify(window, number, kSliderHeldStill);
  Notify(window, number, chosen.value);
  Notify(window, number, kSliderTrackingEnded);
}

LRESULT OnSetValue(HWND window, WPARAM wParam, LPARAM lParam) {
  SliderData* data = DataOf(window);
  const int number = LOWORD(lParam);
  // Numbers 0 and 1 both mean the first thumb, matching what a single slider and a multiple one
  // report.
  const int index = number == 0 ? 0 : number - 1;
  if (index >= data->count) return 0;
  // During a drag the dragged thumb belongs to the mouse; other thumbs can still be set.
  if (GetCapture() == window && !(data->count > 1 && index != data->active)) return 0;
  SetSliderThumbValue(window, index, int16_t(wParam));
  Thumb& thumb = data->thumbs[index];
  if (thumb.partner >= 1 && thumb.partner <= data->count) {
    Thumb& partner = data->thumbs[thumb.partner - 1];
    // Setting a value decides the pair's state: equal values join the partners, different ones
    // split them.
    if (thumb.value == partner.value) {
      thumb.flags &= ~kPairSplit;
      partner.flags &= ~kPairSplit;
    } else {
      thumb.flags |= kPairSplit;
      partner.flags |= kPairSplit;
    }
  }
  // A non-zero high word sets the value without telling the parent.
  if (HIWORD(lParam) == 0) Notify(window, ThumbNumber(data, index), thumb.value);
  UpdateWindow(window);
  return 0;
}

LRESULT OnAddThumb(HWND window, WPARAM wParam, LPARAM lParam) {
  SliderData* data = DataOf(window);
  if (data->count >= kSliderMaxThumbs) return 0;
  // Counted before its value is set below, because the lookup there rejects an index outside the
  // count.
  const int index = data->count++;
  Thumb& thumb = data->thumbs[index];
  thumb = Thumb{};
  thumb.bitmap = int32_t(wParam);
  thumb.size = GetUIBitmapSize(thumb.bitmap);
  thumb.flags = kVisible;
  const int partner = LOWORD(lParam);
  // Partner numbers count from 1 and must name an earlier thumb: for the second thumb, index is 1
  // and only partner 1 is accepted.
  if (partner >= 1 && partner <= index) {
    Thumb& other = data->thumbs[partner - 1];
    thumb.partner = int16_t(partner);
    other.partner = int16_t(index + 1);
    other.flags &= ~kLowerOfPair;
    // Bit 16 makes the existing thumb the lower of the pair; otherwise the new one is.
    if (lParam & 0x10000)
      other.flags |= kLowerOfPair;
    else
      thumb.flags |= kLowerOfPair;
  }
  // Zero is limited to the range, so with 10 to 20 the new thumb starts at 10.
  SetSliderThumbValue(window, index, 0);
  return index + 1;
}

}  // namespace

void SetSliderTrackingStep(std::function<void()> step) { TrackingStep() = std::move(step); }

int SliderThumbCount(HWND window) {
  const SliderData* data = DataOf(window);
  return data != nullptr ? data->count : 0;
}

int SliderThumbPosition(HWND window, int index) {
  const Thumb* thumb = ThumbOf(window, index);
  return thumb != nullptr ? thumb->position : 0;
}

RECT GetSliderThumbRect(HWND window, int index) {
  const Thumb* thumb = ThumbOf(window, index);
  if (thumb == nullptr) return {0, 0, 0, 0};
  RECT client;
  GetClientRect(window, &client);
  const int width = thumb->size & 0xFFFF, height = thumb->size >> 16;
  RECT rect;
  if (Vertical(window)) {
    // Painting and invalidating share this rectangle. A height of 11 at position 50 covers 45 to
    // 55, with the bottom edge, 56, excluded.
    rect.top = thumb->position - height / 2;
    rect.left = client.right / 2 - width / 2;
  } else {
    rect.left = thumb->position - width / 2;
    rect.top = client.bottom / 2 - height / 2;
  }
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  return rect;
}

void SetSliderThumbValue(HWND window, int index, int value) {
  Thumb* thumb = ThumbOf(window, index);
  if (thumb == nullptr) return;
  int minimum, maximum;
  GetRange(window, minimum, maximum);
  const int half = Half(window, *thumb);
  const int usable = std::max(0, Length(window) - 2 * half);
  InvalidateThumb(window, index);
  // An empty or reversed range would divide by zero or go backwards below, so the thumb rests at
  // the start.
  if (maximum <= minimum) {
    thumb->value = int16_t(minimum);
    thumb->position = int16_t(half);
  } else {
    value = std::clamp(value, minimum, maximum);
    thumb->value = int16_t(value);
    // Half the divisor is added to round to the nearest pixel. With half 5, usable 99 and a range
    // of 0 to 10, value 5 gives (495 + 5) / 10 = 50, so position 55.
    thumb->position = int16_t(half + ((value - minimum) * usable + (maximum - minimum) / 2) / (maximum - minimum));
  }
  InvalidateThumb(window, index);
}

bool MoveSliderThumbTo(HWND window, int index, POINT point) {
  Thumb* thumb = ThumbOf(window, index);
  if (thumb == nullptr) return false;
  const int half = Half(window, *thumb);
  const int length = Length(window);
  const int along = Vertical(window) ? point.y : point.x;
  const int position = std::max(half, std::min(along, length - half));
  if (position == thumb->position) return false;
  const bool several = SliderThumbCount(window) > 1;
  // A lone thumb is not invalidated: while it is tracked, the drag image shows it.
  if (several) InvalidateThumb(window, index);
  thumb->position = int16_t(position);
  int minimum, maximum;
  GetRange(window, minimum, maximum);
  const int usable = length - 2 * half;
  // The reverse of the rounding in SetSliderThumbValue: with usable 99 and a range of 0 to 10,
  // position 55 gives (500 + 49) / 99 = 5. A track with no room yields the minimum and avoids the
  // division.
  thumb->value = int16_t(usable <= 0 ? minimum
                                     : minimum + ((position - half) * (maximum - minimum) + usable / 2) / usable);
  if (several) InvalidateThumb(window, index);
  return true;
}

void DrawSliderTrack(HWND window, HDC dc) {
  const Thumb* first = ThumbOf(window, 0);
  if (first == nullptr) return;
  const DWORD style = DWORD(GetWindowLong(window, GWL_STYLE));
  const int half = Half(window, *first);
  RECT client;
  GetClientRect(window, &client);
  RECT line;
  if (style & kSliderVertical) {
    const int x = (style & kSliderLineInMiddle) ? client.right / 2 - 1 : 0;
    // The line stops half a thumb from both ends, where the first thumb's centre comes to rest.
    line = {x, half, x + 1, client.bottom - half};
  } else {
    const int y = (style & kSliderLineInMiddle) ? client.bottom / 2 - 1 : 0;
    line = {half, y, client.right - half, y + 1};
  }
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  if (style & kSliderVertical) {
    MoveToEx(dc, line.left, line.top, nullptr);
    LineTo(dc, line.left, line.bottom);
  } else {
    MoveToEx(dc, line.left, line.top, nullptr);
    LineTo(dc, line.right, line.top);
  }
  SelectObject(dc, oldPen);
  HWND parent = GetParent(window);
  if (parent == nullptr || !(style & (kSliderEndTicks | kSliderMiddleTick))) return;
  // The ticks stand above the line on the parent's surface, so the line's two corners are
  // converted to the parent's coordinates.
  MapWindowPoints(window, parent, reinterpret_cast<POINT*>(&line), 2);
  HDC parentDc = GetDC(parent);
  HGDIOBJ oldParentPen = SelectObject(parentDc, GetStockObject(BLACK_PEN));
  auto tick = [&](int x) {
    MoveToEx(parentDc, x, line.top - 5, nullptr);
    // LineTo leaves out its end point, so the tick covers the five pixels above the line.
    LineTo(parentDc, x, line.top);
  };
  if (style & kSliderEndTicks) {
    tick(line.left);
    tick(line.right - 1);
  }
  if (style & kSliderMiddleTick) tick((line.left + line.right) / 2);
  SelectObject(parentDc, oldParentPen);
  ReleaseDC(parent, parentDc);
}

static LRESULT HandleSliderWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window, reinterpret_cast<const CREATESTRUCT*>(lParam));
      return 0;
    case WM_DESTROY:
      OnDestroy(window);
      break;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    default:
      break;
  }
  // The messages above are handled without looking for a data block here; those below dereference
  // it.
  SliderData* data = DataOf(window);
  if (data == nullptr) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONDOWN: {
      int x, y;
      SplitLParamPoint(lParam, x, y);
      Track(window, {x, y});
      return 0;
    }
    case kSliderGetRange:
      return LRESULT(DWORD(GetWindowLong(window, 4)));
    case kSliderSetRange:
      SetWindowLongPtr(window, 4, LONG_PTR(LONG(DWORD(lParam))));
      // Thumbs keep their values where the new range allows and get new positions. A value of 50
      // becomes 20 under a range of 0 to 20 and does not return if the range widens again.
      for (int i = 0; i < data->count; ++i) SetSliderThumbValue(window, i, data->thumbs[i].value);
      return 0;
    case kSliderGetValue:
      // This message and the bitmap one count thumbs from 0, whereas setting a value and asking
      // for a split count from 1.
      return wParam < WPARAM(data->count) ? LRESULT(data->thumbs[wParam].value) : 0;
    case kSliderSetValue:
      return OnSetValue(window, wParam, lParam);
    case kSliderSetThumbBitmap: {
      Thumb* thumb = ThumbOf(window, LOWORD(lParam));
      if (thumb == nullptr) return 0;
      // Invalidated at the old size here and at the new size below, so a smaller bitmap leaves no
      // remains of a larger one.
      InvalidateThumb(window, LOWORD(lParam));
      thumb->bitmap = int32_t(wParam);
      thumb->size = GetUIBitmapSize(thumb->bitmap);
      InvalidateThumb(window, LOWORD(lParam));
      return 0;
    }
    case kSliderAddThumb:
      return OnAddThumb(window, wParam, lParam);
    case kSliderGetSplit:
      if (data->count < 2 || wParam < 1 || wParam > WPARAM(data->count)) return 0;
      return (data->thumbs[wParam - 1].flags & kPairSplit) ? 1 : 0;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT SliderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleSliderWindowMessage, window, message, wParam, lParam);
}
