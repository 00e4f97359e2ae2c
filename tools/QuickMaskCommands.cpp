/*
 * Turns the selection into a paintable mask channel and back again through undoable image
 * commands. The menu unit posts a command for the active view; its Prepare builds the mask plane
 * or attaches the command that makes the selection, and DoImage and UndoImage then run EnterSteps
 * and ExitSteps, one each way. ExitSteps copies the channel's plane, record and kind back into the
 * command, so a later EnterSteps restores the mask as it was when it left. The views' earlier
 * targets sit in one list outside the commands, because entering and leaving are usually done by
 * different command objects.
 */
#include "tools/QuickMaskCommands.h"

#include <utility>
#include <vector>

#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"
#include "editing/ToolTargets.h"
#include "appframe/MenuManager.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

constexpr MessageNumber kQuickMaskFailureMessage = MakeMessage(1001, 73);

// The targets each view had when the quick mask came on, to go back to
// when leaving it leaves a view without targets.
std::vector<std::pair<const TRasterView*, ChannelMaskBits>>& SavedTargets() {
  static std::vector<std::pair<const TRasterView*, ChannelMaskBits>> saved;
  return saved;
}

// An older entry for the view goes first, so a view has at most one. The pointer serves only as a
// key and is not followed through the list.
void SaveTargetMask(const TRasterView* view) {
  auto& saved = SavedTargets();
  std::erase_if(saved, [&](const auto& entry) { return entry.first == view; });
  saved.emplace_back(view, view->TargetMask());
}

// Gives 0 when nothing was saved for the view, which ExitSteps treats as no targets. The entry is
// removed, so a second call gives 0 too.
ChannelMaskBits TakeSavedTargetMask(const TRasterView* view) {
  auto& saved = SavedTargets();
  ChannelMaskBits mask = 0;
  for (const auto& [each, targets] : saved)
    if (each == view) mask = targets;
  std::erase_if(saved, [&](const auto& entry) { return entry.first == view; });
  return mask;
}

// Every image view of the document.
template <class Body>
void EachRasterView(TImageDocument* document, Body&& body) {
  document->EachView([&](TView* view) {
    if (auto* raster = dynamic_cast<TRasterView*>(view)) body(raster);
  });
}

}  // namespace

// ---- Entering and leaving ----

TQuickMaskCommand::~TQuickMaskCommand() { plane_.Clear(); }

void TQuickMaskCommand::EnterSteps() {
  TImageDocument* document = Document();
  document->EnterQuickMask(plane_, record_, noSelection_);
  // Must come before ShowMaskChannel, which moves the active view's targets to the mask.
  EachRasterView(document, [](TRasterView* view) { SaveTargetMask(view); });
  TRasterView* active = ActiveImageView();
  // The front view may belong to another document, for instance on redo; the command's own view
  // then takes its place.
  if (active == nullptr || active->Document() != document) active = dynamic_cast<TRasterView*>(View());
  if (active == nullptr) return;
  active->ShowMaskChannel(true);
  active->UpdateDisplay(true);
}

void TQuickMaskCommand::ExitSteps() {
  TImageDocument* document = Document();
  const int16_t channel = document->QuickMaskChannelIndex();
  const ChannelMaskBits bit = ChannelMask(channel);
  // Plane, record and kind are read while the channel is still in the document, since
  // ExitQuickMask at the end takes it out.
  plane_ = document->GetChannelRef(channel);
  if (const ChannelInfo* record = document->GetChannelInfo(channel)) record_ = *record;
  noSelection_ = document->QuickMaskKind();
  EachRasterView(document, [&](TRasterView* view) {
    const ChannelMaskBits saved = TakeSavedTargetMask(view);
    // Each mask loses the channel's bit and falls back when that leaves it empty. With the mask's
    // bit as 8, a view targeting 8 alone drops to 0 and takes its saved 7; if it also showed 8
    // alone, it now shows 7. The saved mask is stripped as well, as it was recorded after the
    // channel had joined.
    ChannelMaskBits target = view->TargetMask() & ~bit;
    if (target == 0) target = saved & ~bit;
    ChannelMaskBits shown = view->VisibleMask() & ~bit;
    if (shown == 0) shown = target;
    if (target == 0) target = shown;
    int16_t alpha = view->AlphaDisplayChannel();
    view->NormalizeChannelMasks(target, shown, alpha);
    view->SetChannels(target, shown, alpha, true, true);
  });
  document->ExitQuickMask();
}

void TEnterQuickMaskCommand::Prepare() {
  TImageDocument* document = Document();
  const LongRect bounds = document->BoundsRef();
  const ChannelInfo* current = document->QuickMaskOn() ? document->GetChannelInfo(document->QuickMaskChannelIndex())
                                                       : nullptr;
  const ChannelInfo record = current != nullptr ? *current : QuickMaskDefaultRecord();
  const bool marksSelected = record.kind == 1;
  plane_ = NewTiledPlane(bounds, 8);
  if (document->HasSelection()) {
    LongRect area;
    PlaneRef selection;
    bool plain = false;
    document->GetSelectionArea(area, selection, plain);
    area = area.Intersect(bounds);
    // Outside the selection the plane holds the unselected value: 0 for kind 1, 255 for the
    // others. The fill is skipped when the area covers the whole image, because the next step
    // writes all of it.
    if (area != bounds) plane_->FillAll(marksSelected ? 0 : 255);
    if (plain)
      plane_->FillRect(area, marksSelected ? 255 : 0);
    else
      selection->CopyTo(plane_, area, !marksSelected);
    // The mask now holds the selection, so removing it belongs to this same command.
    AddSubCommand(NewDeselectCommandNumbered(document, true, 0));
    noSelection_ = 0;
  } else {
    // 255 for every kind, so that an untouched mask leaves no selection plane on the way out: for
    // kind 1 it reads as everything selected, for other kinds as nothing selected.
    plane_->FillAll(255);
    noSelection_ = 1;
  }
  record_ = record;
}

