/*
 * Turns the current selection into a new mask, and connects the selection and matting commands to
 * their menu items, dialogs and stored values. A menu choice runs a dialog on a remembered value,
 * builds a command with it and posts it; the command's Prepare later reads the selection, filters
 * it into a fresh plane and leaves the simplified result in newPlane_. Border has its own Prepare,
 * while Feather, Smooth, Expand and Contract share one and differ in their margin and filter. The
 * matte commands skip the dialog. InstallSelectionModify has to run once so that the preference
 * units exist and the feather service has its hooks.
 */
#include "operations/selection/SelectionModify.h"

#include <numeric>

#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/PlaneMasking.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "operations/filters/AreaFilters.h"
#include "operations/filters/ImageServices.h"
#include "operations/selection/DefringeCommands.h"
#include "appframe/MenuManager.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "editing/MaskSources.h"
#include "editing/Defringe.h"
#include "editing/MaskSpread.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

// The selection's plane, or a plane of 255 over its rectangle when it has
// none of its own.
PlaneRef SelectionPlane(const PlaneRef& plane, const LongRect& rect) {
  if (plane) return plane;
  PlaneRef whole = NewSingleBlockPlane(rect, 8, 255);
  return whole;
}

LongRect Grown(LongRect rect, int32_t by) {
  rect.Inset(-by, -by);
  return rect;
}

}  // namespace

// ---- Border ----

void TBorderCommand::Prepare() {
  TProgressTask task{int32_t(GetCommandNumber())};
  TImageDocument* document = Document();
  // step is the level lost per pixel of distance, and margin is how often it fits into 255. Width
  // 4 gives 127 / 2 + 1 = 64 and a margin of 3; width 1 gives 128 and 1; width 64 gives 4 and 63.
  // The added 1 keeps step above zero and the margin from growing past what the width needs.
  const int16_t step = int16_t(127 / ((width_ + 1) / 2) + 1);
  const int16_t margin = int16_t(255 / step);
  LongRect selected;
  PlaneRef plane;
  bool plain = false;
  document->GetSelectionAreaClipped(selected, plane, plain);
  const LongRect image = document->BoundsRef();
  // One pixel more than the selection on each side, so the contour filter also covers the ring
  // just outside the edge. The image bounds cut it off where the selection touches them.
  const LongRect inner = Grown(selected, 1).Intersect(image);
  const LongRect outer = Grown(inner, margin).Intersect(image);
  newPlane_.Clear();
  // With no area inside the image, newPlane_ stays null.
  if (outer.IsEmpty()) return;
  PlaneRef band = NewTiledPlane(outer, 8);
  band->FillAll(0);
  // An odd width starts from the one-pixel ring just inside the edge, an
  // even width from the two pixels across it.
  uint8_t identity[256];
  // The table sends every value to itself, so it leaves levels unchanged.
  std::iota(identity, identity + 256, 0);
  // The edge normally runs between levels 127 and 128. If the document calls its selection empty,
  // the threshold drops to 1. For an even width the outside level is one lower, 127 or 0; for an
  // odd width it is -1, which no pixel can have.
  const int16_t insideLevel = document->SelectionIsEmpty() ? 1 : 128;
  const int16_t outsideLevel = width_ % 2 == 0 ? int16_t(insideLevel - 1) : int16_t(-1);
  {
    TProgressRange range(0.5);
    RunContourFilter(SelectionPlane(plane, selected), band, inner, insideLevel, outsideLevel, identity, 0);
  }
  {
    TProgressRange range(0.9);
    // The contour alone is at most two pixels wide; this pass widens it into the soft band, which
    // is why band was allocated with the margin around it.
    SpreadDown(band, step);
  }
  SimplifyMaskPlane(newPlane_, band);
}

TBorderCommand* NewBorderCommand(TView* view, int16_t width) {
  return InitializedCommand(new TBorderCommand, [&](TBorderCommand* c) {
    c->Init(kBorderCommand, view, true);
    c->SetWidth(width);
  });
}

