/*
 * Moves a photo into ready-made art through guide commands that arrive one at a time, with the
 * handler keeping the state between them. Choosing a file in the palette stores it; the palette's
 * end then copies the photo to the clipboard, hides its document and posts an action that opens
 * the art. A later command pastes the clip into the photo area and closes the hidden document.
 * StepTab decides which tab may follow and posts the commands that prepare it. Several methods
 * wait for posted commands because their next line needs the result, so the order of those calls
 * matters.
 */
#include "guided/activities/ArtPlacementActivity.h"

#include <cctype>
#include <cstdio>

#include "formats/clipboard/ClipDocument.h"
#include "formats/clipboard/ClipboardExportView.h"
#include "framework/application/Application.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/application/ResourceGetters.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/ClueCards.h"
#include "guided/DropShadowDialog.h"
#include "guided/GuideCommand.h"
#include "guided/GuideCompoundCommands.h"
#include "guided/GuideEngine.h"
#include "guided/GuideStrings.h"
#include "guided/PicturePlacing.h"
#include "guided/PostedCommands.h"
#include "guided/StepRunner.h"
#include "guided/activities/ActivityActions.h"
#include "guided/activities/ActivityCatalogue.h"
#include "guided/collections/CollectionPalettes.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/TransformCommands.h"
#include "appframe/Alerts.h"
#include "appframe/WindowAndDialogServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/FloatPalette.h"

