/*
 * Decides which adjustments a view may use and turns a chosen menu item into a posted command.
 * EnabledAdjustmentCommands feeds both SetupMenus and DoMenuCommand, so the menu and the dispatch
 * follow the same rules. Adjustments with a dialog share TAdjustmentMenuCommand::DoIt: a subclass
 * supplies the command, template, window position and preview flag, and the command previewed in
 * the dialog is then posted. Invert and instant fix are posted without a dialog, and equalize
 * first computes its table from a histogram. InstallAdjustments sets up the units, position
 * records and dialog classes.
 */
#include "operations/adjustments/AdjustmentMenus.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/MenuServices.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/PreviewFilterDialog.h"
#include "operations/adjustments/AdjustmentDialog.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/BalanceDialog.h"
#include "operations/adjustments/BrightnessDialog.h"
#include "operations/adjustments/HueSaturationDialog.h"
#include "operations/adjustments/LevelsDialog.h"
#include "operations/adjustments/MapDialogs.h"
#include "operations/adjustments/AutoLevels.h"
#include "operations/adjustments/BrightnessContrast.h"
#include "operations/adjustments/ColorBalance.h"
#include "operations/adjustments/Histogram.h"
#include "operations/adjustments/HueSaturation.h"
#include "operations/adjustments/Levels.h"
#include "operations/adjustments/TableAdjustments.h"
#include "appframe/MenuManager.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

// Menu texts of the equalize item: without and with a partial selection.
constexpr uint16_t kMenuTextsList = 1004;
constexpr uint16_t kEqualizeItem = 13;
constexpr uint16_t kEqualizeSelectionItem = 14;
// Items of submenus that this program's menus do not show.
constexpr CommandNumber kAdjustSubmenuCommand = 1700;
constexpr CommandNumber kMapSubmenuCommand = 1802;
constexpr CommandNumber kCurvesCommand = 1806;
constexpr CommandNumber kSelectiveColorCommand = 1807;

// A selection that covers everything counts as no selection, so it restricts nothing.
bool PartialSelection(const ViewMenuState& state) { return state.hasSelection && !state.selectionCoversAll; }

TDialogPosition& Position(FourCharCode key) {
  // One record per key for the run, made at start-up.
  static std::vector<std::pair<FourCharCode, TDialogPosition*>> records;
  for (auto& [k, record] : records)
    if (k == key) return *record;
  // Each record is allocated on its own, so references handed out earlier stay valid when the
  // vector grows. The records are never freed.
  records.emplace_back(key, new TDialogPosition(key));
  return *records.back().second;
}

// Works for a command class with a default constructor and an Init that needs only the view.
template <class Command>
void PostFor(TRasterView* view) {
  auto* command = new Command;
  command->Init(view);
  PostImageCommand(command);
}

}  // namespace

// The checks run from general to specific, and each early return fixes the list for its case.
// Depth decides first, then whether the composite or single channels are targeted, then the mode.
std::vector<CommandNumber> EnabledAdjustmentCommands(const ViewMenuState& state) {
  if (!state.targetsEditable || state.imageDocument == nullptr) return {};
  // A partial selection limits only continuous-tone targets: an indexed
  // colour table would change outside it.
  if (state.colourMode == 0 && PartialSelection(state)) return {};
  // 16-bit targets get this short list alone; none of the rules below add to it.
  if (state.depth == 16) return {kAdjustmentMenuCommand, kInstantFixCommand, kLevelsCommand, kMapSubmenuCommand};
  std::vector<CommandNumber> enabled = {kAdjustSubmenuCommand, kInvertCommand};
  // Depths other than 8 and 16 stop at the submenu and invert. For a 1-bit document
  // PostInvertCommand then picks the bitmap version.
  if (state.depth != 8) return enabled;
  enabled.insert(enabled.end(), {kEqualizeCommand, kPosterizeCommand, kThresholdCommand, kAdjustmentMenuCommand,
                                 kInstantFixCommand, kLevelsCommand, kMapSubmenuCommand, kBrightnessContrastCommand});
  const int32_t mode = state.mode;
  if (state.targetsComposite) {
    // The colour commands need the whole composite in a colour mode. An 8-bit CMYK composite gains
    // all three plus selective colour and curves, while a composite in a mode outside these lists
    // gains only curves.
    if (mode == kModeIndexed || mode == kModeRGB || mode == kModeCMYK || mode == kModeLab)
      enabled.insert(enabled.end(), {kColorBalanceCommand, kHueSaturationCommand, kDesaturateCommand});
    if (mode == kModeRGB || mode == kModeCMYK) enabled.push_back(kSelectiveColorCommand);
    enabled.push_back(kCurvesCommand);
  } else if (CountBits(state.targetMask) == 1) {
    enabled.push_back(kCurvesCommand);
  }
  return enabled;
}

