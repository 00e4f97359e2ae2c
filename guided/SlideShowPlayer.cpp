/*
 * Plays a list of slide files full screen, in a topmost window with its own message loop.
 * PlaySlideShow keeps the state in a local Show and points gShow at it, so that the window
 * procedure can reach it; a timer calls Advance, which loads the next readable slide, and Paint
 * draws it centred on black. A slide is decoded, fitted to the screen and scaled once when loaded,
 * so repainting just copies rows. PlaySlideShow returns when a key or mouse button is pressed, the
 * window is gone or the program quits.
 */
#include "guided/SlideShowPlayer.h"

#include <algorithm>
#include <optional>

#include "guided/SlideShowCatalog.h"
#include "guided/SlideShowFiles.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Cursor.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

constexpr const char* kSlideShowClassName = "LumicrafterSlideShow";
constexpr UINT_PTR kSlideTimer = 1;
// A slide file larger than this is passed over.
constexpr DWORD kLargestSlideFile = 1u << 30;

// A slide ready to be shown: its rows fitted to the screen, bottom row
// first as the device takes them.
struct ShownSlide {
  FittedSize size;
  std::vector<uint8_t> bottomUpBgr;
};

// The index is -1 while no slide is shown, either before the first one or when none could be read.
struct Show {
  HWND window = nullptr;
  std::vector<std::string> slides;
  int index = -1;
  std::optional<ShownSlide> shown;
};

// Points to a local of PlaySlideShow, so it must be null again before that function returns. It
// also marks that a show is running.
Show* gShow = nullptr;

