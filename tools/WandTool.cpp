/*
 * Builds selections from similar colours, either around a clicked pixel or outward from the
 * present selection. A click goes from MouseDown through NewWandClickCommand to a mask source,
 * which is wrapped in a selection change command and posted. Grow and Similar come in through
 * WandMenus and share ExtendSelectionBySimilarity. Both paths take their channels from
 * WandChannels, and both read the merged sampling flag, which is kept at file level and saved with
 * the tool's settings.
 */
#include "tools/WandTool.h"

#include "framework/commands/EventRecord.h"
#include "framework/dialogs/PreferencesDialogs.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/MenuManager.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "editing/ColorWand.h"
#include "tools/EyedropperTools.h"
#include "editing/MouseSample.h"
#include "editing/SelectionCommands.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

// Lives outside TWandTool, yet ReadSettings, WriteSettings and Reset treat it as one of the tool's
// settings.
bool gSampleMerged = false;

constexpr int16_t kSelectMenuId = 4;
constexpr int16_t kSelectionToolsMenuId = 63;

// Item 101 of list 1001: what a failure of the wand says by default.
constexpr MessageNumber kWandFailureMessage = MakeMessage(1001, 101);

// The channels compared: those shown and targeted, else those shown, else
// those targeted; none raises the silent failure.
ChannelMaskBits WandChannels(TView* view, TImageDocument* document) {
  // With shown bits 0111 and target bits 0100 the result is 0100. With 0011 and 0100 nothing is
  // shared, so the shown 0011 is used. A view that is not a raster view counts its targets as
  // shown.
  const ChannelMaskBits target = ViewTargetMask(view, document);
  ChannelMaskBits shown = target;
  if (auto* raster = dynamic_cast<TRasterView*>(view)) shown = raster->GetShownChannels();
  ChannelMaskBits channels = shown & target;
  if (channels == 0) channels = shown;
  if (channels == 0) channels = target;
  if (channels == 0) RaiseFailure(kNoErr);
  return channels;
}

}  // namespace

bool WandSampleMerged() { return gSampleMerged; }
void SetWandSampleMerged(bool merged) { gSampleMerged = merged; }

TWandTool::TWandTool()
    : TTool(ToolDescription{.code = FourCC("wand"),
                            .version = 2,
                            .minimumVersion = 0,
                            .iconId = 3,
                            .cursorId = 1003,
                            .altCursorId = 1023,
                            .optionsTemplateId = 1450,
                            .nameItem = 6}) {}

void TWandTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  // No stored settings: the same defaults as in Reset, which must be kept in step with these.
  if (reader == nullptr) {
    tolerance_ = 32;
    antiAlias_ = true;
    gSampleMerged = false;
    return;
  }
  // Read in the order WriteSettings writes: tolerance, anti-alias, merged. A stored tolerance of
  // 300 comes back as 255 and one of -5 as 0.
  tolerance_ = reader->ReadShortClamped(0, 255);
  antiAlias_ = reader->ReadBoolean() != 0;
  gSampleMerged = reader->ReadBoolean() != 0;
}

void TWandTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  writer.WriteShort(tolerance_);
  writer.WriteBoolean(antiAlias_ ? 1 : 0);
  writer.WriteBoolean(gSampleMerged ? 1 : 0);
}

void TWandTool::Reset(bool refresh) {
  tolerance_ = 32;
  antiAlias_ = true;
  gSampleMerged = false;
  if (refresh) RefreshOptionsView();
}

void TWandTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr) return;
  const ShortPoint screen{int16_t(event->where.y), int16_t(event->where.x)};
  const LongPoint pixel = view->ViewToImagePoint(ScreenToViewPoint(view, screen));
  TImageDocument* document = ImageDocumentOfView(view);
  // Set before the command is built, because NewWandClickCommand can itself raise failures and
  // they should carry the wand's message.
  DefaultFailureMessage message(kWandFailureMessage);
  PostImageCommand(NewWandClickCommand(view, pixel, CombineModeFromKeys(document, LastModifiers())));
}

