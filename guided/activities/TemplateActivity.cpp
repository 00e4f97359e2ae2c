/*
 * Drives the folded-card activity from its step tabs. StepTab accepts or refuses a move, sets
 * zoom, scroll bars and clue cards for the new tab, and posts guide commands; DoGuideCommand does
 * the work when they arrive. The chosen kind and layout are kept in kind_ and layoutKind_, from
 * which PlaceTemplate derives the template name and the photo's rectangle. ShowPart then deals
 * with one part at a time, with turned_ recording whether the card is flipped at the moment.
 * pending_ and previous_ describe the step just left, so that ShowPart can go back to it on
 * failure.
 */
#include "guided/activities/TemplateActivity.h"

#include "framework/application/Application.h"
#include "framework/controls/Control.h"
#include "framework/objects/ObjectDeque.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/DocumentConforming.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/GuidePanels.h"
#include "guided/GuideStrings.h"
#include "guided/PicturePlacing.h"
#include "guided/PostedCommands.h"
#include "guided/activities/ActivityActions.h"
#include "guided/activities/ActivityCatalogue.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/RotateCommands.h"
#include "appframe/Alerts.h"
#include "toolbox/Failure.h"
#include "tools/HandZoomTools.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

constexpr int16_t kPhotoLayerItem = 46;
constexpr int16_t kArtLayerItem = 51;
// The step the activity falls back to when the document could not be flattened.
constexpr int16_t kPhotoSourceTab = 5;
constexpr int16_t kPhotoSourceClueCard = 22;
constexpr int16_t kEndClueCard = 23;
constexpr int16_t kChoiceClueCard = 24;
constexpr int16_t kPlacePhotoClueCard = 27;
// The tabs of the pairs and the views of their N and Q panels.
constexpr int16_t kPairTabs[] = {4, 8, 9, 10, 11, 12, 13};
// Rows run parallel to kPairTabs: row 1, {10111, 10112}, belongs to tab 8. The constructor finds
// the N panel in the window by its tab number and builds the Q panel from the second column.
constexpr int16_t kPairViews[7][2] = {{10101, 10102}, {10111, 10112}, {10105, 10106}, {10113, 10114},
                                      {10107, 10108}, {10118, 10119}, {10109, 10110}};

// With no application object the answer is false, so the destructor still does its full cleanup.
bool Quitting() { return gApplication != nullptr && gApplication->Quitting(); }

}  // namespace

std::string CardTemplateName(int32_t kind) { return kind == 0 ? "NUSTD.KQD" : "QUSTD.KQD"; }

bool CardLayoutFits(int32_t kind, int32_t layoutKind) {
  return kind == 0 ? (layoutKind == 2 || layoutKind == 4 || layoutKind == 5)
                   : (layoutKind == 3 || layoutKind == 6 || layoutKind == 7);
}

// The art and text commands of one part share an item. For part 5, kind 0 gives item 5 and kind 1
// item 7, both turned by PartIsTurned; part 2 gives 2 or 3, which stay upright.
int16_t CardPartItem(int32_t command, int32_t kind) {
  switch (command) {
    case kArtPart2GuideCommand:
    case kTextPart2GuideCommand: return kind == 0 ? 2 : 3;
    case kArtPart5GuideCommand:
    case kTextPart5GuideCommand: return kind == 0 ? 5 : 7;
    case kArtPart4GuideCommand:
    case kTextPart4GuideCommand: return kind == 0 ? 4 : 6;
    default: return 0;
  }
}

// Each part takes two neighbouring tabs, art first and then text, with the parts in the order 2,
// 5, 4. StepTab uses the 0 for other tabs to mean that there is no part to return to.
int32_t CardPartCommand(int16_t tab) {
  switch (tab) {
    case 8: return kArtPart2GuideCommand;
    case 9: return kTextPart2GuideCommand;
    case 10: return kArtPart5GuideCommand;
    case 11: return kTextPart5GuideCommand;
    case 12: return kArtPart4GuideCommand;
    case 13: return kTextPart4GuideCommand;
    default: return 0;
  }
}