// ---- 'adju' ----

TAdjustPrefsUnit::TAdjustPrefsUnit() : TLinkedPrefsUnit(FourCC("adju"), kVersion, "adju") {}

void TAdjustPrefsUnit::ReadBlock(TStreamReader* reader) {
  // A null reader means there is no block to read, so the parameters are reset instead of keeping
  // whatever they held.
  if (reader == nullptr)
    ResetAutoLevelsParameters();
  else
    ReadAutoLevelsParameters(*reader);
}

void TAdjustPrefsUnit::WriteBlock(TStreamWriter& writer) { WriteAutoLevelsParameters(writer); }

void TAdjustPrefsUnit::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr) return;
  const std::vector<CommandNumber> enabled = EnabledAdjustmentCommands(*state);
  // The item's wording matters only while it can be chosen, so it is set just in that case, by
  // whether the selection is partial.
  if (std::find(enabled.begin(), enabled.end(), kEqualizeCommand) != enabled.end())
    SetCommandTextFromListChoice(kEqualizeCommand, kMenuTextsList, kEqualizeItem, kEqualizeSelectionItem,
                                 PartialSelection(*state));
  // This loop only turns items on. A command missing from the list keeps the state it had on
  // entry.
  for (CommandNumber command : enabled) GetMenuServices().SetCommandEnabled(command, true);
}

bool TAdjustPrefsUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return false;
  TRasterView* view = state->rasterView;
  const std::vector<CommandNumber> enabled = EnabledAdjustmentCommands(*state);
  // Availability is worked out again from the current state, so a command that arrives by another
  // way than an enabled menu item is still held to the rules.
  const bool isEnabled = std::find(enabled.begin(), enabled.end(), command) != enabled.end();
  switch (command) {
    case kInvertCommand:
      // A known command that is disabled still returns true: it counts as handled and simply does
      // nothing. False is left for numbers that this unit does not deal with.
      if (isEnabled) PostInvertCommand(view);
      return true;
    case kEqualizeCommand:
      if (isEnabled) PostFor<TEqualizeMenuCommand>(view);
      return true;
    case kThresholdCommand:
      if (isEnabled) PostFor<TThresholdMenuCommand>(view);
      return true;
    case kPosterizeCommand:
      if (isEnabled) PostFor<TPosterizeMenuCommand>(view);
      return true;
    case kBrightnessContrastCommand:
      if (isEnabled) PostFor<TBrightnessMenuCommand>(view);
      return true;
    case kLevelsCommand:
      if (isEnabled) PostFor<TLevelsMenuCommand>(view);
      return true;
    case kColorBalanceCommand:
      if (isEnabled) PostFor<TColorBalanceMenuCommand>(view);
      return true;
    case kHueSaturationCommand:
      if (isEnabled) PostFor<THueSaturationMenuCommand>(view);
      return true;
    case kInstantFixCommand:
      if (isEnabled) PostInstantFixCommand(view);
      return true;
    default:
      return false;
  }
}

// The unit is constructed on the first call, which InstallAdjustments makes at start-up; later
// calls return the same object.
TAdjustPrefsUnit& AdjustPrefsUnit() {
  static TAdjustPrefsUnit unit;
  return unit;
}