// Gives nothing for a file that cannot be read or decoded, which lets Advance pass over it.
std::optional<ShownSlide> LoadSlide(const std::string& path, int32_t screenWidth, int32_t screenHeight) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, kLargestSlideFile, bytes, true)) return std::nullopt;
  const std::optional<slide_show::Slide> slide = slide_show::ReadSlide(bytes);
  if (!slide) return std::nullopt;
  ShownSlide shown;
  shown.size = FitSlide(slide->width, slide->height, screenWidth, screenHeight);
  if (shown.size.width <= 0 || shown.size.height <= 0) return std::nullopt;
  const std::vector<uint8_t> rgb = ScaleSlideRows(slide->rgb, slide->width, slide->height, shown.size);
  // The device expects rows padded to 4 bytes: 5 pixels are 15 bytes and take 16.
  const size_t rowBytes = (size_t(shown.size.width) * 3 + 3) / 4 * 4;
  shown.bottomUpBgr.assign(rowBytes * size_t(shown.size.height), 0);
  for (int32_t y = 0; y < shown.size.height; ++y) {
    const uint8_t* in = rgb.data() + size_t(y) * size_t(shown.size.width) * 3;
    uint8_t* out = shown.bottomUpBgr.data() + size_t(shown.size.height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < shown.size.width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return shown;
}

// The next slide that reads, after the one shown (round to the first).
void Advance(Show& show) {
  RECT client{};
  GetClientRect(show.window, &client);
  const int count = int(show.slides.size());
  // The steps reach the current slide last, so a lone slide is loaded again and stays. From index
  // 2 of 3 the first try is (2 + 1) % 3 = 0; from -1 it is also 0.
  for (int step = 1; step <= count; ++step) {
    const int next = (std::max(show.index, -1) + step) % count;
    if (auto loaded = LoadSlide(show.slides[size_t(next)], client.right, client.bottom)) {
      show.index = next;
      show.shown = std::move(loaded);
      InvalidateRect(show.window, nullptr, FALSE);
      return;
    }
  }
  // No slide could be read: the old picture is dropped and the window turns black. The timer keeps
  // running, so the next tick tries again.
  show.index = -1;
  show.shown.reset();
  InvalidateRect(show.window, nullptr, FALSE);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (gShow != nullptr && gShow->shown) {
    const ShownSlide& slide = *gShow->shown;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = slide.size.width;
    // A positive height tells the device that the bottom row comes first, as LoadSlide stored it.
    info.bmiHeader.biHeight = slide.size.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int left = (client.right - slide.size.width) / 2;
    const int top = (client.bottom - slide.size.height) / 2;
    StretchDIBits(dc, left, top, slide.size.width, slide.size.height, 0, 0, slide.size.width, slide.size.height,
                  slide.bottomUpBgr.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(window, &paint);
}

LRESULT SlideShowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    // Claims the erasing as done, because Paint fills the whole client area itself; a separate
    // erase could flicker between slides.
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      // The window gets messages while it is being created and destroyed, when gShow is null.
      if (gShow != nullptr && wParam == kSlideTimer) Advance(*gShow);
      return 0;
    case WM_SETCURSOR: SetCursor(nullptr); return TRUE;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

bool EndsTheShow(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: return true;
    default: return false;
  }
}

}  // namespace

// Small slides are enlarged as well. For 800 x 600 in 1920 x 1080, 1920 * 600 is more than 1080 *
// 800, so the height fills the area and the width is 1080 * 800 / 600 = 1440. The products are
// 64-bit so that large sides do not overflow.
FittedSize FitSlide(int32_t slideWidth, int32_t slideHeight, int32_t areaWidth, int32_t areaHeight) {
  if (slideWidth <= 0 || slideHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  // The side that meets the area's edge first fills it; the other follows
  // in proportion (at least a pixel).
  if (int64_t(areaWidth) * slideHeight <= int64_t(areaHeight) * slideWidth)
    return {areaWidth, int32_t(std::max<int64_t>(1, int64_t(areaWidth) * slideHeight / slideWidth))};
  return {int32_t(std::max<int64_t>(1, int64_t(areaHeight) * slideWidth / slideHeight)), areaHeight};
}

// Averages the source pixels under each output pixel when shrinking and repeats pixels when
// enlarging. If a size is not positive or the rows are too short, the result is all zeros, or
// empty when the target has no area.
std::vector<uint8_t> ScaleSlideRows(const std::vector<uint8_t>& rgb, int32_t width, int32_t height, FittedSize size) {
  std::vector<uint8_t> out(size_t(std::max(size.width, 0)) * size_t(std::max(size.height, 0)) * 3, 0);
  if (width <= 0 || height <= 0 || size.width <= 0 || size.height <= 0 ||
      rgb.size() < size_t(width) * size_t(height) * 3)
    return out;
  // Each output pixel covers the slide's columns [x0, x1) and rows [y0, y1),
  // at least one of each.
  auto span = [](int32_t i, int32_t to, int32_t from) {
    const int32_t first = int32_t(int64_t(i) * from / to);
    const int32_t last = std::max(first + 1, int32_t(int64_t(i + 1) * from / to));
    return std::pair<int32_t, int32_t>{first, std::min(last, from)};
  };
  std::vector<uint32_t> sums(size_t(size.width) * 3);
  std::vector<std::pair<int32_t, int32_t>> columns(size_t(size.width));
  // The column spans are the same for all rows, so they are worked out once.
  for (int32_t x = 0; x < size.width; ++x) columns[size_t(x)] = span(x, size.width, width);
  for (int32_t y = 0; y < size.height; ++y) {
    const auto [y0, y1] = span(y, size.height, height);
    std::fill(sums.begin(), sums.end(), 0u);
    for (int32_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = rgb.data() + size_t(sy) * size_t(width) * 3;
      for (int32_t x = 0; x < size.width; ++x) {
        const auto [x0, x1] = columns[size_t(x)];
        uint32_t* sum = sums.data() + size_t(x) * 3;
        for (const uint8_t* p = row + size_t(x0) * 3; p < row + size_t(x1) * 3; p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
    }
    uint8_t* target = out.data() + size_t(y) * size_t(size.width) * 3;
    for (int32_t x = 0; x < size.width; ++x) {
      const auto [x0, x1] = columns[size_t(x)];
      const uint32_t count = uint32_t(x1 - x0) * uint32_t(y1 - y0);
      // Adding half the count rounds to the nearest value: a sum of 3 over 2 pixels gives 2. The
      // count is at least 1, because spans are not empty.
      for (int c = 0; c < 3; ++c) target[size_t(x) * 3 + size_t(c)] = uint8_t((sums[size_t(x) * 3 + size_t(c)] + count / 2) / count);
    }
  }
  return out;
}

void PlaySlideShow(const std::vector<std::string>& slides) {
  // One show at a time: a call made while the loop below is dispatching messages does nothing.
  if (gShow != nullptr) return;
  WNDCLASS info{};
  // The class stays registered after a show, so a later one finds it and does not register it
  // again.
  if (!GetClassInfo(nullptr, kSlideShowClassName, &info)) {
    WNDCLASS c{};
    c.lpfnWndProc = SlideShowProc;
    c.lpszClassName = kSlideShowClassName;
    RegisterClass(&c);
  }
  Show show;
  show.slides = slides;
  // The window and the control that had the keys get them back.
  const HWND previous = GetActiveWindow();
  const HWND focus = GetFocus();
  show.window = CreateWindowEx(WS_EX_TOPMOST, kSlideShowClassName, "Slide Show", WS_POPUP, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                               nullptr, nullptr);
  if (show.window == nullptr) return;
  gShow = &show;
  // The first slide is loaded before the window appears, so the show does not open on an empty
  // screen. With an empty list the window stays black until it is ended.
  if (!show.slides.empty()) Advance(show);
  ShowWindow(show.window, SW_SHOW);
  SetActiveWindow(show.window);
  UpdateWindow(show.window);
  SetTimer(show.window, kSlideTimer, kSlideMilliseconds, nullptr);
  MSG msg{};
  while (IsWindow(show.window)) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // The program is ending: the show ends and the quit is kept.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    // Tested before dispatching, so the key or click that ends the show is not passed on to a
    // window.
    if (EndsTheShow(msg.message)) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // Cleared before the window is destroyed, so that messages sent meanwhile find no show to work
  // on.
  gShow = nullptr;
  if (IsWindow(show.window)) {
    KillTimer(show.window, kSlideTimer);
    DestroyWindow(show.window);
  }
  // Either window may have been destroyed while the loop ran, so both are checked before they are
  // used.
  if (previous != nullptr && IsWindow(previous)) SetActiveWindow(previous);
  if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
}

HWND SlideShowWindow() { return gShow != nullptr ? gShow->window : nullptr; }

// A result of -1 can mean that no show is running or that the running one has no readable slide.
int SlideShowIndex() { return gShow != nullptr ? gShow->index : -1; }