namespace {

constexpr int32_t kOpenArtCommand = 20;
// Raised when the chosen file opens as something other than an image document.
constexpr ErrorCode kArtNotAcceptedErr = -20006;
constexpr MessageNumber kArtFallbackMessage = 130 * 100 + 6;
// Items by which SelectGuideLayerNamed finds a layer. The month activity's file keeps its own
// copies with the same values.
constexpr int16_t kPhotoLayerItem = 46;
constexpr int16_t kArtLayerItem = 51;
constexpr int16_t kTextLayerItem = 47;
constexpr int16_t kBackgroundLayerItem = 110;
constexpr int16_t kPhotoFirstClueCard = 28;
constexpr int16_t kEndClueCard = 23;
constexpr int16_t kPhotoSourceClueCard = 22;
constexpr int32_t kCopyMenuCommand = 104;
constexpr int32_t kPasteMenuCommand = 105;
// The step commands in DoGuideCommand send these two as the bare numbers 1016 and 1017.
constexpr int32_t kSelectNoneMenuCommand = 1016;
constexpr int32_t kSelectAllMenuCommand = 1017;

// Panel heading, panel picture, rectangle list and art folder of each activity. The small classes
// at the end of the file are their only users.
constexpr int16_t kCardHeading = 85, kPosterHeading = 87, kFrameHeading = 27;
constexpr int16_t kCardPicture = 10322, kPosterPicture = 10323, kFramePicture = 10308;
constexpr int16_t kCardList = 10005, kPosterList = 10006, kFrameList = 10007;
constexpr int16_t kCardFolder = 90, kPosterFolder = 91, kFrameFolder = 96;

std::string ListItem(int16_t list, int16_t item) {
  std::string text;
  LoadListString(text, uint16_t(list), uint16_t(item));
  return text;
}

// The folders must go before ArtItemForName sees the text, since it takes the first dot and a
// folder name may hold one. Both slash kinds end a folder.
std::string FileNameOf(const FileSpec& file) {
  const std::string path = FileSpecToPath(file);
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The art opens as a new untitled photo once the queue reaches it.
class TOpenArtAction : public TOneShotAction {
 public:
  explicit TOpenArtAction(std::string path) : path_(std::move(path)) {
    InitUndoableCommand(kOpenArtCommand, nullptr, false, false, nullptr);
  }

 protected:
  // On failure a document that was already made is freed and the failure is raised again with a
  // fallback message. A file of the wrong kind is freed inside the block, while art is still null,
  // so nothing is freed twice.
  void Act() override {
    GuidedPlacingFlag() = true;
    TImageDocument* art = nullptr;
    FailureFrame frame;
    const bool done = frame.Try([&] {
      TBaseDocument* opened = OpenFileWithFormat(path_, 0);
      art = dynamic_cast<TImageDocument*>(opened);
      if (art == nullptr) {
        if (opened != nullptr) opened->Free();
        RaiseFailure(kArtNotAcceptedErr, 0);
      }
      art->MakeWindows(0);
      MakeDocumentUntitled(art);
      art->ShowWindows(true);
      // This mark is what SwapPhotoForArt and IsArt later test to tell the art from a person's
      // photo.
      art->SetArtDocument(true);
    });
    if (done) {
      frame.Pop();
      return;
    }
    if (art != nullptr) art->Free();
    // The error and message are read before the frame is popped, and the new failure is raised
    // after it, so that it reaches the caller's frame and not this one.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    RaiseFailureWithFallbackMessage(error, message, kArtFallbackMessage);
  }

 private:
  std::string path_;
};

// Nothing would be copied from the view (the photo is empty).
bool CopySourceIsEmpty(TRasterView* view) {
  LongRect rect;
  PlaneRef mask;
  ChannelPlanes planes;
  return GetCopySourceForView(view, rect, mask, planes);
}

bool ClipboardHoldsOwnClip() { return IsInternalClip(GetClipboardHandler().GetClipboardView()); }

// Accepts a null view, so the result of ActivityView can be passed without a test.
bool IsArt(TRasterView* view) { return view != nullptr && view->Document() != nullptr && view->Document()->IsArtDocument(); }

}  // namespace

// The work is done by a free resize added as a subcommand, which carries the floating paste to the
// corners of the fitted rectangle. The paste must already be floating when this command is made,
// which is why PastePhotoIntoArt waits for it first.
void TPlaceArtCommand::InitPlaceArt(TRasterView* view, const FileSpec& art, const LongRect& fitted) {
  InitForView(kPlaceArtCommand, view, false, true);
  art_ = art;
  fitted_ = fitted;
  auto* resize = new TFreeResizeCommand;
  InitializedCommand(resize, [&](TFreeResizeCommand* command) {
    command->Initialize(view);
    // The whole pasted photo goes into the area, not only the part of it
    // that lies on the art.
    command->StartAroundWholeFloat();
    command->SetCorners(QuadOfRect(fitted));
  });
  AddSubCommand(resize);
}

TPlaceArtCommand* NewPlaceArtCommand(TRasterView* view, const FileSpec& art, const LongRect& fitted) {
  return InitializedCommand(new TPlaceArtCommand, [&](TPlaceArtCommand* c) { c->InitPlaceArt(view, art, fitted); });
}

// For "frame.kqd" the letter is K, 75 in ASCII, so the item is 75 - 63 = 12. A name that ends in
// its first dot gives 2, as does a digit after it. The cast to unsigned char keeps toupper defined
// for characters above 127.
int16_t ArtItemForName(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return 2;
  const int letter = std::toupper(static_cast<unsigned char>(name[dot + 1]));
  return letter >= 'A' && letter <= 'Z' ? int16_t(letter - 63) : int16_t(2);
}

// All three art activities take their steps from the frame activity's row and differ only in
// heading and picture. If the row is not found, the panel is built without steps.
TArtPlacementHandler::TArtPlacementHandler(int16_t heading, int16_t picture) {
  const ActivityEntry* entry = FindActivity(kFrameArtActivityCommand);
  BuildPanelWindow(heading, picture, entry != nullptr ? entry->steps : std::span<const StepPanel>{});
}

TArtPlacementHandler::~TArtPlacementHandler() {
  const bool quitting = gApplication != nullptr && gApplication->Quitting();
  // A photo still put aside comes back, also while the program quits: it
  // then closes as every photo does, asking to save its changes.
  ReleaseHeldPhoto(true);
  // Step 9 hides the guide layer and step 10 shows it again, so an activity that ends on step 9
  // would otherwise leave it hidden.
  if (!quitting) ShowGuideLayer(true);
}

// The list text holds left, top, right and bottom in that order, while LongRect takes top first:
// "10 20 110 220" becomes {20, 10, 220, 110}. Empty text or fewer than four numbers leaves all
// zeros, which the area test then turns into a failure.
LongRect TArtPlacementHandler::ArtRectangleForFile(const FileSpec& file) const {
  const std::string text = ArtRectangleText(ArtItemForName(FileNameOf(file)));
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!text.empty() && std::sscanf(text.c_str(), "%d %d %d %d", &left, &top, &right, &bottom) != 4)
    left = top = right = bottom = 0;
  if (right <= left || bottom <= top) RaiseFailure(kMemFullErr, 0);
  return {top, left, bottom, right};
}

