/*
 * Draws the credits once into an offscreen port and afterwards only copies a view-sized slice of
 * it, starting at a row offset. StartScrollText comes first: it fixes the view rectangle, builds
 * the offscreen and starts the pause. AdvanceScroll then moves the offset and asks for a redraw,
 * and Draw copies the slice. Without an offscreen the view is painted in one colour.
 */
#include "appframe/ScrollText.h"

#include <string>

#include "framework/application/ResourceGetters.h"
#include "framework/views/Window.h"
#include "appframe/WindowAndDialogServices.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/EventPolling.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/Memory.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/Picture.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"
#include "toolbox/Ticks.h"

namespace {

constexpr int16_t kUIFont = 998;
constexpr int16_t kTallerBy = 7;
constexpr size_t kLongestTitle = 200;
constexpr int16_t kCreditsPicture = 5500;
constexpr int16_t kFallbackCreditsPicture = 3505;

// A picture's frame from its header: top, left, bottom, right at bytes 2 to 9.
ShortRect PictureFrame(MemoryHandle picture) {
  const uint8_t* p = HandleData(picture);
  // The header's numbers are stored high byte first: bytes 0x01 0x2C give 300.
  auto at = [&](int offset) { return int16_t(uint16_t(p[offset] << 8 | p[offset + 1])); };
  return {at(2), at(4), at(6), at(8)};
}

MemoryHandle CreditsPicture() {
  for (int16_t id : {kCreditsPicture, kFallbackCreditsPicture}) {
    MemoryHandle picture = GetResourceOfType(FourCC("PICT"), id);
    // A resource shorter than the header is passed over, since PictureFrame reads the header
    // without checking its size.
    if (picture != nullptr && GetHandleLogicalSize(picture) >= kPictureHeaderBytes) return picture;
  }
  return nullptr;
}

}  // namespace

TVXScrollText::TVXScrollText()
    : fontNumber_(IsDoubleByteScript() ? 0 : kUIFont),
      textSize_(IsDoubleByteScript() ? 9 : 10),
      startTick_(GetTicks()) {}

TVXScrollText::~TVXScrollText() {
  if (offscreen_ != nullptr) DisposeOffscreenPort(offscreen_);
}

void TVXScrollText::StartScrollText(bool animate) {
  // DrawCredits can leave the offscreen as the current port, so the caller's port is kept here and
  // set again afterwards.
  DrawingPort* saved = GetCurrentPort();
  LongRect frame = GetFrame();
  frame.bottom += kTallerBy;
  SetFrame(frame, false);
  if (TWindow* window = GetWindow()) {
    LongRect windowFrame = window->GetFrame();
    windowFrame.bottom += kTallerBy;
    window->SetFrame(windowFrame, false);
  }
  // Taken after the frame has grown, so the slice copied by Draw includes the added rows.
  viewRect_ = GetExtentInWindow();
  animated_ = false;
  scrollOffset_ = 0;

  MemoryHandle resource = GetResourceOfType(FourCC("IDSC"), kCreditsResourceId);
  if (resource != nullptr) {
    const int32_t size = GetHandleLogicalSize(resource);
    const char* bytes = HandleData<const char>(resource);
    std::string text(bytes, size_t(size > 0 ? size : 0));
    // The text ends at its first zero byte, if it has one; the copy lets the resource go before
    // drawing.
    if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
    DisposeResourceHandle(resource);
    DrawCredits(text.data(), int32_t(text.size()));
  }
  if (saved != nullptr) SetCurrentPort(saved);
  animated_ = animate && offscreen_ != nullptr;
  startTick_ = GetTicks();
  scrollOffset_ = 0;
}