void TExitQuickMaskCommand::Prepare() {
  TImageDocument* document = Document();
  const int16_t channel = document->QuickMaskChannelIndex();
  // Only kind 1 marks selected areas; every other kind marks masked ones.
  const bool marksSelected = document->ChannelKind(channel) == 1;
  const bool enteredWithSelection = document->QuickMaskKind() == 0;
  // For kind 1 entered without a selection both flags are false, so a full mask gives no plane.
  // Kind 1 entered with a selection sets both: a full mask keeps its plane and an empty one warns.
  // Other kinds ask for a plane but no warning.
  AddSubCommand(NewChannelToSelectionCommand(View(), channel, !marksSelected || enteredWithSelection,
                                             enteredWithSelection && marksSelected));
}

// ---- Channel to selection ----

void TChannelToSelectionCommand::SetChannel(int16_t channel, bool makePlaneAlways) {
  channel_ = channel;
  makePlaneAlways_ = makePlaneAlways;
}

// Leaves newPlane_ empty both when the channel selects nothing and when it selects the whole image
// without a plane being asked for. The polls between the passes let a long conversion be
// cancelled.
void TChannelToSelectionCommand::Prepare() {
  PollEventsAndCheckCancel(true);
  TImageDocument* document = Document();
  const bool invert = document->ChannelKind(channel_) != 1;
  const PlaneRef channel = document->GetChannelRef(channel_);
  newPlane_.Clear();
  if (!channel) return;
  LongRect rect;
  // The second argument is the unselected value, so the rectangle encloses just the pixels that
  // are at least partly selected.
  channel->GetContentBounds(rect, invert ? 255 : 0);
  if (rect.IsEmpty()) return;
  PollEventsAndCheckCancel(true);
  bool allUnselected = false, allSelected = false;
  GetMaskUniformity(channel, rect, allUnselected, allSelected, invert);
  PollEventsAndCheckCancel(true);
  if (allUnselected) return;
  // Partly selected pixels need a real copy, inverted for kinds other than 1. A uniform rectangle
  // needs only a constant block of 255, and none at all if it covers the image and
  // makePlaneAlways_ is off.
  if (!allSelected)
    channel->CopyRectToNew(newPlane_, rect, invert);
  else if (makePlaneAlways_ || !rect.ContainsRect(document->BoundsRef()))
    newPlane_ = NewSingleBlockPlane(rect, 8, 255);
  PollEventsAndCheckCancel(true);
}

TChannelToSelectionCommand* NewChannelToSelectionCommand(TView* view, int16_t channel, bool makePlaneAlways,
                                                         bool warnIfEmpty) {
  return InitializedCommand(new TChannelToSelectionCommand, [&](TChannelToSelectionCommand* c) {
    c->Init(kChannelToSelectionCommand, view, warnIfEmpty);
    c->SetChannel(channel, makePlaneAlways);
  });
}

// ---- Posting ----

TEnterQuickMaskCommand* NewEnterQuickMaskCommand(TView* view) {
  return InitializedCommand(new TEnterQuickMaskCommand,
                            [&](TEnterQuickMaskCommand* c) { c->InitSimple(kEnterQuickMaskCommand, view); });
}

TExitQuickMaskCommand* NewExitQuickMaskCommand(TView* view) {
  return InitializedCommand(new TExitQuickMaskCommand,
                            [&](TExitQuickMaskCommand* c) { c->InitSimple(kExitQuickMaskCommand, view); });
}

void PostEnterQuickMask(TRasterView* view) {
  TImageDocument* document = view->Document();
  if (document == nullptr || document->QuickMaskOn()) return;
  // Declared before the calls that can fail, so that it is in force while they run.
  DefaultFailureMessage message(kQuickMaskFailureMessage);
  RequireChannelRoom(view);
  PostImageCommand(NewEnterQuickMaskCommand(view));
}

void PostExitQuickMask(TRasterView* view) {
  if (view->Document() == nullptr || !view->Document()->QuickMaskOn()) return;
  PostImageCommand(NewExitQuickMaskCommand(view));
}

// ---- The menu items ----

QuickMaskMenuBehaviour::QuickMaskMenuBehaviour() : TLinkedPrefsUnit(FourCC("    "), 1, "quick-mask-menu") {}

void QuickMaskMenuBehaviour::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr || state->imageDocument == nullptr) return;
  // Only the item that fits the current state is enabled here.
  SetCommandEnabled(state->quickMask ? kExitQuickMaskCommand : kEnterQuickMaskCommand, true);
}

// Returns true for both commands even when the posting function finds nothing to do, so the
// command counts as handled.
bool QuickMaskMenuBehaviour::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return false;
  if (command == kEnterQuickMaskCommand) {
    PostEnterQuickMask(state->rasterView);
    return true;
  }
  if (command == kExitQuickMaskCommand) {
    PostExitQuickMask(state->rasterView);
    return true;
  }
  return false;
}

void InstallQuickMaskCommands() {
  static QuickMaskMenuBehaviour unit;
  (void)unit;
}