TImageCommand* NewWandClickCommand(TView* view, LongPoint pixel, int32_t combineMode) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return nullptr;
  // Tested ahead of the editable check below, so a click beside the image can deselect without
  // passing that check. The result is null when there is nothing to deselect.
  if (!document->BoundsRef().ContainsPoint(pixel))
    return document->HasSelection() ? NewDeselectCommand(document, true) : nullptr;
  if (auto* raster = dynamic_cast<TRasterView*>(view)) RequireEditableImage(raster);
  const int16_t around = EyedropperSampleSize();
  // One pixel as a half-open rectangle, grown on each side by the eyedropper's value. With around
  // = 1, pixel v 10, h 20 becomes rows 9 to 12 and columns 19 to 22, a 3 x 3 area. At pixel 0, 0
  // the intersection cuts it to 2 x 2.
  LongRect click{pixel.v, pixel.h, pixel.v + 1, pixel.h + 1};
  click.Inset(-around, -around);
  click = click.Intersect(document->BoundsRef());
  if (click.IsEmpty()) RaiseFailure(kNoErr);
  const ChannelMaskBits channels = WandChannels(view, document);
  // Tolerance and anti-alias come from the shared tool at the time of the click, not from the
  // caller.
  TWandTool* tool = GetWandTool();
  const MaskSourceRef source = MagicWandAtPoint(document, channels, 0, tool->Tolerance(), tool->AntiAlias(), true,
                                                gSampleMerged, click);
  return NewSelectionChangeCommand(kWandChangeCommand, view, combineMode, source);
}

void ExtendSelectionBySimilarity(CommandNumber command, TView* view, int16_t tolerance, bool antiAlias,
                                 bool connected) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  const ChannelMaskBits channels = WandChannels(view, document);
  // The reference is the present selection instead of a clicked area. The connected flag is what
  // separates Grow from Similar.
  const MaskSourceRef source =
      SimilarSelectionFromSelection(document, channels, 10, tolerance, antiAlias, connected, gSampleMerged);
  PostImageCommand(NewSelectionChangeCommand(command, view, kCombineAdd, source));
}

TWandTool* GetWandTool() {
  static TWandTool tool;
  return &tool;
}

// ---- Menus ----

WandMenus::WandMenus() : TLinkedPrefsUnit(FourCC("    "), 1, "wand-menus") {}

// Enables the wand item for any view with a document, but Grow and Similar under stricter
// conditions. Menu positions count from 1 while the items array counts from 0, hence the position
// - 1 in the search for the submenu.
void WandMenus::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->imageDocument == nullptr) return;
  SetCommandEnabled(kChooseWandCommand, true);
  // The Select menu's item that holds the Selection Tools submenu.
  if (MenuRecord* select = MenuById(kSelectMenuId))
    for (int position = 1; position <= MenuItemCount(select); ++position)
      if (select->items[size_t(position - 1)].submenuId == kSelectionToolsMenuId) MenuEnableItem(select, position);
  // Both commands start from selected pixels and add to them, so they need a selection that still
  // leaves something to add.
  if (state->hasSelection && state->depth == 8 && !state->selectionCoversAll) {
    SetCommandEnabled(kGrowCommand, true);
    SetCommandEnabled(kSimilarCommand, true);
  }
}

bool WandMenus::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  ViewMenuState* state = AsViewMenuState(context);
  // Handled before the state is checked, since choosing a tool needs no view.
  if (command == kChooseWandCommand) {
    SelectTool(GetWandTool());
    return true;
  }
  // False tells the caller that the command is not handled here, so it can be passed on.
  if (command != kGrowCommand && command != kSimilarCommand) return false;
  if (state == nullptr || state->rasterView == nullptr) return false;
  TWandTool* tool = GetWandTool();
  ExtendSelectionBySimilarity(command, state->rasterView, tool->Tolerance(), tool->AntiAlias(),
                              command == kGrowCommand);
  return true;
}

void InstallWandTool() {
  GetToolShortcuts().wand = GetWandTool();
  // The general preferences dialog shows the tolerance and stores an edit.
  PreferencesDialogServices& services = GetPreferencesDialogServices();
  // Both functions fetch the tool when called, so the dialog works on the current tolerance and
  // not on a copy made at installation.
  services.wandTolerance = [] { return int32_t(GetWandTool()->Tolerance()); };
  services.setWandTolerance = [](int32_t tolerance) { GetWandTool()->SetTolerance(int16_t(tolerance)); };
  // Static because the unit has to outlive this call to take part in later menu passes.
  static WandMenus menus;
}
