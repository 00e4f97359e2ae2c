/*
 * Builds the tools palette window from its template, records its parts in one shared place, and
 * links its mask and screen-mode buttons with the active image view. A clicked button sends an
 * event to its cluster, which asks the view or a service for the change; the pressed look follows
 * separately, when SetMaskModeDisplay or SetScreenMode pushes the mode back into the cluster. The
 * class names have to be registered before MakeToolsPalette runs. Without a palette the getters
 * return null and the display calls leave the clusters out.
 */
#include "tools/ToolsPalette.h"

#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/ViewTemplate.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/commands/QuickMaskOptions.h"
#include "imagedata/document/ChannelOptions.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/ScreenAreas.h"
#include "toolbox/WindowParts.h"
#include "imageviews/ViewServices.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

constexpr Rgb48Color kPaletteFace{0xC0C0, 0xC0C0, 0xC0C0};

// Borrowed pointers: the last three are views inside the palette and die with it, so the record is
// set and cleared as a whole.
struct PaletteParts {
  TToolsPalette* palette = nullptr;
  TView* swatches = nullptr;
  TMaskModeCluster* mask = nullptr;
  TScreenModeCluster* screen = nullptr;
};

PaletteParts& Parts() {
  static PaletteParts parts;
  return parts;
}

TModeButton* Button(TView* cluster, const char (&id)[5]) {
  return cluster != nullptr ? dynamic_cast<TModeButton*>(cluster->FindSubView(FourCC(id))) : nullptr;
}

// The button among the cluster's that sent the event: its index in the ids.
template <size_t N>
int IndexOfSender(TView* cluster, THandlerNode* source, const FourCharCode (&ids)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (cluster->FindSubView(ids[i]) == source) return int(i);
  return -1;
}

}  // namespace

// ---- TModeButton ----

void TModeButton::ReadClassFields(TStreamBase* stream) {
  TPicture::ReadClassFields(stream);
  // The picture named in the stream is the unpressed one of variant 0; the other pictures are
  // counted from it, so it must be taken after the base class has read its fields.
  baseId_ = int16_t(PictureId());
  variant_ = 0;
  pressed_ = false;
}

void TModeButton::SetPressed(bool pressed) {
  pressed_ = pressed;
  // Pictures come in pairs, unpressed then pressed: with base 100, variant 0 uses 100 and 101,
  // variant 1 uses 102 and 103.
  const int32_t id = baseId_ + variant_ + (pressed ? 1 : 0);
  if (id != PictureId()) SetPicture(id, true);
}

void TModeButton::SetVariant(int16_t variant, bool pressed) {
  variant_ = int16_t(2 * variant);
  SetPressed(pressed);
}

bool TModeButton::HandleMouseDown(LongPoint, void* event, int32_t) {
  // The button does not press itself: the click record goes along as the event's data, and the
  // cluster reads its modifiers and click count.
  HandleEvent(kPictureHitEvent, this, event);
  return true;
}

// ---- TMaskModeCluster ----

void TMaskModeCluster::SetDisplay(int32_t mode, bool marksSelected) {
  mode_ = mode;
  // Mode -1 matches neither button, so both show unpressed.
  if (TModeButton* sele = Button(this, "sele")) sele->SetPressed(mode == 0);
  if (TModeButton* mask = Button(this, "mask")) mask->SetVariant(marksSelected ? 0 : 1, mode == 1);
}