// Requires bounds that start at 0, 0, since only their bottom and right are used. In bounds of 100
// by 200, the rectangle top 10, left 20, bottom 30, right 60 becomes top 70, left 140, bottom 90,
// right 180: the size is kept and opposite edges change places.
LongRect MirrorInBounds(const LongRect& r, const LongRect& bounds) {
  return {bounds.bottom - r.bottom, bounds.right - r.right, bounds.bottom - r.top, bounds.right - r.left};
}

// The catalogue must hold an entry for this activity's command. The window starts out with the N
// panels, matching the initial kind_ of 0; the Q panels are built outside it and wait in pairs_
// until SwapPanels brings them in.
TTemplateActivity::TTemplateActivity() {
  const ActivityEntry* entry = FindActivity(kTemplateActivityCommand);
  BuildPanelWindow(entry->heading, entry->picture, entry->steps);
  TFloatPalette* window = PanelWindow();
  for (size_t i = 0; i < pairs_.size(); ++i) {
    pairs_[i][0] = window->GetPanel(kPairTabs[i]);
    pairs_[i][1] = NewGuidePanel(window, kPairViews[i][1]);
  }
}

// Undoes what the steps may have left behind: a turned card, locked zoom, dimmed scroll bars and a
// hidden guide layer. Only panels without a palette are freed here, because the other one of a
// pair is still held by the window. All of this is skipped while the application quits.
TTemplateActivity::~TTemplateActivity() {
  if (!Quitting()) {
    TurnBack();
    for (auto& pair : pairs_)
      for (TPalettePanel* panel : pair)
        if (panel != nullptr && panel->GetPalette() == nullptr) panel->Free();
    SetZoomAllowed(true);
    if (HasPhotoLayer()) {
      SetScrollBars(true);
      ShowGuideLayer(true);
    }
  }
}

bool TTemplateActivity::HasPhotoLayer() const { return HasGuideLayerNamed(kPhotoLayerItem); }

// Uses kind_ as an index into each pair, so it must be 0 or 1 and already hold the new value: with
// kind_ 1, pair[0] goes out and pair[1] comes in.
void TTemplateActivity::SwapPanels() {
  TFloatPalette* window = PanelWindow();
  if (window == nullptr) return;
  for (auto& pair : pairs_) window->ReplacePanel(pair[size_t(1 - kind_)], pair[size_t(kind_)], true);
}

void TTemplateActivity::SetScrollBars(bool on) {
  TRasterView* view = ActivityView();
  if (view == nullptr || view->GetWindow() == nullptr) return;
  for (FourCharCode id : {FourCC("v   "), FourCC("h   ")})
    if (auto* bar = dynamic_cast<TControl*>(view->GetWindow()->FindSubView(id))) bar->SetDimmed(!on, true);
}

// Flipping both ways at once amounts to a half turn. The deselect has to finish before the flip is
// built, hence the wait between them; the flip itself is only posted. Callers keep turned_ up to
// date themselves.
void TTemplateActivity::HalfTurn() {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  PostImageCommand(NewDeselectCommandNumbered(view->Document(), false, 1016));
  WaitForPostedCommands(view);
  PostImageCommand(NewFlipCommand(view, true, true));
}

// Clearing turned_ makes a second call do nothing, so both the guide command and the destructor
// may call this.
void TTemplateActivity::TurnBack() {
  if (!turned_) return;
  GuidedPlacingFlag() = true;
  turned_ = false;
  HalfTurn();
}