// ---- Feather, Smooth, Expand, Contract ----

void TModifySelectionCommand::Prepare() {
  TProgressTask task{int32_t(GetCommandNumber())};
  TImageDocument* document = Document();
  LongRect selected;
  PlaneRef plane;
  bool plain = false;
  document->GetSelectionArea(selected, plane, plain);
  plane = SelectionPlane(plane, selected);
  const LongRect image = document->BoundsRef();
  // One flag serves all four sides: touching or passing a single image edge is enough to set it to
  // -1.
  const int16_t edge = selected.left <= image.left || selected.top <= image.top || selected.right >= image.right ||
                               selected.bottom >= image.bottom
                           ? int16_t(-1)
                           : int16_t(0);
  // The result is sized from the old selection before any ring is added, so the ring does not
  // enlarge it. Smooth and Contract have a margin of 0 and cannot reach outside the old rectangle.
  const LongRect result = Grown(selected, KernelMargin()).Intersect(image);
  newPlane_.Clear();
  // Stops the command with a failure that carries no error code, so it does not go on with an
  // empty mask.
  if (result.IsEmpty()) RaiseFailure(kNoErr);
  PlaneRef mask = NewTiledPlane(result, 8);
  mask->FillAll(0);
  if (edge == -1) {
    // Beyond the image's edges the selection repeats its edge pixels; on
    // its other sides one ring of 0 lies around it.
    const LongRect inside = selected.Intersect(image);
    if (inside.IsEmpty()) RaiseFailure(kNoErr);
    // Growing and then clipping adds the ring only on sides away from the image's edge. In an
    // image of 100 columns, a selection over columns 0 to 40 becomes 0 to 41: nothing is added on
    // the left, where the edge pixels must repeat.
    const LongRect ringed = Grown(inside, 1).Intersect(image);
    // A selection that covers the whole image gains no ring, so its plane is used as it is.
    if (ringed != selected) {
      PlaneRef bordered = NewTiledPlane(ringed, 8);
      bordered->FillAll(0);
      // The copy is limited to where the old plane has pixels; the rest of the new plane keeps its
      // 0.
      plane->CopyTo(bordered, inside.Intersect(plane->Bounds()), false);
      plane = bordered;
      selected = ringed;
    }
  }
  FilterMask(plane, mask, result, edge);
  SimplifyMaskPlane(newPlane_, mask);
}

// Asks for the kernel size with the same radius that FilterMask convolves with, so the result
// rectangle matches the blur's reach.
int16_t TFeatherCommand::KernelMargin() { return CallKernelSizeService(radius_, true); }

void TFeatherCommand::FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect,
                                 int16_t edge) {
  ConvolveChannel(source, destination, rect, radius_, true, edge);
}

void TSmoothCommand::FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect,
                                int16_t edge) {
  RunRadiusAreaFilter(source, destination, rect, radius_, edge);
}

void TExpandCommand::FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect,
                                int16_t edge) {
  RunAreaFilterExpand(source, destination, rect, amount_, edge, true);
}

void TContractCommand::FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect,
                                  int16_t edge) {
  RunAreaFilterContract(source, destination, rect, amount_, edge, true);
}

TFeatherCommand* NewFeatherCommand(TView* view, int16_t radius) {
  return InitializedCommand(new TFeatherCommand, [&](TFeatherCommand* c) {
    c->Init(kFeatherCommand, view, true);
    // The radius becomes 16.16 fixed point: 5 pixels turn into 327680.
    c->SetRadius(Deviation(int32_t(radius) << 16));
  });
}

TSmoothCommand* NewSmoothCommand(TView* view, int16_t radius) {
  return InitializedCommand(new TSmoothCommand, [&](TSmoothCommand* c) {
    c->Init(kSmoothCommand, view, true);
    c->SetRadius(radius);
  });
}

