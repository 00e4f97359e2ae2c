/*
 * Reads picture, icon and pattern controls from a view template and shows them, either by drawing
 * or through a child window. Pictures and patterns are drawn by the view from resources, while
 * icons and bitmap buttons hand the work to a Win32 window made here. A picture handle is made
 * purgeable when the control lets go of it, not disposed; a pattern is loaded and disposed within
 * each draw.
 */
#include "framework/controls/PictureControls.h"

#include "framework/views/ViewTemplate.h"
#include "framework/views/WindowRoutines.h"
#include "platform/user/Message.h"
#include "platform/user/Static.h"
#include "platform/user/WindowManager.h"
#include "toolbox/Failure.h"
#include "toolbox/PatternPixels.h"
#include "toolbox/Picture.h"

namespace {

constexpr const char* kBitmapButtonClass = "BmpButt";
constexpr UINT kBitmapButtonSetBitmaps = 0x4CC;
constexpr int32_t kCheckedButtonPicture = 1760;
constexpr int32_t kUncheckedButtonPicture = 1761;
constexpr uint32_t kFirstButtonStyle = 90;

HWND OwnWindow(const TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }

// ShortRect takes top, left, bottom, right, so the vertical size comes before the horizontal one.
ShortRect SizeRect(const TView* view) {
  const LongPoint size = view->GetSize();
  return {0, 0, int16_t(size.v), int16_t(size.h)};
}

}  // namespace

// ---------------------------------------------------------------------------
// TPicture

TPicture::~TPicture() {
  if (picture_ != nullptr) MakeHandlePurgeable(picture_);
  picture_ = nullptr;
}

void TPicture::ReadClassFields(TStreamBase* stream) { SetPicture(ReadTemplateShort(stream), false); }

// The whole id is remembered, but only its low 16 bits choose the resource.
void TPicture::SetPicture(int32_t id, bool redraw) {
  pictureId_ = id;
  if (picture_ != nullptr) MakeHandlePurgeable(picture_);
  picture_ = GetPictureResource(int16_t(id & 0xFFFF));
  if (redraw) InvalidateRect(GetExtent());
}

void TPicture::AttachPort(DrawingPort* port) {
  TControl::AttachPort(port);
  AttachControlWindow(port, false);
}

void TPicture::Draw(const LongRect&) { DrawPictureInRect(picture_, SizeRect(this)); }

void TPicture::CreatePeerWindow(int32_t id) {
  // The check comes before any state changes, as the style below is computed from the id and fits
  // just these two pictures.
  if (id != kCheckedButtonPicture && id != kUncheckedButtonPicture) RaiseFailure(kUnimplemented, 0);
  // Picture 1760 gives style 90 and picture 1761 gives 91.
  const uint32_t style = kFirstButtonStyle + uint32_t(id - kCheckedButtonPicture);
  pictureId_ = id;
  SetEventCode(3);
  // A control that already has its window keeps it and is only sent the new style; a second window
  // is not created.
  if (HWND own = OwnWindow(this)) {
    SendMessage(own, kBitmapButtonSetBitmaps, WPARAM(style), 0x10000);
    return;
  }
  LongRect frame = GetFrame();
  FrameToWindowClient(this, frame);
  if (HWND own = CreateControlChildWindow(this, kBitmapButtonClass, "", style | ShownAndDimmedStyle(), frame,
                                          NextControlIdentifier()))
    SetWindowHandle(own);
}

// ---------------------------------------------------------------------------
// TIcon

void TIcon::ReadClassFields(TStreamBase* stream) {
  // The value is dropped, but it must still be read so that the next read finds the icon kind.
  ReadTemplateShort(stream);  // not used
  kind_ = ReadTemplateShort(stream);
  LPCSTR icon = kind_ == 1 ? IDI_ASTERISK : kind_ == 2 ? IDI_EXCLAMATION : nullptr;
  if (icon == nullptr) RaiseFailure(kUnimplemented, 0);
  LongRect frame = GetFrame();
  FrameToWindowClient(this, frame);
  HWND own = CreateControlChildWindow(this, kStaticClassName, "", SS_ICON | ShownAndDimmedStyle(), frame,
                                      NextControlIdentifier());
  // Without a window the control keeps its kind but shows nothing, since the class has no drawing
  // of its own.
  if (own == nullptr) return;
  SetWindowHandle(own);
  SendMessage(own, STM_SETICON, reinterpret_cast<WPARAM>(LoadSystemIcon(icon)), 0);
}

void TIcon::AttachPort(DrawingPort* port) {
  TControl::AttachPort(port);
  AttachControlWindow(port);
}

// ---------------------------------------------------------------------------
// TSmallIcon and TPattern

void TSmallIcon::ReadClassFields(TStreamBase* stream) { id_ = ReadTemplateShort(stream); }

void TPattern::ReadClassFields(TStreamBase* stream) {
  // One template value fills both bytes; just its low 8 bits are kept.
  first_ = second_ = uint8_t(ReadTemplateShort(stream) & 0xFF);
  SetPattern(ReadTemplateShort(stream), false);
}

void TPattern::SetPattern(int16_t id, bool redraw) {
  patternId_ = id;
  if (redraw) InvalidateRect(GetExtent());
}

void TPattern::Draw(const LongRect&) {
  // The pattern is looked up by id at each draw, so SetPattern needs to store only the number. An
  // id that yields no pattern leaves the extent unpainted.
  PixelPatternRecord* pattern = LoadPixelPattern(patternId_);
  if (pattern == nullptr) return;
  FillRectWithPixelPattern(GetExtentInWindow(), pattern);
  DisposePixelPattern(pattern);
}