void TArtPlacementHandler::ReleaseHeldPhoto(bool show) {
  TImageDocument* photo = heldPhoto_;
  // Cleared before anything else, so a second call, even one made while the document closes, finds
  // nothing to release.
  heldPhoto_ = nullptr;
  if (photo == nullptr || gApplication == nullptr) return;
  bool open = false;
  // The photo may have been closed by other means meanwhile. Its pointer is only compared with the
  // open documents here and is not used until a match is found.
  gApplication->Documents().Each([&](TBaseObject* document) { open = open || document == photo; });
  if (!open) return;
  if (show) {
    photo->ShowWindows(true);
    return;
  }
  // Closed as any photo closes, so that the clipboard, whose copy it made,
  // lets go of it; it asks nothing.
  photo->SetChangeCount(0);
  photo->CloseAndFree();
}

// Without a selected file the palette stays open and no art is recorded. The flag is set before
// the palette closes because SwapPhotoForArt, which runs on the palette's end, tests it.
void TArtPlacementHandler::ChooseArt() {
  FileSpec file;
  if (SelectedFile(FrontTemplatesPanel(), file) == 0) return;
  art_ = file;
  hasArt_ = true;
  CloseTemplatesPalette();
}

// The action gets its own copy of the path and no pointer to this handler, so it does not depend
// on the handler still being there when it runs.
void TArtPlacementHandler::PostOpenArt() {
  if (gApplication != nullptr) gApplication->PostCommand(new TOpenArtAction(FileSpecToPath(art_)));
}

// Runs when the templates palette ends, with or without a choice. From a person's photo it copies,
// hides and then opens the art; from art that is already open it only replaces that art, leaving
// photoRect_ and the held photo untouched.
void TArtPlacementHandler::SwapPhotoForArt() {
  TRasterView* view = ActivityView();
  if (view == nullptr || !hasArt_) return;
  TImageDocument* document = view->Document();
  if (!document->IsArtDocument()) {
    // Kept for PastePhotoIntoArt, which needs the photo's proportions at a time when the view
    // already shows the art.
    photoRect_ = document->BoundsRef();
    SendMenuCommand(kSelectAllMenuCommand);
    // The selection must be in place before the copy source is examined and copied, and the copy
    // must be done before it is committed below.
    WaitForPostedCommands(view);
    if (CopySourceIsEmpty(view)) return;
    // The photo travels into the art on the clipboard.
    SendMenuCommand(kCopyMenuCommand);
    WaitForPostedCommands(view);
    // As when the photo closes: the copy is kept for good.
    view->CommitLastCommand();
    document->CommitLastCommand();
    if (gApplication != nullptr) gApplication->CommitLastCommand();
    GetClipboardHandler().MarkClipForOwnSteps();
    // Its window goes; the document itself waits aside, hidden, until the
    // photo is in the art, and comes back when the activity ends before.
    ReleaseHeldPhoto(true);
    heldPhoto_ = document;
    document->ShowWindows(false);
    PostOpenArt();
    return;
  }
  // Art being replaced is closed with its change count at zero, so it asks nothing about saving.
  document->SetChangeCount(0);
  document->CloseAndFree();
  PostOpenArt();
}

// Does nothing unless art was chosen, the clipboard holds the program's own clip and a photo was
// measured; photoRect_ stays all zero until SwapPhotoForArt fills it.
void TArtPlacementHandler::PastePhotoIntoArt() {
  TRasterView* view = ActivityView();
  if (view == nullptr || !hasArt_ || !ClipboardHoldsOwnClip()) return;
  if (photoRect_.bottom == 0 || photoRect_.right == 0) return;
  SelectGuideLayerNamed(kPhotoLayerItem);
  placed_ = true;
  // Read before the paste is sent, so an unusable rectangle raises its failure while nothing has
  // been pasted yet.
  LongRect area = ArtRectangleForFile(art_);
  SendMenuCommand(kPasteMenuCommand);
  WaitForPostedCommands(view);
  GuidedPlacingFlag() = true;
  // Changes area in place to the photo's proportions, so the resize that follows does not distort
  // the photo.
  FitRectToAspect(photoRect_, area);
  PostImageCommand(NewPlaceArtCommand(view, art_, area));
  WaitForPostedCommands(view);
  SendMenuCommand(kSelectNoneMenuCommand);
  WaitForPostedCommands(view);
  WaitForPostedCommands(view);
  // The placing is made final before the hidden original is closed, since from then on the art
  // holds the photo.
  view->Document()->CommitLastCommand();
  // The photo is in the art: the one put aside goes without asking.
  ReleaseHeldPhoto(false);
}