void InstallAdjustments() {
  // The result is ignored on purpose, since the call is made for the construction it triggers.
  AdjustPrefsUnit();
  AdjustSettingsUnit();
  MapSettingsUnit();
  LevelsSettingsUnit();
  // Creates the six position records in advance, so the DialogPosition methods find theirs. A new
  // dialog adjustment needs its key added here.
  for (FourCharCode key : {FourCC("brcn"), FourCC("cbal"), FourCC("hsat"), FourCC("levL"), FourCC("thrL"), FourCC("posL")})
    Position(key);
  InstallAdjustmentDialogs();
}

// ---- Posting ----

void PostInvertCommand(TRasterView* view) {
  // One-bit documents have their own invert command in place of the table-based one used for other
  // depths.
  if (view->Document()->Depth() == 1) {
    auto* command = new TBitmapInvertCommand;
    InitializedCommand(command, [&](TBitmapInvertCommand* c) { c->Init(view); });
    PostImageCommand(command);
    return;
  }
  auto* command = new TInvertCommand;
  command->Init(view);
  PostImageCommand(command);
}

void PostInstantFixCommand(TRasterView* view) {
  auto* command = new TInstantFixCommand;
  command->Init(view);
  PostImageCommand(command);
}

// ---- Menu commands ----

namespace {

// Given to OpenPreviewDialogWindow as the test for the dialog it opens. A null pointer gives false
// as well.
bool IsAdjustmentDialog(TPreviewFilterDialog* dialog) { return dynamic_cast<TAdjustmentDialog*>(dialog) != nullptr; }

}  // namespace

void TAdjustmentMenuCommand::Init(TRasterView* view) {
  // The dialog adjustments share this one number for the menu step; the command made by
  // NewAdjustment is a separate object that does the image work.
  InitUndoableCommand(kAdjustmentMenuCommand, gApplication, false, false, nullptr);
  view_ = view;
}

void TAdjustmentMenuCommand::DoIt() {
  TAdjustmentCommand* command = NewAdjustment();
  {
    // Cancel and failures take the preview out of the document.
    FailureCleanup dropIt([&] {
      // The preview has to be withdrawn while the command still exists, because the command itself
      // takes it out; only then is it freed.
      command->Preview(false);
      command->Free();
    });
    TPreviewFilterDialog* dialog = OpenPreviewDialogWindow(DialogTemplate(), IsAdjustmentDialog);
    dialog->RunPreviewDialog(view_, command, DialogPosition(), PreviewSetting());
    // After a normal return the cleanup is withdrawn, so the command outlives this block and can
    // be posted below.
    dropIt.Unregister();
  }
  PostImageCommand(command);
}

TAdjustmentCommand* TBrightnessMenuCommand::NewAdjustment() {
  auto* command = new TBrightnessContrastCommand;
  // The null source makes this the full command rather than a reduced clone of another one. The
  // other NewAdjustment methods pass null for the same reason.
  command->Init(View(), nullptr);
  return command;
}
int16_t TBrightnessMenuCommand::DialogTemplate() const { return kBrightnessDialogTemplate; }
TDialogPosition& TBrightnessMenuCommand::DialogPosition() const { return Position(FourCC("brcn")); }
// A reference into the settings unit, so the dialog works on the stored flag itself. Levels keeps
// its flag in its own unit, and threshold and posterize keep theirs in the map settings.
uint8_t& TBrightnessMenuCommand::PreviewSetting() const { return AdjustSettingsUnit().brightnessPreview; }

TAdjustmentCommand* TLevelsMenuCommand::NewAdjustment() {
  auto* command = new TLevelsCommand;
  command->Init(kLevelsCommand, View(), nullptr);
  return command;
}
int16_t TLevelsMenuCommand::DialogTemplate() const { return kLevelsDialogTemplate; }
TDialogPosition& TLevelsMenuCommand::DialogPosition() const { return Position(FourCC("levL")); }
uint8_t& TLevelsMenuCommand::PreviewSetting() const { return LevelsSettingsUnit().preview; }

