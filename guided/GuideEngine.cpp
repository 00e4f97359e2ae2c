/*
 * Carries out what the guide behaviours ask for: it finds the active view and document, sends menu
 * commands, runs filters, steps the zoom and finds or adds the guide's own layer. Filter requests
 * by command number, list item or guide string all end in RunFilterByName, which turns the name
 * into a menu command. The view and document getters answer null when no image is active, and the
 * functions here test for that before using them. The zoom permission and the two flags are shared
 * by the whole program.
 */
#include "guided/AcquireListDialog.h"
#include "guided/GuideEngine.h"

#include <algorithm>
#include <cstdio>

#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/controls/StaticText.h"
#include "guided/AcquireListDialog.h"
#include "guided/ClueCards.h"
#include "guided/DropShadowDialog.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/GradientFeatherDialogs.h"
#include "guided/PostedCommands.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/SheetOptions.h"
#include "plugins/FilterMenu.h"
#include "appframe/Alerts.h"
#include "toolbox/Failure.h"
#include "tools/HandZoomTools.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/FloatPalette.h"

namespace {

constexpr uint16_t kFilterNameList = 4000;
constexpr int16_t kZoomForbiddenClueCard = 31;
constexpr int16_t kGuideLayerNameItem = 47;
constexpr FourCharCode kZoomCaptionID = FourCC("ZTxt");

bool gZoomAllowed = true;

}  // namespace

TRasterView* GuideView() { return ActiveImageView(); }

TImageDocument* GuideDocument() {
  TRasterView* view = GuideView();
  return view != nullptr ? view->Document() : nullptr;
}

bool GuideHasSelection() {
  TImageDocument* document = GuideDocument();
  return document != nullptr && document->HasSelection();
}

// The selection test must come first, as it also rules out a null document.
bool GuideSelectionCoversAll() { return GuideHasSelection() && GuideDocument()->SelectionCoversAll(); }

void SendMenuCommand(int32_t command) {
  // The command starts at the current target, so which handler answers it depends on what is
  // active at that moment.
  if (gApplication != nullptr) THandlerNode::HandleMenuCommand(gApplication->GetTarget(), command);
}

void GuideAlert(int16_t alert) { ShowAlert(alert); }

void RunFilterByName(const std::string& name) {
  // An empty name is not looked up at all, and a filter whose command is 0 is treated like a
  // missing one, since there would be nothing to send.
  TFilterParams* filter = name.empty() ? nullptr : FindFilterByName(CountedString(name));
  if (filter == nullptr || filter->Command() == 0) {
    GuideAlert(kNoSuchFilterAlert);
    return;
  }
  SendMenuCommand(filter->Command());
}

std::string FilterNameOfListItem(int16_t item) {
  std::string name;
  LoadListString(name, kFilterNameList, uint16_t(item));
  return name;
}

void RunFilterByListItem(int16_t item) { RunFilterByName(FilterNameOfListItem(item)); }

void RunFilterByGuideString(int16_t item) { RunFilterByName(GetGuideString(item)); }

namespace {

// A guide command's filter: an item of the filter names or a guide string.
struct GuideFilter {
  int32_t command;
  bool fromGuideStrings;
  // The meaning depends on fromGuideStrings: item 13 is the edge filter in the name list but the
  // twirl filter in the guide strings.
  int16_t item;
};

constexpr GuideFilter kGuideFilters[] = {
    {kFindEdgesGuideCommand, false, 13},   {kMosaicGuideCommand, false, 25},
    {kSoftenGuideCommand, false, 18},      {kNoiseGuideCommand, false, 22},
    {kCrystallizeGuideCommand, true, 5},   {kMezzotintGuideCommand, true, 6},
    {kPointillizeGuideCommand, true, 7},   {kPinchGuideCommand, true, 9},
    {kRippleGuideCommand, true, 10},       {kShearGuideCommand, true, 11},
    {kSphereGuideCommand, true, 12},       {kTwirlGuideCommand, true, 13},
    {kPondRippleGuideCommand, true, 14},   {kCircularGuideCommand, true, 15},
    {kWindGuideCommand, true, 16},
};

}  // namespace

bool RunGuideFilterCommand(int32_t command) {
  const auto* filter = std::find_if(std::begin(kGuideFilters), std::end(kGuideFilters),
                                    [command](const GuideFilter& f) { return f.command == command; });
  // False means only that the table lacks the command. A listed filter that cannot be found still
  // gives true, after the alert from RunFilterByName.
  if (filter == std::end(kGuideFilters)) return false;
  if (filter->fromGuideStrings)
    RunFilterByGuideString(filter->item);
  else
    RunFilterByListItem(filter->item);
  return true;
}

bool ZoomAllowed() { return gZoomAllowed; }
void SetZoomAllowed(bool allowed) { gZoomAllowed = allowed; }