void TTemplateActivity::PlaceTemplate() {
  const std::string name = CardTemplateName(kind_);
  // A layout command changes layoutKind_ but not kind_, so the two can disagree; this stops such a
  // pair before the image is touched.
  if (!CardLayoutFits(kind_, layoutKind_)) RaiseFailure(kMemFullErr, 0);
  LongRect rectangle = ReadListRectangle(kCardPartList, int16_t(layoutKind_));
  if (rectangle.IsEmpty()) RaiseFailure(kMemFullErr, 0);
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  // Set even when the alert below ends the placing, so StepTab no longer shows the place-photo
  // clue card on tab 7.
  placed_ = true;
  if (HasPhotoLayer()) {
    ShowAlert(kCardInUseAlert);
    return;
  }
  GuidedPlacingFlag() = true;
  SendMenuCommand(1017);
  WaitForPostedCommands(view);
  // Layout kinds 4 to 7 are upside-down parts, so the photo is flipped before the template goes
  // in: kind 5 flips, kind 2 does not. turned_ stays as it is, since it tracks only the later
  // turns of the card.
  if (PartIsTurned(int16_t(layoutKind_))) PostImageCommand(NewFlipCommand(view, true, true));
  WaitForPostedCommands(view);
  PostImageCommand(NewTemplatePlaceCommandInFolder(view, name, rectangle));
}

void TTemplateActivity::ShowPart(int32_t command) {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  // StepTab posts this one part command even without a photo layer, for tab 8; the other parts are
  // posted only when there is one.
  if (command == kArtPart2GuideCommand && !HasPhotoLayer()) return;
  const int16_t item = CardPartItem(command, kind_);
  LongRect rectangle = ReadListRectangle(kCardPartList, item);
  if (rectangle.IsEmpty()) RaiseFailure(kMemFullErr, 0);
  const bool needsTurn = PartIsTurned(item);
  // Failures from here on are caught, so that the activity can go back to the part it came from.
  // The empty-rectangle failure above is raised outside the frame and goes to the caller.
  FailureFrame frame;
  const bool done = frame.Try([&] {
    if (needsTurn != turned_) {
      turned_ = needsTurn;
      HalfTurn();
    }
    // The list gives rectangles for the upright card, so on a turned card the part is found at the
    // mirrored place.
    if (turned_) rectangle = MirrorInBounds(rectangle, view->Document()->BoundsRef());
    const int16_t fit = ZoomFactorToFit(view, {rectangle.bottom - rectangle.top, rectangle.right - rectangle.left}, false);
    // The zoom factor never goes below -2: a fit of -4 becomes -2, while a fit of 1 stays 1.
    ZoomViewKeepingCenter(view, std::max<int16_t>(int16_t(-2), fit), false);
    view->ScrollRectIntoView(view->ImageToViewRect(rectangle), {0, 0}, true);
    // Kept for later commands: text is started at the centre of this rectangle and decorations are
    // placed inside it.
    partRect_ = rectangle;
    const bool text =
        command == kTextPart2GuideCommand || command == kTextPart5GuideCommand || command == kTextPart4GuideCommand;
    if (!text) SelectGuideLayerNamed(kArtLayerItem);
    else if (!UseOrAddGuideLayer()) ShowAlert(kNoRoomForTextAlert);
    WaitForPostedCommands(view);
  });
  // pending_ is nonzero only if the step left was itself a part step. Going from tab 9 to 10 it
  // holds the command of tab 9; going from 7 to 8 it is 0 and nothing is restored.
  if (!done && pending_ != 0) {
    turned_ = !turned_;
    PostGuideCommand(pending_);
    if (previous_ != 0 && PanelWindow() != nullptr) {
      PanelWindow()->SelectPanelAt(previous_, true);
      SetStep(previous_);
    }
  }
  frame.Pop();
}