TAdjustmentCommand* TColorBalanceMenuCommand::NewAdjustment() {
  auto* command = new TColorBalanceCommand;
  const bool lab = View()->Document()->Mode() == kModeLab;
  // Lab documents preserve luminosity regardless of the remembered setting; other modes follow the
  // last choice. With the setting at 0, an RGB document passes false and a Lab one still passes
  // true.
  command->Initialize(View(), lab || AdjustSettingsUnit().lastPreserveLuminosity != 0, nullptr);
  return command;
}
int16_t TColorBalanceMenuCommand::DialogTemplate() const { return kBalanceDialogTemplate; }
TDialogPosition& TColorBalanceMenuCommand::DialogPosition() const { return Position(FourCC("cbal")); }
uint8_t& TColorBalanceMenuCommand::PreviewSetting() const { return AdjustSettingsUnit().balancePreview; }

TAdjustmentCommand* THueSaturationMenuCommand::NewAdjustment() {
  auto* command = new THueSaturationCommand;
  command->Init(View(), nullptr);
  return command;
}
int16_t THueSaturationMenuCommand::DialogTemplate() const { return kHueSaturationDialogTemplate; }
TDialogPosition& THueSaturationMenuCommand::DialogPosition() const { return Position(FourCC("hsat")); }
uint8_t& THueSaturationMenuCommand::PreviewSetting() const { return AdjustSettingsUnit().hueSaturationPreview; }

TAdjustmentCommand* TThresholdMenuCommand::NewAdjustment() {
  auto* command = new TThresholdCommand;
  command->Init(View(), nullptr);
  return command;
}
int16_t TThresholdMenuCommand::DialogTemplate() const { return kThresholdDialogTemplate; }
TDialogPosition& TThresholdMenuCommand::DialogPosition() const { return Position(FourCC("thrL")); }
uint8_t& TThresholdMenuCommand::PreviewSetting() const { return MapSettingsUnit().thresholdPreview; }

TAdjustmentCommand* TPosterizeMenuCommand::NewAdjustment() {
  auto* command = new TPosterizeCommand;
  command->Init(View(), nullptr);
  return command;
}
int16_t TPosterizeMenuCommand::DialogTemplate() const { return kPosterizeDialogTemplate; }
TDialogPosition& TPosterizeMenuCommand::DialogPosition() const { return Position(FourCC("posL")); }
uint8_t& TPosterizeMenuCommand::PreviewSetting() const { return MapSettingsUnit().posterizePreview; }

void TEqualizeMenuCommand::Init(TRasterView* view) {
  InitUndoableCommand(kEqualizeCommand, gApplication, false, false, nullptr);
  view_ = view;
}

// Equalize has no preview dialog. It measures the targets, builds the table, asks about the
// selection if there is one and then posts the command.
void TEqualizeMenuCommand::DoIt() {
  TImageDocument* document = view_->Document();
  const bool selection = document->HasSelection();
  const ChannelMaskBits target = ViewTargetMask(view_, document);
  // One flag steers both ends: its inverse goes to ComputeHistogram and the flag itself to
  // SetTable, so the table is applied to the kind of data it was measured on. Change both
  // together.
  const bool lightnessOnly = LightnessOnlyTarget(*document, target);
  HistogramCounts counts = NewHistogramCounts();
  ComputeHistogram(view_, counts, target, false, !lightnessOnly, false);
  uint8_t table[256];
  BuildEqualizeTable(HistogramSlot(counts, 0), selection, table);
  // Without a selection the question is skipped and the whole image is taken. The command is
  // created only after the answer, so there is nothing to free if the question is left by a
  // failure.
  const bool whole = !selection || AskEqualizeWholeImage();
  auto* command = new TEqualizeCommand;
  command->SetWholeImage(whole);
  command->Init(view_, nullptr);
  // The table is handed over after Init, while the whole-image choice is set before it; keep that
  // order when adding settings.
  command->SetTable(lightnessOnly, table);
  PostImageCommand(command);
}
