/*
 * Gives a palette panel its title, its sizes, its place in a floating palette and its saved
 * record. Building a panel enters it in the module's list and takes its size from the template; a
 * palette is made when one is first needed, and the destructor leaves both palette and list. The
 * functions that write and read the record share one layout and have to change together.
 */
#include "imageviews/palettes/PalettePanel.h"

#include "framework/application/ApplicationMenuText.h"
#include "framework/objects/ObjectDeque.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ViewBuilder.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"
#include "toolbox/TextCompare.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteModule.h"

namespace {

CountedString CutToTitle(CountedString text) {
  if (text.Length() > kPanelTitleLength) text.SetLength(kPanelTitleLength);
  return text;
}

}  // namespace

TPalettePanel::TPalettePanel() {
  const ShortRect screen = GetDesktopPort() != nullptr ? GetDesktopPort()->portRect : ShortRect{};
  maximum_ = {int16_t(screen.bottom - screen.top), int16_t(screen.right - screen.left)};
}

TPalettePanel::~TPalettePanel() {
  if (palette_ != nullptr) palette_->RemovePanel(this, false);
  UnlistPanel(this);
}

void TPalettePanel::FinishBuild(TBaseDocument* document) {
  TView::FinishBuild(document);
  InitPanel();
}

// Runs after the inherited build step, when the view has its template size. A second call does not
// list the panel twice, but it sets both sizes back to the current one.
void TPalettePanel::InitPanel() {
  ListPanel(this);
  const LongPoint size = GetSize();
  baseSize_ = {int16_t(size.v), int16_t(size.h)};
  userSize_ = baseSize_;
}

TFloatPalette* TPalettePanel::GetOrCreatePalette() {
  if (palette_ == nullptr) {
    // NewPanelPalette raises a failure instead of returning null, so its result needs no test.
    // AddPanel is relied on to set palette_, which is what the caller gets.
    TFloatPalette* palette = NewPanelPalette();
    palette->AddPanel(this, true, false);
  }
  return palette_;
}

CountedString TPalettePanel::DefaultTitle() const {
  CountedString text(IndexedString(uint16_t(kPanelTitleList), uint16_t(titleIndex_)));
  // Stripped before the cut, so that decorations use up none of the 63 characters.
  StripMenuDecorations(text);
  return CutToTitle(text);
}

void TPalettePanel::GetTitle(CountedString& title) {
  // Kept from the first request on: a later SetTitleIndex leaves it alone, while SetTitle with an
  // empty text takes the new item.
  if (title_.IsEmpty()) title_ = DefaultTitle();
  title = title_;
}

void TPalettePanel::SetTitle(const CountedString& title, bool invalidateTabs) {
  CountedString text = title;
  if (text.IsEmpty()) {
    text = DefaultTitle();
  } else {
    StripMenuDecorations(text);
    text = CutToTitle(text);
  }
  // Compared in its stripped and cut form, the one title_ holds, so an unchanged title causes no
  // redraw.
  if (CompareCountedStrings(text, title_, true) == 0) return;
  title_ = text;
  if (palette_ != nullptr) {
    palette_->SetTitle(title_);
    if (invalidateTabs) palette_->InvalidateTitle();
  }
}

void TPalettePanel::BringToFront() {
  TFloatPalette* palette = GetOrCreatePalette();
  // For the front panel the command is a toggle: it hides an open palette and opens a hidden one.
  if (palette->GetFrontPanel() == this) {
    palette->ToggleShown();
    return;
  }
  palette->ShowPanel(this, true);
  if (palette->IsShown())
    palette->Select();
  else
    palette->ToggleShown();
}

void TPalettePanel::WriteState(TStreamWriter* stream) {
  if (stream == nullptr) return;
  const bool front = palette_ != nullptr && palette_->GetFrontPanel() == this;
  // The record is one byte, the frame as four shorts and the user size as two. Only a front panel
  // adds its palette's state, so a shared palette is written once.
  stream->WriteByte(front ? 1 : 0);
  stream->WriteRect(GetFrame().ToShortRect());
  stream->WriteShort(userSize_.v);
  stream->WriteShort(userSize_.h);
  if (front) palette_->WriteState(stream);
}

void TPalettePanel::ReadState(TStreamReader* stream) {
  if (stream == nullptr) return;
  const uint8_t front = stream->ReadByte();
  // The six shorts are dropped, but must be read to reach the palette part or the owner's next
  // data.
  for (int i = 0; i < 6; ++i) stream->ReadShort();
  if (front != 1) return;
  // The palette part is read and let go: grouping and placement come from
  // the palette arrangement at start-up.
  TFloatPalette* scratch = NewPanelPalette();
  FailureFrame frame;
  if (!frame.Try([&] { scratch->ReadState(stream); })) scratch->Free();
  frame.Pop();
  scratch->Free();
}

void TPalettePanel::Draw(const LongRect& update) {
  Rgb48Color face, fore;
  GetPortForeRGB(fore);
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(RectToWindowShortRect(update));
  SetPortForeRGB(fore);
}

void TPalettePanel::EraseNow() {
  if (!FocusDrawing()) return;
  const ShortRect extent = GetExtentInWindow();
  // Takes the area out of the pending update, since it is filled at once below.
  ValidateShortRect(extent);
  FillShortRectWithBackColor(RectToWindowShortRect(GetExtent()));
}

TPalettePanel* MakePanelFromTemplate(int16_t templateId) {
  TViewBuilder* builder = GetViewBuilder();
  TView* view = builder != nullptr ? builder->CreateViewHierarchy(nullptr, nullptr, templateId, {0, 0}) : nullptr;
  auto* panel = dynamic_cast<TPalettePanel*>(view);
  if (panel == nullptr && view != nullptr) view->Free();
  return panel;
}

void WritePanelStateOrNone(TPalettePanel* panel, TStreamWriter& writer) {
  if (panel != nullptr) {
    panel->WriteState(&writer);
    return;
  }
  // The same layout as WriteState for a panel that is not in front, so ReadState can read either.
  writer.WriteByte(0);
  for (int i = 0; i < 6; ++i) writer.WriteShort(0);
}

LongPoint ScreenToViewPoint(TView* view, ShortPoint screen) {
  view->FocusDrawing();
  // The conversion uses the current port, hence the focus on the view first.
  ScreenPointToLocal(screen);
  return view->WindowToLocalPoint(screen.Packed());
}