// Commands that need a photo do nothing without one but still answer true, so they do not reach
// the base class. Only numbers not listed here go on to it.
bool TTemplateActivity::DoGuideCommand(int32_t command) {
  TRasterView* view = ActivityView();
  const bool photo = view != nullptr && HasPhotoLayer();
  switch (command) {
    case kDeleteSelectionGuideCommand: DispatchWithView(106); return true;
    case kFreeRotateGuideCommand:
      if (photo) FreeRotateAction();
      return true;
    case kTextGuideCommand:
      if (photo) {
        // The centre is worked out in image coordinates and then converted for the view. Top 100
        // and bottom 301 give 100 + 201 / 2 = 200.
        const LongPoint centre{partRect_.top + (partRect_.bottom - partRect_.top) / 2,
                               partRect_.left + (partRect_.right - partRect_.left) / 2};
        TextAtPoint(view, view->ImageToViewPoint(centre));
      }
      return true;
    case kClosePalettesCommand:
      CloseDecorationPalette();
      CloseTemplatesPalette();
      CloseBackgroundPalette();
      return true;
    case kMarqueeGuideCommand:
      if (photo) MarqueeAction();
      return true;
    case kPlaceTemplateGuideCommand: PlaceTemplate(); return true;
    case kCardKindNGuideCommand:
    case kCardKindQGuideCommand:
      // Relies on the Q command being numbered one above the N command, which makes the difference
      // 0 or 1.
      kind_ = command - kCardKindNGuideCommand;
      // Each kind remembers its own layout: after choosing 5 under N, going to Q and back to N
      // gives 5 again.
      layoutKind_ = kind_ == 0 ? lastN_ : lastQ_;
      SwapPanels();
      ShowClueCardLater(kChoiceClueCard);
      return true;
    case kCardLayoutN2GuideCommand:
    case kCardLayoutN4GuideCommand:
    case kCardLayoutN5GuideCommand:
      layoutKind_ = lastN_ = (command == kCardLayoutN2GuideCommand ? 2 : command == kCardLayoutN4GuideCommand ? 4 : 5);
      SwapPanels();
      ShowClueCardLater(kChoiceClueCard);
      return true;
    case kCardLayoutQ3GuideCommand:
    case kCardLayoutQ6GuideCommand:
    case kCardLayoutQ7GuideCommand:
      layoutKind_ = lastQ_ = (command == kCardLayoutQ3GuideCommand ? 3 : command == kCardLayoutQ6GuideCommand ? 6 : 7);
      SwapPanels();
      ShowClueCardLater(kChoiceClueCard);
      return true;
    case kDecorationsGuideCommand:
      if (photo) {
        SendMenuCommand(1016);
        RunDecorationPalette(kind_ == 0 ? kDecorationSubfolderTall : kDecorationSubfolderWide);
      }
      return true;
    case kArtPart2GuideCommand:
    case kArtPart4GuideCommand:
    case kArtPart5GuideCommand:
    case kTextPart2GuideCommand:
    case kTextPart4GuideCommand:
    case kTextPart5GuideCommand: ShowPart(command); return true;
    case kFreeResizeGuideCommand:
      if (photo) FreeResizeAction();
      return true;
    case kLayerMoveToolGuideCommand:
      MoveToolAction();
      return true;
    case kPlaceDecorationCommand: {
      FileSpec file;
      // The file is read while the palette still runs, because FrontDecorationPanel answers
      // nothing after the run. It goes into the current part, unlike the shell's answer to this
      // command, which uses the whole document.
      if (view != nullptr && SelectedFile(FrontDecorationPanel(), file) != 0) PlacePhotoInBounds(file, partRect_);
      CloseDecorationPalette();
      return true;
    }
    case kTurnBackGuideCommand: TurnBack(); return true;
    case kTemplateReadyCommand:
      if (view != nullptr) {
        view->Document()->CommitLastCommand();
        // Marks this document as the activity's own, so that the flatten command leaves it alone.
        // The pointer is only compared, not followed.
        remembered_ = view->Document();
      }
      return true;
    case kPhotoLayerGuideCommand:
      if (view != nullptr) {
        SelectGuideLayerNamed(kPhotoLayerItem);
        const LongRect bounds = view->Document()->BoundsRef();
        ZoomViewKeepingCenter(view, ZoomFactorToFit(view, {bounds.bottom - bounds.top, bounds.right - bounds.left}, false),
                              false);
      }
      return true;
    case kFlattenForActivityGuideCommand:
      if (view != nullptr && view->Document() != remembered_ && !FlattenForActivity(view->Document()) &&
          PanelWindow() != nullptr) {
        // The panel and the recorded step are moved together, since StepTab works from both.
        PanelWindow()->SelectPanelAt(kPhotoSourceTab, true);
        SetStep(kPhotoSourceTab);
      }
      return true;
    case kCheckOrientationGuideCommand:
      // Kind 1 expects landscape and kind 0 portrait. A mismatch only brings up the alert; the
      // step goes on.
      if ((kind_ == 1) != Landscape()) ShowAlert(kWrongOrientationAlert);
      return true;
    default: return TActivityPanelHandler::DoGuideCommand(command);
  }
}