// Returns true for each command dealt with here, also when it does nothing for lack of a view.
// Other commands go to the base class, whose answer is passed on.
bool TArtPlacementHandler::DoGuideCommand(int32_t command) {
  TRasterView* view = ActivityView();
  switch (command) {
    case kOpenPhotoGuideCommand:
    case kScanPhotoGuideCommand:
    case kDigitalPhotoGuideCommand:
    case kSamplePhotoGuideCommand:
    case kDriveFile4GuideCommand:
      NoteStepDone();
      return TActivityPanelHandler::DoGuideCommand(command);
    case kDeleteSelectionGuideCommand: DispatchWithView(106); return true;
    case kSelectionFillGuideCommand:
      if (view == nullptr) return true;
      SelectGuideLayerNamed(kBackgroundLayerItem);
      SendMenuCommand(1017);
      WaitForPostedCommands(view);
      SendMenuCommand(1042);
      return true;
    case kDropShadowGuideCommand:
      if (view == nullptr) return true;
      SelectGuideLayerNamed(kPhotoLayerItem);
      PostPreparationCommand(view);
      RunDropShadowDialog(true);
      return true;
    case kGradientFillGuideCommand:
      if (view == nullptr) return true;
      SelectGuideLayerNamed(kBackgroundLayerItem);
      SendMenuCommand(1017);
      WaitForPostedCommands(view);
      RunGuidedSelectionDialog(kGradientFillGuideCommand);
      return true;
    case kFreeRotateGuideCommand:
      if (view == nullptr) return true;
      // On step 6 the selection is dropped and the default tool taken before the rotation starts;
      // on other steps the move tool action prepares it.
      if (FrontTab() == 6) {
        SendMenuCommand(1016);
        WaitForPostedCommands(view);
        MakeDefaultToolCurrent();
      } else {
        MoveToolAction();
      }
      WaitForPostedCommands(view);
      SendMenuCommand(2105);
      ShowClueCard(kFreeRotateClueCard);
      return true;
    case kTextGuideCommand: TextAtView(); return true;
    case kArtPaletteGuideCommand:
      if (view == nullptr) return true;
      // Tested here so the person is told before picking art. SwapPhotoForArt tests again after
      // selecting everything, but then stops without an alert.
      if (CopySourceIsEmpty(view)) {
        ShowAlert(kNothingToCopyAlert);
        return true;
      }
      // Forgets an earlier choice, so closing the palette without picking anything makes
      // SwapPhotoForArt do nothing.
      hasArt_ = false;
      RunArtPalette();
      return true;
    case kChooseTemplateCommand: ChooseArt(); return true;
    case kClosePalettesCommand:
      CloseDecorationPalette();
      CloseTemplatesPalette();
      CloseBackgroundPalette();
      return true;
    case kMarqueeGuideCommand: MarqueeAction(); return true;
    case kDecorationsGuideCommand:
      if (view == nullptr) return true;
      SelectGuideLayerNamed(kArtLayerItem);
      SendMenuCommand(1016);
      {
        const LongRect bounds = view->Document()->BoundsRef();
        // A page narrower than it is high takes the tall folder: 480 by 640 is tall, while a
        // square 640 by 640 counts as wide.
        RunDecorationPalette(bounds.right - bounds.left < bounds.bottom - bounds.top ? kDecorationSubfolderTall
                                                                                     : kDecorationSubfolderWide);
      }
      return true;
    case kPastePhotoIntoArtGuideCommand: PastePhotoIntoArt(); return true;
    case kFreeResizeGuideCommand: FreeResizeAction(); return true;
    case kLayerMoveToolGuideCommand: MoveToolAction(); return true;
    case kPlaceDecorationCommand:
      if (view == nullptr) return true;
      {
        FileSpec file;
        // The palette closes even when no decoration is selected, unlike the templates palette in
        // ChooseArt.
        if (SelectedFile(FrontDecorationPanel(), file) != 0) PlacePhotoInBounds(file, view->Document()->BoundsRef());
        CloseDecorationPalette();
      }
      return true;
    case kPhotoFirstHintGuideCommand:
      // Posted by StepTab on step 6; once the photo has been pasted the reminder is no longer
      // given.
      if (!placed_) ShowClueCardLater(kPhotoFirstClueCard);
      return true;
    case kPhotoLayerGuideCommand: SelectGuideLayerNamed(kPhotoLayerItem); return true;
    case kArtLayerGuideCommand: SelectGuideLayerNamed(kArtLayerItem); return true;
    case kTextLayerGuideCommand: SelectGuideLayerNamed(kTextLayerItem); return true;
    case kFlattenForActivityGuideCommand:
      // Art is left unflattened, because later steps still select its photo, art and text layers
      // by name.
      if (IsArt(view)) return true;
      return TActivityPanelHandler::DoGuideCommand(command);
    case kTemplatesPaletteEndedCommand: SwapPhotoForArt(); return true;
    default: return TActivityPanelHandler::DoGuideCommand(command);
  }
}