TExpandCommand* NewExpandCommand(TView* view, int16_t amount) {
  return InitializedCommand(new TExpandCommand, [&](TExpandCommand* c) {
    c->Init(kExpandCommand, view, true);
    c->SetAmount(amount);
  });
}

TContractCommand* NewContractCommand(TView* view, int16_t amount) {
  return InitializedCommand(new TContractCommand, [&](TContractCommand* c) {
    c->Init(kContractCommand, view, true);
    c->SetAmount(amount);
  });
}

// ---- The value dialog ----

namespace {

// The units are function statics, so the first call builds all six, whichever key it asks for. An
// unknown key falls back to the Border position.
TDialogPosition& PositionUnit(FourCharCode key) {
  static TDialogPosition border(FourCC("sbdL")), feather(FourCC("feaL")), smooth(FourCC("smoL")),
      expand(FourCC("expL")), contract(FourCC("cntL")), defringe(FourCC("defL"));
  for (TDialogPosition* unit : {&border, &feather, &smooth, &expand, &contract, &defringe})
    if (unit->Key() == key) return *unit;
  return border;
}

}  // namespace

void RunValueDialog(int16_t templateId, FourCharCode positionKey, FourCharCode itemKey, int16_t& value,
                    int16_t minimum, int16_t maximum) {
  TTemplateWindow window(templateId);
  auto* dialog = dynamic_cast<TTGDialog*>(window.Get());
  // The template has to produce a TTGDialog, since the fixed-point item calls below exist on that
  // type.
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  dialog->SetFixedPointDecimals(itemKey, 0);
  dialog->SetFixedPointRange(itemKey, minimum, maximum);
  dialog->SetFixedPointActive(itemKey, true);
  dialog->SetFixedPointValue(itemKey, value, false);
  PositionUnit(positionKey).PoseModalExpectOK(dialog);
  // Reached only after OK. Any other ending leaves through a failure, so the caller's value stays
  // unchanged and no command is posted after it.
  value = int16_t(dialog->GetFixedPointValue(itemKey));
}

// ---- The 'sele' unit and the menus ----

SelectModifyBehaviour::SelectModifyBehaviour() : TLinkedPrefsUnit(FourCC("sele"), 8, "sele") {}

// A null reader means there is no stored block, and the defaults are set. Stored values are
// clamped to the same ranges the dialogs allow, so a damaged block cannot bring in a width of 0,
// which would make the Border step divide by zero.
void SelectModifyBehaviour::ReadBlock(TStreamReader* reader) {
  if (reader == nullptr) {
    defringeWidth = 1;
    borderWidth = 4;
    featherRadius = 5;
    smoothRadius = 1;
    expandAmount = 1;
    contractAmount = 1;
    return;
  }
  defringeWidth = reader->ReadShortClamped(1, 64);
  borderWidth = reader->ReadShortClamped(1, 64);
  featherRadius = reader->ReadShortClamped(1, 250);
  smoothRadius = reader->ReadShortClamped(1, 16);
  expandAmount = reader->ReadShortClamped(1, 16);
  contractAmount = reader->ReadShortClamped(1, 16);
}

// The values are written as bare shorts without tags, so this order must match ReadBlock exactly;
// swapping two would load one setting into another.
void SelectModifyBehaviour::WriteBlock(TStreamWriter& writer) {
  for (int16_t value : {defringeWidth, borderWidth, featherRadius, smoothRadius, expandAmount, contractAmount})
    writer.WriteShort(value);
}

