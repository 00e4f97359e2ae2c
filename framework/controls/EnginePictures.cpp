/*
 * Draws pictures that answer a press in a dialog. One kind reports its hit at once without
 * tracking, one chooses between two picture resources each time it draws, and one is a button that
 * inverts its inside while pressed. State changes mostly just set a flag and invalidate the view,
 * leaving the visible work to Draw.
 */
#include "framework/controls/EnginePictures.h"

#include "framework/views/TrackingCommand.h"
#include "framework/views/ViewTemplate.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/user/RectPainting.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Picture.h"

namespace {

constexpr int kFewColoursDepth = 4;

ShortRect SizeRect(const TView* view) {
  const LongPoint size = view->GetSize();
  return {0, 0, int16_t(size.v), int16_t(size.h)};
}

int ScreenDepth() {
  DrawingPort* port = GetCurrentPort();
  HDC dc = port != nullptr && port->pixels != nullptr ? port->pixels->dc : nullptr;
  // Without a device context 32 is assumed, so the depth alone never selects the alternate
  // picture.
  return dc != nullptr ? GetDeviceCaps(dc, BITSPIXEL) : 32;
}

}  // namespace

void TNonTrackingPicture::MakeMouseCommand(LongPoint, void*, int32_t) { HandleEvent(GetEventCode(), this, nullptr); }

void TAutoPicture::FinishBuild(TBaseDocument* document) {
  TNonTrackingPicture::FinishBuild(document);
  alternate_ = false;
  baseId_ = PictureId();
  // The alternate must be the resource numbered next: 200 pairs with 201.
  alternateId_ = baseId_ + 1;
}

bool TAutoPicture::ShowsAlternate() { return alternate_ || ScreenDepth() < kFewColoursDepth; }

void TAutoPicture::SetAlternate(bool flag, bool redraw) {
  alternate_ = flag;
  if (redraw) InvalidateRect(GetExtent());
}

void TAutoPicture::Draw(const LongRect& rect) {
  const int32_t wanted = ShowsAlternate() ? alternateId_ : baseId_;
  // The swap asks for no redraw because drawing is already under way, and it is skipped when the
  // right picture is loaded.
  if (wanted != PictureId()) SetPicture(wanted, false);
  TNonTrackingPicture::Draw(rect);
}

TPictureButton::~TPictureButton() {
  if (picture_ != nullptr) MakeHandlePurgeable(picture_);
  picture_ = nullptr;
}

void TPictureButton::ReadClassFields(TStreamBase* stream) { SetPicture(ReadTemplateShort(stream), false); }

void TPictureButton::SetPicture(int32_t id, bool redraw) {
  // The outgoing picture is marked purgeable, so its memory can be reclaimed once this button has
  // moved on.
  if (picture_ != nullptr) MakeHandlePurgeable(picture_);
  picture_ = GetPictureResource(int16_t(id & 0xFFFF));
  if (redraw) InvalidateRect(GetExtent());
}

void TPictureButton::Draw(const LongRect&) {
  DrawPictureInRect(picture_, SizeRect(this));
  if (!pressed_) return;
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return;
  const LongPoint size = GetSize();
  // Leaves a one-pixel border as it was: a button 32 wide and 20 high is inverted from 1,1 to
  // 31,19.
  const RECT inside{1, 1, int(size.h) - 1, int(size.v) - 1};
  InvertRect(port->pixels->dc, &inside);
}

void TPictureButton::SetHilite(bool on, bool redraw) {
  // An unchanged state returns early, which avoids a needless redraw.
  if (pressed_ == on) return;
  pressed_ = on;
  if (redraw) InvalidateRect(GetExtent());
}

void TPictureButton::TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) {
  // Released: the button looks as before, then reports the click when inside.
  if (phase == kTrackEnd) SetHilite(false, true);
  TControl::TrackStep(phase, anchor, previous, current, moved);
}