void TVXScrollText::DrawCredits(const char* text, int32_t length) {
  if (DrawingPort* port = GetDrawingPort()) SetCurrentPort(port);
  SetPortFontNumber(fontNumber_);
  SetPortTextSize(textSize_);
  SetPortTextStyle(0);
  const int16_t width = viewRect_.Extent(1);
  const int16_t viewHeight = viewRect_.Extent(0);
  // Measured on the window's port with the font and size that the offscreen gets below, so that
  // both wrap the text alike.
  int32_t height = MeasureWrappedTextHeightLeftAligned(text, length, width);
  MemoryHandle picture = CreditsPicture();
  ShortRect pictureRect;
  if (picture != nullptr) {
    const ShortRect pictureFrame = PictureFrame(picture);
    pictureRect = {int16_t(height), 0, int16_t(height + pictureFrame.Extent(0)), pictureFrame.Extent(1)};
    height += pictureFrame.Extent(0);
  }
  // A blank view height follows the credits so that they can scroll fully out. With 300 rows of
  // credits and a view of 100, the content is 400 rows and the last offset, 300, shows only blank
  // rows.
  height += viewHeight;
  // ShortRect holds 16-bit coordinates; taller content leaves the offscreen unmade and the view
  // still.
  if (height > 32767 || width <= 0) return;
  contentRect_ = {0, 0, int16_t(height), width};
  if (NewOffscreenPort(offscreen_, 8, contentRect_, nullptr) != 0) {
    offscreen_ = nullptr;
    return;
  }
  SetCurrentPort(offscreen_);
  SetPortBackIndexed(kWhiteColorNumber);
  FillShortRectWithBackColor(contentRect_);
  SetPortForeIndexed(kBlackColorNumber);
  SetPortFontNumber(fontNumber_);
  SetPortTextSize(textSize_);
  const std::string_view all(text, size_t(length));
  const size_t lineEnd = all.find_first_of("\r\n");
  const size_t titleLength = lineEnd == std::string_view::npos ? all.size() : lineEnd;
  if (titleLength < kLongestTitle) {
    const int16_t box = textSize_ == 10 ? 12 : 13;
    SetPortTextStyle(1);
    DrawTextInShortRect(text, int32_t(titleLength), {0, 0, box, width}, 0);
    SetPortTextStyle(0);
    // Two characters, the length of a CR LF pair, are skipped after the title; the minimum keeps
    // the start inside a text that is all title.
    const size_t restStart = std::min(all.size(), titleLength + 2);
    DrawTextInShortRect(text + restStart, int32_t(all.size() - restStart), {box, 0, contentRect_.bottom, width}, 0);
  } else {
    // A first line of 200 characters or more is not taken for a title, and the whole text is drawn
    // plain.
    SetPortTextStyle(0);
    DrawTextInShortRect(text, length, contentRect_, 0);
  }
  if (picture != nullptr) DrawPictureInRect(picture, pictureRect);
  SetPortFontNumber(0);
  SetPortTextSize(0);
  SetPortTextStyle(0);
}

void TVXScrollText::AdvanceScroll() {
  if (GetTicks() - startTick_ <= kCreditsPauseTicks) return;
  ++scrollOffset_;
  // The offset equal to the difference is still shown; one row further starts the next round with
  // a new pause.
  if (scrollOffset_ > contentRect_.Extent(0) - viewRect_.Extent(0)) {
    scrollOffset_ = 0;
    startTick_ = GetTicks();
  }
  ForceRedraw();
}

void TVXScrollText::Draw(const LongRect& rect) {
  if (offscreen_ != nullptr) {
    const int16_t top = animated_ ? scrollOffset_ : 0;
    const ShortRect source{top, 0, int16_t(top + viewRect_.Extent(0)), viewRect_.Extent(1)};
    TransferPortPixelsRect(offscreen_, GetCurrentPort(), source, GetExtentInWindow(), kTransferCopy, nullptr);
  } else {
    PaintRectWithForeColor(GetExtentInWindow());
  }
  // Holding Alt runs the credits on without their pause: each drawing asks
  // for the next.
  if (animated_ && QueryAltKeyState()) {
    // Setting the start 301 ticks back makes the pause test in AdvanceScroll pass, and its redraw
    // brings control here again while Alt is held.
    startTick_ = GetTicks() - kCreditsPauseTicks - 1;
    AdvanceScroll();
  }
  TView::Draw(rect);
}