bool TTemplateActivity::StepTab(int16_t tab) {
  TFloatPalette* window = PanelWindow();
  if (window == nullptr) return true;
  // A tab number equal to the panel count ends the activity. The answer is false, so the move
  // itself is refused.
  if (tab == window->PanelCount()) {
    PostGuideCommand(kEndActivityGuideCommand);
    if (ActivityView() != nullptr) ShowClueCardLater(kEndClueCard);
    return false;
  }
  const int16_t front = FrontTab();
  // Only a neighbouring tab may be entered, and tab 1 not at all: from tab 5, tabs 4 and 6 are
  // accepted and 7 is refused.
  if (tab == 1 || (front - tab != 1 && front - tab != -1)) return false;
  const int16_t step = Step();
  const bool photo = HasPhotoLayer();
  if (tab != step) {
    if (tab == 3) {
      ShowClueCardLater(kPhotoSourceClueCard);
    } else if (tab == 6) {
      // Needed only when coming forward from the photo source; stepping back from tab 7 does not
      // flatten again.
      if (step == kPhotoSourceTab) PostGuideCommand(kFlattenForActivityGuideCommand);
    } else if (tab == 7) {
      if (ActivityView() != nullptr && !placed_) ShowClueCardLater(kPlacePhotoClueCard);
      if (photo) {
        SetZoomAllowed(true);
        SetScrollBars(true);
      }
      PostGuideCommand(kPhotoLayerGuideCommand);
    } else if (tab >= 8 && tab <= 13) {
      if (tab == 8 || photo) {
        // ShowPart sets the zoom and scroll position for the part, so both are locked during the
        // part steps. Tabs 7 and 14 and the early tabs release them.
        SetZoomAllowed(false);
        GuidedPlacingFlag() = true;
        SetScrollBars(false);
        PostGuideCommand(CardPartCommand(tab));
        if (tab == 13) ShowGuideLayer(false);
        PostGuideCommand(kDeselectGuideCommand);
      }
    } else if (tab == 14) {
      SetZoomAllowed(true);
      if (photo) {
        ShowGuideLayer(true);
        SetScrollBars(true);
        // Ends the part steps: the whole page is fitted in the view, then the card is turned back
        // if need be, then the selection is dropped.
        PostGuideCommand(kPhotoLayerGuideCommand);
        PostGuideCommand(kTurnBackGuideCommand);
        PostGuideCommand(kDeselectGuideCommand);
      }
    } else if (tab == 15) {
      PostGuideCommand(kCheckOrientationGuideCommand);
    } else {
      SetZoomAllowed(true);
      GuidedPlacingFlag() = false;
      if (photo) SetScrollBars(true);
    }
  }
  // Records the step being left, not the one entered, for ShowPart to fall back on.
  pending_ = CardPartCommand(step);
  previous_ = step;
  SetStep(tab);
  MakeDefaultToolCurrent();
  return true;
}