int32_t TMaskModeCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  static constexpr FourCharCode kIds[] = {FourCC("sele"), FourCC("mask")};
  const int b = code == kPictureHitEvent ? IndexOfSender(this, source, kIds) : -1;
  if (b < 0) return TControl::DoEvent(code, source, data);
  const auto* click = static_cast<const EventRecord*>(data);
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  // A failure ends here with its alert, as any failure of a click.
  {
    // Alt and double clicks do not end the handling: if the button is not the current mode's, the
    // mode change below is posted as well.
    if (click != nullptr && (click->modifiers & kAltModifier) != 0) {
      if (document != nullptr) InvertQuickMaskKind(*document);
    } else if (click != nullptr && click->clicks == 2 && (b == mode_ || mode_ == -1)) {
      DoQuickMaskOptions(view);
    }
    // mode_ stays as it is here and changes in SetDisplay, so the buttons show the old mode until
    // the display is updated.
    if (b != mode_ && view != nullptr) {
      const ToolServices& services = GetToolServices();
      const auto& post = b == 1 ? services.postEnterQuickMask : services.postExitQuickMask;
      if (post) post(view);
    }
  }
  return 1;
}

// ---- TScreenModeCluster ----

void TScreenModeCluster::SetDisplay(int32_t mode) {
  mode_ = mode;
  if (TModeButton* norm = Button(this, "norm")) norm->SetPressed(mode == 0);
  if (TModeButton* menu = Button(this, "menu")) menu->SetPressed(mode == 1);
  if (TModeButton* full = Button(this, "full")) full->SetPressed(mode == 2);
}

int32_t TScreenModeCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  static constexpr FourCharCode kIds[] = {FourCC("norm"), FourCC("menu"), FourCC("full")};
  const int b = code == kPictureHitEvent ? IndexOfSender(this, source, kIds) : -1;
  if (b < 0) return TControl::DoEvent(code, source, data);
  // A click on the mode already shown, or with no image view active, is taken without effect.
  if (b != mode_)
    if (TRasterView* view = ActiveImageView()) view->SetScreenMode(b);
  return 1;
}

// ---- TToolsPalette ----

TToolsPalette::~TToolsPalette() {
  PaletteParts& parts = Parts();
  // Keeps the getters from returning a dead window when the palette goes by another way than
  // FreeToolsPalette; a palette that was never recorded leaves the record alone.
  if (parts.palette == this) parts = PaletteParts{};
}

void TToolsPalette::Draw(const LongRect&) {
  Rgb48Color saved;
  GetPortForeRGB(saved);
  SetPortForeRGB(kPaletteFace);
  PaintRectWithForeColor(GetExtentInWindow());
  SetPortForeRGB(saved);
}

bool TToolsPalette::IsLivePoint(LongPoint point) {
  if (!IsDialogSamplingColors()) return false;
  TView* back = FindSubView(FourCC("back"));
  if (back == nullptr) return false;
  // The frame is in the superview's coordinates, so its corner is converted to root coordinates
  // before the comparison; without a superview it is used as it is.
  const LongRect frame = back->GetFrame();
  const LongPoint at = back->GetSuperview() != nullptr ? back->GetSuperview()->LocalToRootPoint({frame.top, frame.left})
                                                        : LongPoint{frame.top, frame.left};
  return point.v >= at.v && point.v < at.v + (frame.bottom - frame.top) && point.h >= at.h &&
         point.h < at.h + (frame.right - frame.left);
}

// ---- The palette ----

TToolsPalette* GetToolsPalette() { return Parts().palette; }
TView* GetToolsPaletteSwatches() { return Parts().swatches; }
TMaskModeCluster* GetMaskModeCluster() { return Parts().mask; }
TScreenModeCluster* GetScreenModeCluster() { return Parts().screen; }