namespace {

// Moves the zoom by one step, or shows a clue card while zooming is forbidden. Positive factors
// enlarge and negative ones reduce, so 2 is 200% and -2 is 50%.
void GuideZoom(bool in) {
  if (!gZoomAllowed) {
    ShowClueCard(kZoomForbiddenClueCard);
    return;
  }
  TRasterView* view = GuideView();
  if (view == nullptr) return;
  const int16_t factor = view->Zoom();
  int16_t next = 0;
  // Zooming out goes 2, 1, -2, -3. Zooming in from -2 first gives -1, which the test below turns
  // into 1.
  if (in)
    next = int16_t(factor + 1);
  else
    next = factor == 1 ? int16_t(-2) : int16_t(factor - 1);
  // The engine's factors skip 0 and -1: 1 is the actual size.
  if (next == 0 || next == -1) next = in ? int16_t(1) : int16_t(-2);
  // At either limit the factor stays as it was, and the view and caption are still refreshed.
  next = std::max(view->GetMinZoom(), std::min(view->GetMaxZoom(), next));
  ZoomViewKeepingCenter(view, next, true);
  UpdateZoomCaption();
}

}  // namespace

void GuideZoomIn() { GuideZoom(true); }
void GuideZoomOut() { GuideZoom(false); }

// Factor 3 gives "300%" and -3 gives " 33%", as the division drops the fraction and the number is
// padded to three places. Factor 0, which UpdateZoomCaption passes when there is no view, gives
// "100%".
std::string ZoomCaptionText(int16_t factor) {
  int percent = 100;
  if (factor > 0)
    percent = factor * 100;
  else if (factor < 0)
    percent = 100 / -factor;
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", percent);
  return text;
}

void UpdateZoomCaption() {
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr || shell->MainPalette() == nullptr) return;
  // The cast gives null both for a missing subview and for one that is not static text.
  auto* caption = dynamic_cast<TStaticText*>(shell->MainPalette()->FindSubView(kZoomCaptionID));
  if (caption == nullptr) return;
  TRasterView* view = GuideView();
  caption->SetText(CountedString(ZoomCaptionText(view != nullptr ? view->Zoom() : 0)), true);
}

// Gives the index, counted from 0, of the first layer whose name equals the guide string exactly.
// The answer is -1 without a layered document, without layers or without a match.
int16_t FindGuideLayer() {
  TImageDocument* document = GuideDocument();
  if (document == nullptr || document->GetLayeredImage() == nullptr) return -1;
  const TLayeredImage* image = document->GetLayeredImage();
  if (image->HasNoLayers()) return -1;
  const std::string wanted = GetGuideString(kGuideLayerNameItem);
  for (int16_t i = 0; i < image->CountLayers(); ++i) {
    CountedString name;
    image->GetLayerName(i, name);
    if (name.View() == wanted) return i;
  }
  return -1;
}

// True means the guide layer is in use. Both branches wait for the command they post, so the
// caller can go on working on the layer at once.
bool UseOrAddGuideLayer() {
  TRasterView* view = GuideView();
  if (view == nullptr) return false;
  const int16_t layer = FindGuideLayer();
  if (layer >= 0) {
    PostSelectLayerCommand(view, layer, false);
    WaitForPostedCommands(view);
    return true;
  }
  if (!CanAddLayer(view, false)) return false;
  SheetOptions options;
  ResetLayerOptions(options);
  std::string name = GetGuideString(kGuideLayerNameItem);
  if (name.size() > 31) name.resize(31);
  options.SetName(CountedString(name));
  const TLayeredImage* image = view->Document()->GetLayeredImage();
  // The new layer goes right after the current one: with index 2 current it is inserted at 3. An
  // image without layers has no current index to count from, so 1 is used.
  const int16_t insert = int16_t(image->HasNoLayers() ? 1 : image->GetCurrentLayerIndex() + 1);
  PostImageCommand(NewAddLayerCommand(view, &options, 0, insert, false, false));
  WaitForPostedCommands(view);
  return true;
}

// Callers read and set the flag through the reference. It starts off and keeps its value until the
// program ends.
bool& ExportClipboardFlag() {
  static bool flag = false;
  return flag;
}

bool& SecondGuidedToggleFlag() {
  static bool flag = false;
  return flag;
}

void RunGuidedSelectionDialog(int32_t command) {
  if (command == kFeatherGuideCommand)
    RunFeatherDialog();
  else if (command == kDropShadowGuideCommand)
    RunDropShadowDialog(false);
  else if (command == kGradientFillGuideCommand)
    RunGradientFillDialog(0);
  else
    FailUnimplemented();
}

void RunGuidedOpenSource(int32_t command) {
  switch (command) {
    case kSamplePhotoGuideCommand: RunBackgroundPalette(true); break;
    case kDecorationsGuideCommand: RunDecorationPalette(kDecorationSubfolderTall); break;
    // Scanning and the digital camera share one dialog, which is not told which of the two was
    // asked for.
    case kScanPhotoGuideCommand:
    case kDigitalPhotoGuideCommand: RunAcquireListDialog(); break;
    // The scanner, the second camera and the camera of the guided texts.
    case kAcquireSource4GuideCommand: AcquireFromNamedSource(4); break;
    case kAcquireSource10GuideCommand: AcquireFromNamedSource(10); break;
    case kAcquireSource1GuideCommand: AcquireFromNamedSource(1); break;
    case kDriveFile5GuideCommand: OpenFileFromVolumes(5); break;
    case kDriveFile4GuideCommand: OpenFileFromVolumes(4); break;
    default: break;
  }
}