// Returns true when the panel may move to the tab and false when it must stay. The tab number
// equal to the panel count is no panel but the request to end the activity.
bool TArtPlacementHandler::StepTab(int16_t tab) {
  TFloatPalette* window = PanelWindow();
  if (window == nullptr) return true;
  if (tab == window->PanelCount()) {
    PostGuideCommand(kEndActivityGuideCommand);
    if (ActivityView() != nullptr) ShowClueCardLater(kEndClueCard);
    return false;
  }
  // Reaching the tab that is already the current step posts none of these commands again.
  if (tab != Step()) {
    switch (tab) {
      case 3: ShowClueCardLater(kPhotoSourceClueCard); break;
      case 6:
        GuidedPlacingFlag() = true;
        // The layer is selected before the hint is considered, as the commands are posted in the
        // order they should run.
        PostGuideCommand(kPhotoLayerGuideCommand);
        PostGuideCommand(kPhotoFirstHintGuideCommand);
        break;
      case 7:
      case 8:
        GuidedPlacingFlag() = true;
        PostGuideCommand(tab == 7 ? kArtLayerGuideCommand : kTextLayerGuideCommand);
        PostGuideCommand(kDeselectGuideCommand);
        break;
      case 9:
      case 10:
        PostGuideCommand(kDeselectGuideCommand);
        ShowGuideLayer(tab == 10);
        break;
      default: break;
    }
  }
  const int16_t front = FrontTab();
  // Only a neighbour of the front tab can be entered, and tab 1 not at all: with tab 5 in front, 4
  // and 6 pass while 5 and 7 are refused.
  if (tab == 1 || (front - tab != 1 && front - tab != -1)) return false;
  // Only the step forward from 3 to 4 flattens; coming back from 5 does not. The test needs the
  // old step, so it must come before SetStep.
  if (tab == 4 && Step() == 3) PostGuideCommand(kFlattenForActivityGuideCommand);
  SetStep(tab);
  MakeDefaultToolCurrent();
  return true;
}

// The three activities supply only their numbers; the steps, the state and the commands are all in
// TArtPlacementHandler.
TCardArtActivity::TCardArtActivity() : TArtPlacementHandler(kCardHeading, kCardPicture) {}
std::string TCardArtActivity::ArtRectangleText(int16_t item) const { return ListItem(kCardList, item); }
void TCardArtActivity::RunArtPalette() { RunTemplatesPalette(kCardFolder); }

TPosterArtActivity::TPosterArtActivity() : TArtPlacementHandler(kPosterHeading, kPosterPicture) {}
std::string TPosterArtActivity::ArtRectangleText(int16_t item) const { return ListItem(kPosterList, item); }
void TPosterArtActivity::RunArtPalette() { RunTemplatesPalette(kPosterFolder); }

TFrameArtActivity::TFrameArtActivity() : TArtPlacementHandler(kFrameHeading, kFramePicture) {}
std::string TFrameArtActivity::ArtRectangleText(int16_t item) const { return ListItem(kFrameList, item); }
void TFrameArtActivity::RunArtPalette() { RunTemplatesPalette(kFrameFolder); }