// Items are only enabled here, not disabled, so a return leaves the remaining ones in the state
// they already had.
void SelectModifyBehaviour::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->imageDocument == nullptr) return;
  if (state->hasSelection) {
    SetCommandEnabled(kBorderCommand, true);
    // Border still has an edge to follow when everything is selected, while the other four are
    // offered only for a partial selection.
    if (!state->selectionCoversAll)
      for (CommandNumber command : {kFeatherCommand, kSmoothCommand, kExpandCommand, kContractCommand})
        SetCommandEnabled(command, true);
  }
  // Defringe and the mattes: on a float that holds the targets, or without
  // a selection on a transparent layer whose channels are targeted.
  ErrorCode alert = 0;
  // These commands allocate 8-bit planes, so other depths are turned away. The alert code is not
  // shown, because this only decides the menu state.
  if (state->depth != 8 || state->rasterView == nullptr || !CheckChannelTarget(state->rasterView, alert)) return;
  const bool onLayer = !state->hasSelection && !state->noLayerList && state->hasTransparency &&
                       state->targetsWithinLayerChannels;
  if (!state->floatHasTargets && !onLayer) return;
  for (CommandNumber command : {kMattingMenuCommand, kDefringeCommand, kRemoveBlackMatteCommand,
                                kRemoveGreyMatteCommand, kRemoveWhiteMatteCommand})
    SetCommandEnabled(command, true);
}

// Returns true for a command handled here and false otherwise. Each dialog writes straight into
// the remembered field, so the accepted value is both stored for next time and passed to the
// command.
bool SelectModifyBehaviour::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return false;
  TView* view = state->rasterView;
  switch (command) {
    case kBorderCommand:
      RunValueDialog(kBorderDialogTemplate, FourCC("sbdL"), FourCC("wide"), borderWidth, 1, 64);
      PostImageCommand(NewBorderCommand(view, borderWidth));
      return true;
    case kFeatherCommand:
      RunValueDialog(kFeatherDialogTemplate, FourCC("feaL"), FourCC("rad "), featherRadius, 1, 250);
      PostImageCommand(NewFeatherCommand(view, featherRadius));
      return true;
    case kSmoothCommand:
      RunValueDialog(kSmoothDialogTemplate, FourCC("smoL"), FourCC("rad "), smoothRadius, 1, 16);
      PostImageCommand(NewSmoothCommand(view, smoothRadius));
      return true;
    case kExpandCommand:
      RunValueDialog(kExpandDialogTemplate, FourCC("expL"), FourCC("wide"), expandAmount, 1, 16);
      PostImageCommand(NewExpandCommand(view, expandAmount));
      return true;
    case kContractCommand:
      RunValueDialog(kContractDialogTemplate, FourCC("cntL"), FourCC("wide"), contractAmount, 1, 16);
      PostImageCommand(NewContractCommand(view, contractAmount));
      return true;
    case kDefringeCommand: {
      RunValueDialog(kDefringeDialogTemplate, FourCC("defL"), FourCC("wide"), defringeWidth, 1, 64);
      // Decided after the dialog has closed, with the same FloatHasChannels test the matte command
      // makes in its own Prepare.
      const bool onFloat = state->imageDocument->FloatHasChannels(state->targetMask);
      PostImageCommand(onFloat ? NewDefringeFloatCommand(kDefringeCommand, view, defringeWidth, kNothingCoveredError)
                               : NewDefringeLayerCommand(kDefringeCommand, view, defringeWidth, kNothingCoveredError));
      return true;
    }
    case kRemoveBlackMatteCommand:
    case kRemoveGreyMatteCommand:
    case kRemoveWhiteMatteCommand:
      PostImageCommand(NewMatteCommand(CommandNumber(command), view));
      return true;
    default: return false;
  }
}

SelectModifyBehaviour& GetSelectModifyBehaviour() {
  static SelectModifyBehaviour unit;
  return unit;
}

// Building the units early makes them exist before their first use from a menu.
void InstallSelectionModify() {
  GetSelectModifyBehaviour();
  PositionUnit(FourCC("sbdL"));
  FeatherService& feather = GetFeatherService();
  // The service uses the same kernel size and convolution as the Feather command, but with an edge
  // flag of 0, so edge pixels are not repeated beyond the image.
  feather.kernelMargin = [](Fixed radius) { return int32_t(CallKernelSizeService(radius, true)); };
  feather.blur = [](const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, Fixed radius) {
    ConvolveChannel(source, destination, rect, radius, true, 0);
  };
}