void MakeToolsPalette() {
  if (Parts().palette != nullptr) return;
  TViewBuilder* builder = GetViewBuilder();
  TWindow* window = builder != nullptr ? builder->CreateWindowFromTemplate(kToolsPaletteTemplate, nullptr) : nullptr;
  auto* palette = dynamic_cast<TToolsPalette*>(window);
  if (palette == nullptr) {
    // A window of another class is freed first, since RaiseFailure is relied on not to return: the
    // lines after it use palette unchecked.
    if (window != nullptr) window->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  // Filled in a local copy and published once complete, so the getters do not hand out a palette
  // with parts missing.
  PaletteParts parts;
  parts.palette = palette;
  parts.swatches = palette->FindSubView(FourCC("frbk"));
  parts.mask = dynamic_cast<TMaskModeCluster*>(palette->FindSubView(FourCC("msk!")));
  parts.screen = dynamic_cast<TScreenModeCluster*>(palette->FindSubView(FourCC("mode")));
  if (parts.swatches == nullptr || parts.mask == nullptr || parts.screen == nullptr) {
    palette->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  Parts() = parts;
  parts.mask->SetDisplay(-1, true);
  parts.screen->SetDisplay(0);
}

void FreeToolsPalette() {
  if (TToolsPalette* palette = Parts().palette) {
    // Cleared first, so that the getters return null while the window is being torn down.
    Parts() = PaletteParts{};
    palette->Free();
  }
}

void ShowToolsPalette() {
  TToolsPalette* palette = Parts().palette;
  if (palette == nullptr || palette->IsShown()) return;
  // Runs until the palette is marked placed, so a later showing does not reset its position.
  if (!palette->IsPlaced()) {
    // At the top-left corner of the documents' area.
    ShortRect client;
    GetMdiClientScreenRect(client);
    const ShortPoint inset = palette->ClientInset();
    const LongRect frame = palette->GetFrame();
    // The offset carries the frame to its target: with client.top 50, inset.v 20 and frame.top 10
    // it is 62, giving a top of 72.
    palette->SetFrame(frame.OffsetCopy({client.top + 2 + inset.v - frame.top, client.left + 2 + inset.h - frame.left}),
                      false);
    palette->CancelCentring();
    palette->MarkPlaced();
  }
  palette->KeepOnScreen();
  palette->OpenAndSelect();
}

LongRect GetToolsPaletteFrame() {
  TToolsPalette* palette = Parts().palette;
  if (palette == nullptr || !palette->IsShown()) return {};
  return palette->OuterFrame();
}

void SetMaskModeDisplay(int32_t mode, bool marksSelected) {
  if (TMaskModeCluster* cluster = Parts().mask) cluster->SetDisplay(mode, marksSelected);
}

void SetScreenMode(int32_t mode) {
  ApplyScreenMode(mode);
  if (TScreenModeCluster* cluster = Parts().screen) cluster->SetDisplay(mode);
}

void UpdateMaskModeForActiveView() {
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document == nullptr) {
    TMaskModeCluster* cluster = Parts().mask;
    if (cluster != nullptr && cluster->Mode() != -1) SetMaskModeDisplay(-1, true);
    return;
  }
  SetMaskModeDisplay(document->QuickMaskOn() ? 1 : 0, document->QuickMaskKind() == 1);
}

void InstallToolsPaletteHooks() {
  GetImageViewHooks().setFrameScreenMode = SetScreenMode;
  DialogServiceHooks& dialogs = GetDialogServiceHooks();
  // The hooks look the palette up at each call, so they may be installed before it is made and
  // stay valid after it is freed.
  dialogs.toolsPalette = []() -> TView* { return Parts().palette; };
  dialogs.toolsPaletteFrame = [](RECT& frame) {
    const LongRect f = GetToolsPaletteFrame();
    if (f.IsEmpty()) return false;
    frame = {LONG(f.left), LONG(f.top), LONG(f.right), LONG(f.bottom)};
    return true;
  };
  // A hidden palette takes no part in the frame's layout or drawing.
  GetWindowPartServices().toolsPaletteWindow = []() -> DrawingPort* {
    TToolsPalette* palette = Parts().palette;
    return palette != nullptr && palette->IsShown() ? palette->GetDrawingPort() : nullptr;
  };
}

void RegisterToolsPaletteClasses() {
  RegisterObjectClass<TModeButton>("TModeButton");
  RegisterObjectClass<TMaskModeCluster>("TMaskModeCluster");
  RegisterObjectClass<TScreenModeCluster>("TScreenModeCluster");
  RegisterObjectClass<TToolsPalette>("TToolsPalette");
}
