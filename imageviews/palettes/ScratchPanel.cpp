/*
 * Runs the scratch palette: a small RGB document in a panel, with a lock, its own menu commands,
 * files and a place in the preferences. The preferences unit drives its life: Init builds the
 * panel, ReadBlock adds the document, the view and the idle handler, and Terminate takes them
 * down. The free functions and helper views reach the panel through one global pointer, which may
 * be null. Before the image is replaced, saved or locked, CommitScratchSelection settles the
 * pending command and the selection.
 */
#include "imageviews/palettes/ScratchPanel.h"

#include <algorithm>
#include <string>

#include "formats/SettingsFiles.h"
#include "framework/application/Application.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "appframe/MainFrame.h"
#include "appframe/MenuManager.h"
#include "toolbox/Failure.h"
#include "pixels/OffsetRegion.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/ViewServices.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/ScratchImage.h"

namespace {

constexpr FourCharCode kScratchUnitKey = FourCC("scra");
constexpr FourCharCode kIdleBehaviourID = FourCC("sacr");
// The version word of the preferences block (read and ignored).
constexpr int16_t kScratchBlockVersion = 3;
constexpr uint16_t kApplicationTexts = 1002;
constexpr uint16_t kScratchSavePrompt = 108;
constexpr MessageNumber kScratchLoadFailed = MessageNumber(1001) << 16 | 94;
constexpr MessageNumber kScratchSaveFailed = MessageNumber(1001) << 16 | 95;
// 72 in the upper 16 bits, which is 72.0 in 16.16 fixed point.
constexpr int32_t kResolution = 72 << 16;

// Null before Init and after Terminate, and cleared by the panel's destructor, so users test it
// first. The document has a pointer of its own because Terminate frees it after the panel is gone.
TScratchPanel* gPanel = nullptr;
TScratchDocument* gDocument = nullptr;

const Rgb48Color kBlack{0, 0, 0};

// Passes idle time to the panel while the program is in front and the
// panel shows; asks for idle passes only while the scratch has something to
// draw.
class TScratchIdleBehaviour : public TAttachedHandler {
 public:
  TScratchIdleBehaviour() { SetIdentifier(kIdleBehaviourID); }
  // Asked anew for the next pass, so idling stops by itself once the dirty region is empty and no
  // selection is left.
  uint32_t NextIdleTime() const override {
    const TScratchDocument* document = gPanel != nullptr ? gPanel->Document() : nullptr;
    const bool wanted = document != nullptr && ApplicationIsActiveFlag() && IsScratchPanelShown() &&
                        document->HasIdleWork();
    return wanted ? TAttachedHandler::NextIdleTime() : kNeverIdle;
  }
  bool DoIdle(int) override {
    if (gPanel != nullptr && ApplicationIsActiveFlag() && IsScratchPanelShown()) gPanel->PassIdle();
    return false;
  }
};
TScratchIdleBehaviour* gBehaviour = nullptr;

// Does nothing until ReadBlock has made the handler, which is why ReadBlock sets the frequency
// itself right after creating it.
void SetIdleWhileShown(bool shown) {
  if (gBehaviour != nullptr) gBehaviour->SetIdleFrequency(shown ? 0 : kNeverIdle);
}

class TScratchPrefsUnit final : public TInitTermPrefsUnit {
 public:
  TScratchPrefsUnit() : TInitTermPrefsUnit(kScratchUnitKey, 5, "scra", 0) {}

  // The view and its document must exist before the state is read, because the planes are read
  // straight into the document. A null reader is passed on and gives the spectrum. The idle
  // handler is attached only once, however often a block is read.
  void ReadBlock(TStreamReader* reader) override {
    if (gPanel == nullptr) return;
    if (gPanel->View() == nullptr) gPanel->CreateScratchView();
    gPanel->ReadScratchState(reader);
    if (gBehaviour == nullptr && gApplication != nullptr) {
      gBehaviour = new TScratchIdleBehaviour;
      SetIdleWhileShown(IsScratchPanelShown());
      gApplication->AttachHandler(gBehaviour);
    }
  }

  // The order has to match ReadScratchState: lock byte, version word, planes, then the panel's
  // state. Without a view there is no image, so no planes are written.
  void WriteBlock(TStreamWriter& writer) override {
    if (gPanel != nullptr && gPanel->View() != nullptr) {
      gPanel->WriteScratchState(writer);
    } else {
      writer.WriteBoolean(0);
      writer.WriteShort(kScratchBlockVersion);
    }
    WritePanelStateOrNone(gPanel, writer);
  }

  void Init() override {
    if (gPanel == nullptr) gPanel = static_cast<TScratchPanel*>(MakePanelFromTemplate(kScratchPanelTemplate));
  }

  // The idle handler goes first, so that no idle pass reaches a panel being freed. It is detached
  // and freed only if the application still finds this very handler under its identifier. The
  // document comes last, after the panel whose view shows it; CreateScratchView took it off the
  // application's list, so it is freed here.
  void Terminate() override {
    if (gBehaviour != nullptr && gApplication != nullptr &&
        gApplication->FindAttachedHandler(kIdleBehaviourID) == gBehaviour) {
      gApplication->DetachHandler(gBehaviour);
      gBehaviour->Free();
    }
    gBehaviour = nullptr;
    if (gPanel != nullptr) gPanel->Free();
    gPanel = nullptr;
    if (gDocument != nullptr) gDocument->Free();
    gDocument = nullptr;
  }
};

// Leaves the face colour as the port's foreground, so callers set their own colour before drawing
// on.
void PaintFace(const LongRect& update) {
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(update.ToShortRect());
}

// A point of one view in another's coordinates (both in one window).
LongPoint PointIn(const TView* from, const TView* to, LongPoint point) {
  return to->RootToLocalPoint(from->LocalToRootPoint(point));
}

}  // namespace

// ---------------------------------------------------------------------------
// The document and its view

bool TScratchDocument::DoIdle(int phase) {
  // PassIdle sends phase 0; phase 2 is ignored.
  if (phase == 2 || view_ == nullptr) return false;
  TOffsetRegion* dirty = view_->DirtyRegion();
  // Pending changes come before the marquee: the whole view is invalidated, not just the dirty
  // part. If the view cannot be focused the region stays dirty and is tried again on a later pass.
  if (dirty != nullptr && !dirty->IsEmpty() && view_->FocusDrawing()) {
    view_->InvalidateRect(view_->GetExtent());
    // Must be emptied before the outline is drawn, since DrawSelectionOutline returns at once
    // while the region holds anything.
    dirty->SetEmpty();
    view_->DrawSelectionOutline(false);
  } else if (gApplication == nullptr || gApplication->IdleFrequency() == kNeverIdle) {
    // The marquee is moved from here only when there is no application or it takes no idle passes
    // of its own.
    view_->BlinkMarquee();
  }
  return false;
}

// Names the two things DoIdle can act on; the idle handler sleeps when neither is present.
bool TScratchDocument::HasIdleWork() const {
  if (view_ == nullptr) return false;
  const TOffsetRegion* dirty = view_->DirtyRegion();
  return (dirty != nullptr && !dirty->IsEmpty()) || HasSelection();
}

// Answers no without asking, so closing never puts up a question about the scratch.
int16_t TScratchDocument::AskSaveChanges() { return kSaveChangesNo; }

// The scroll state is shared, not the view's own, so it is set to 0 only for this drawing. It is
// put back on both ways out: by the cleanup after a failure, by the last line otherwise.
void TScratchView::Draw(const LongRect& rect) {
  const int32_t deferred = ImageScrollState();
  SetImageScrollState(0);
  FailureCleanup restore([deferred] { SetImageScrollState(deferred); });
  TRasterView::Draw(rect);
  restore.Unregister();
  SetImageScrollState(deferred);
}

// Starts from the document's name, not from the panel's present title, so the zoom suffix does not
// pile up with repeated calls. At zoom 1 the name stands alone; at zoom 2 the suffix is built
// around the figure 2.
void TScratchView::UpdateTitle() {
  if (Document() == nullptr || gPanel == nullptr) return;
  CountedString title;
  Document()->GetName(title);
  std::string text = title.ToString();
  if (Zoom() > 1)
    text += IndexedString(kApplicationTexts, 8) + IndexedString(kApplicationTexts, 11) + std::to_string(Zoom()) +
            IndexedString(kApplicationTexts, 12) + IndexedString(kApplicationTexts, 10);
  gPanel->SetTitle(CountedString(text), true);
}

// While changes wait in the dirty region the outline is left out; DoIdle draws it after it has
// emptied the region.
void TScratchView::DrawSelectionOutline(bool advance) {
  if (!ApplicationIsActiveFlag()) return;
  if (DirtyRegion() != nullptr && !DirtyRegion()->IsEmpty()) return;
  DrawOutlinePhase(advance);
}

// ---------------------------------------------------------------------------
// The background and the lock

void TScratchBackground::Draw(const LongRect& update) {
  PaintFace(update);
  TScratchView* view = GetScratchView();
  if (view == nullptr) return;
  const LongRect extent = GetExtent();
  const LongPoint image = view->GetSize();
  // The black frame lies one pixel outside an image centred in the extent. With an extent 100 high
  // and an image 80 high the inset is 20 / 2 - 1 = 9, so the frame runs from 9 to 91 around an
  // image at 10 to 90.
  const int32_t insetV = (extent.bottom - extent.top - image.v) / 2 - 1;
  const int32_t insetH = (extent.right - extent.left - image.h) / 2 - 1;
  LongRect frame = extent;
  frame.Inset(insetH, insetV);
  SetPortForeRGB(kBlack);
  FrameShortRect(frame.ToShortRect());
}

// A press beside the image is handed to the scratch view as if made there. The converted point can
// lie outside the image, even at negative coordinates, so a drag may start in the margin.
bool TScratchBackground::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  TScratchView* view = GetScratchView();
  if (view == nullptr) return TView::HandleMouseDown(point, event, extra);
  view->FocusDrawing();
  view->MakeMouseCommand(PointIn(this, view, point), event, extra);
  return true;
}

// Asks for the cursor at the same converted point that a press would use, so cursor and click
// agree in the margin.
void TScratchBackground::TrackCursorAt(LongPoint point, PortRegion* region) {
  TScratchView* view = GetScratchView();
  if (view != nullptr)
    if (const auto& adjust = GetImageViewHooks().adjustCursor) adjust(view, PointIn(this, view, point));
  TView::TrackCursorAt(point, region);
}

void TScratchLock::SetLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  ForceRedraw();
}

void TScratchLock::Draw(const LongRect& update) {
  PaintFace(update);
  const LongRect extent = GetExtent();
  const int16_t left = int16_t(extent.left + 2), bottom = int16_t(extent.bottom - 1);
  const int16_t width = int16_t(std::min<int32_t>(extent.right - extent.left - 4, 9));
  // The body, and the shackle over it: seated when locked, raised and
  // swung open otherwise.
  SetPortForeRGB(kBlack);
  PaintRectWithForeColor({int16_t(bottom - 6), left, bottom, int16_t(left + width)});
  // With bottom at 13 the body covers 7 to 13. Locked, the shackle's top is at 3 and both legs
  // reach 6, right above the body. Open, the top rises to 1, the left leg ends at 3 and the right
  // at 4, which leaves a gap.
  const int16_t lift = locked_ ? 0 : 2;
  const int16_t shackleLeft = int16_t(left + 2), shackleRight = int16_t(left + width - 3);
  const int16_t top = int16_t(bottom - 10 - lift);
  MovePenTo(shackleLeft, int16_t(bottom - 7 - (locked_ ? 0 : lift + 1)));
  DrawLineTo(shackleLeft, top);
  DrawLineTo(shackleRight, top);
  DrawLineTo(shackleRight, int16_t(bottom - 7 - lift));
}

// Changes nothing itself: the event reaches the panel's DoEvent, which toggles the lock and sets
// this view's state through SetLocked.
bool TScratchLock::HandleMouseDown(LongPoint, void*, int32_t) {
  HandleEvent(kScratchLockClickedEvent, this, nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// The panel

TScratchPanel::~TScratchPanel() {
  // Covers a panel freed by some other way than Terminate; the global functions then answer as if
  // there were no scratch.
  if (gPanel == this) gPanel = nullptr;
}

void TScratchPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetTitleIndex(kScratchTitleIndex);
  SetShowCommand(kShowScratchCommand);
  SetPopoutMenu(kScratchPopoutMenu);
  SetResizable(false);
  locked_ = false;
  // The template must hold a TScratchLock under this identifier; a missing view or one of another
  // class fails the build. The image view is not made here but later, by CreateScratchView.
  lock_ = FailIfNull(dynamic_cast<TScratchLock*>(FindSubView(FourCC("lock"))));
  lock_->SetLocked(false);
  ShortPoint base;
  GetBaseSize(base);
  SetBaseSizeField(base);
  lastFile_ = CountedString();
}

// The cast holds because CreateScratchView gives the view a TScratchDocument. Null until then.
TScratchDocument* TScratchPanel::Document() const {
  return view_ != nullptr ? static_cast<TScratchDocument*>(view_->Document()) : nullptr;
}

// To be called once, with no view yet, as ReadBlock checks. The image takes its size from the
// frame in the template, cut to what the spectrum tables can hold.
void TScratchPanel::CreateScratchView() {
  TView* frame = FailIfNull(FindSubView(FourCC("iscr")));
  const LongPoint size = ScratchImageSize(frame->GetSize());
  auto* document = new TScratchDocument;
  {
    // Until the view has taken the document, a failure frees it here. From then on view_ and
    // gDocument keep it.
    FailureCleanup freeDocument([document] { document->Free(); });
    document->Initialize(nullptr, -1);
    // Not one of the person's documents: no window menu item, no question at
    // quitting, not counted as an open photo.
    if (gApplication != nullptr) gApplication->RemoveDocument(document);
    document->InitializeImage(size.v, size.h, kModeRGB, 8, kResolution, 3, true);
    auto* view = new TScratchView;
    view->SetDocument(document);  // frees the view when it fails
    freeDocument.Unregister();
    view_ = view;
  }
  gDocument = document;
  // The menus keep acting on the documents' windows: the scratch is never
  // the active image view.
  view_->SetMayBecomeActive(false);
  document->SetScratchView(view_);
  CountedString title;
  GetTitle(title);
  // Has to come before UpdateTitle, which builds the panel's title from this name.
  document->SetName(title);
  // A frame larger than the image shows it in its middle.
  const LongPoint frameSize = frame->GetSize();
  // A frame 300 high holds an image of 256, placed at (300 - 256) / 2 = 22. A frame of 256 or less
  // gives 0.
  view_->SetLocation({std::max<int32_t>(0, (frameSize.v - size.v) / 2), std::max<int32_t>(0, (frameSize.h - size.h) / 2)},
                     false);
  frame->AddSubview(view_);
  view_->UpdateTitle();
}

void TScratchPanel::SetShown(bool shown, bool redraw) {
  SetIdleWhileShown(shown);
  TPalettePanel::SetShown(shown, redraw);
}

void TScratchPanel::SetLocked(bool locked) {
  locked_ = locked;
  if (lock_ != nullptr) lock_->SetLocked(locked);
}

void TScratchPanel::PassIdle() {
  if (TScratchDocument* document = Document()) document->DoIdle(0);
}

int32_t TScratchPanel::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kScratchLockClickedEvent) {
    ToggleLock();
    return 1;
  }
  return TPalettePanel::DoEvent(code, source, data);
}

void TScratchPanel::Redraw(int16_t kind) {
  // Leaving the program settles the selection and the last command. Failures are dropped so that
  // the panel's own redraw below still happens. The separate commit covers the case without a
  // selection.
  if (kind == kRedrawDeactivate && view_ != nullptr) {
    IgnoreFailure([&] {
      if (Document()->HasSelection()) CommitScratchSelection(view_);
      Document()->CommitLastCommand();
    });
  }
  TPalettePanel::Redraw(kind);
}

// The lock bars what would change the image; copying and saving stay possible. Paste also needs
// the hook to be installed and to find something it can paste.
void TScratchPanel::SetupPaletteMenus(bool) {
  SetCommandEnabled(kResetScratchCommand, !locked_);
  SetCommandEnabledAndChecked(kScratchLockedCommand, true, locked_);
  if (view_ == nullptr) return;
  SetCommandEnabled(kScratchCopyCommand, true);
  const auto& holdsImage = GetImageViewHooks().scrapHoldsPasteKind;
  SetCommandEnabled(kScratchPasteCommand, !locked_ && holdsImage && holdsImage(view_));
  SetCommandEnabled(kScratchClearCommand, !locked_);
  SetCommandEnabled(kSaveScratchCommand, true);
  SetCommandEnabled(kLoadScratchCommand, !locked_);
}

// Tests the lock again instead of relying on the menu state. A barred command still returns true,
// so it counts as handled and goes no further.
bool TScratchPanel::DoPaletteCommand(int32_t command) {
  const ImageViewHooks& hooks = GetImageViewHooks();
  switch (command) {
    case kScratchCopyCommand:
      if (view_ != nullptr && hooks.postCopy) hooks.postCopy(view_);
      return true;
    case kScratchPasteCommand:
      if (view_ != nullptr && !locked_ && hooks.postPaste) hooks.postPaste(view_);
      return true;
    case kScratchClearCommand:
      if (!locked_) ClearScratch();
      return true;
    case kResetScratchCommand:
      if (!locked_) ResetScratch();
      return true;
    case kLoadScratchCommand:
      if (!locked_) LoadScratchFile();
      return true;
    case kSaveScratchCommand: SaveScratchFile(); return true;
    case kScratchLockedCommand: ToggleLock(); return true;
    default: return false;
  }
}

void TScratchPanel::ReadScratchState(TStreamReader* reader) {
  if (view_ == nullptr) return;
  if (reader == nullptr) {
    ResetScratch();
    return;
  }
  // The lock is set before the planes are tried, so it keeps its stored value even when they fail
  // and the spectrum is drawn.
  SetLocked(reader->ReadBoolean() != 0);
  reader->ReadShort();
  // Planes that no longer fit the image (another size of the palette, a
  // damaged block) give the spectrum again; the panel's place is then lost.
  const bool read = IgnoreFailure([&] {
    ReadScratchPlanes(*reader, *Document());
    ReadState(reader);
  });
  if (!read) ResetScratch();
  view_->InvalidateImage();
}

// Needs a view, since the document is used without a test; WriteBlock makes sure of it.
void TScratchPanel::WriteScratchState(TStreamWriter& writer) {
  writer.WriteBoolean(locked_ ? 1 : 0);
  writer.WriteShort(kScratchBlockVersion);
  WriteScratchPlanes(writer, *Document());
}

// Does not look at the lock: the menu command tests it beforehand, while ReadScratchState needs
// the spectrum even for a locked scratch. If the commit or the fill fails, the plain background
// takes its place.
void TScratchPanel::ResetScratch() {
  if (view_ == nullptr) return;
  const bool filled = IgnoreFailure([&] {
    CommitScratchSelection(view_);
    FillScratchSpectrum(*Document());
  });
  if (!filled) ClearScratchToBackground(view_);
  view_->InvalidateImage();
  view_->ForceRedraw();
}

bool TScratchPanel::LoadScratchFile() {
  if (view_ == nullptr) return false;
  FileSpec chosen;
  const bool read = ReadSettingsFileOfType(
      kScratchFileType,
      [&](TStreamReader& reader) {
        // The version is checked before the scratch changes.
        CommitScratchSelection(view_);
        ReadScratchFile(reader, *Document());
      },
      kScratchLoadFailed, &chosen);
  // Only a successful load changes the remembered name, which SaveScratchFile passes on. The
  // redraw below is done after a failure too, because ReadScratchFile may have blanked the image.
  if (read) lastFile_ = CountedString(chosen.name);
  view_->InvalidateImage();
  view_->ForceRedraw();
  return read;
}

bool TScratchPanel::SaveScratchFile() {
  if (view_ == nullptr) return false;
  return WriteSettingsFile(kScratchSavePrompt, lastFile_, kScratchFileType,
                           [&](TStreamWriter& writer) {
                             writer.WriteShort(kScratchFileVersion);
                             // Settled before the planes are written, so that floating pixels are
                             // in them. The layout is the one ReadScratchFile expects: version
                             // word, then planes.
                             CommitScratchSelection(view_);
                             WriteScratchPlanes(writer, *Document());
                           },
                           kScratchSaveFailed);
}

// Turning the lock on first puts down the selection, since a locked scratch should hold no
// unfinished edit. SetLocked then brings the lock's picture into line with the flag.
void TScratchPanel::ToggleLock() {
  locked_ = !locked_;
  if (locked_ && view_ != nullptr) CommitScratchSelection(view_);
  SetLocked(locked_);
}

// With a selection only its contents are deleted, through the ordinary delete; otherwise the whole
// image becomes background. The lock is the caller's business.
void TScratchPanel::ClearScratch() {
  if (view_ == nullptr) return;
  if (Document()->HasSelection()) {
    DoDelete(view_);
    return;
  }
  Document()->CommitLastCommand();
  ClearScratchToBackground(view_);
  view_->InvalidateImage();
}

// ---------------------------------------------------------------------------

TScratchPanel* GetScratchPanel() { return gPanel; }

// Being open is not enough: the palette must be shown, this panel must be the front one in it, and
// the panel itself must be shown.
bool IsScratchPanelShown() {
  TFloatPalette* palette = gPanel != nullptr ? gPanel->GetPalette() : nullptr;
  return palette != nullptr && palette->IsShown() && palette->GetFrontPanel() == gPanel && gPanel->IsShown();
}

TScratchView* GetScratchView() { return gPanel != nullptr ? gPanel->View() : nullptr; }

bool IsScratchPaletteLocked() { return gPanel != nullptr && gPanel->IsLocked(); }

// The view is focused before the point is converted and stays focused afterwards, whether or not
// the point hits.
bool ScratchViewHitTest(ShortPoint screen) {
  TScratchView* view = GetScratchView();
  if (view == nullptr || !IsScratchPanelShown() || !view->FocusDrawing()) return false;
  const LongPoint local = ScreenToViewPoint(view, screen);
  return view->GetExtent().ContainsPoint(local);
}

// The last command is committed first, so the defloat works on a settled document. The defloat is
// run and committed directly, not posted as a command of its own. Does nothing without a view or
// document.
void CommitScratchSelection(TRasterView* view) {
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document == nullptr) return;
  document->CommitLastCommand();
  if (TDefloatCommand* defloat = NewDefloatCommand(document, false)) {
    // The frame holds a failure back just long enough to free the command. Pop then raises it
    // again, and the selection is not dropped.
    FailureFrame frame;
    frame.Try([&] {
      defloat->DoIt();
      defloat->Commit();
    });
    defloat->Free();
    frame.Pop();  // a failure passes on
  }
  document->DropSelection();
  document->UpdateSelectionOutline();
}

void ClearScratchToBackground(TRasterView* view) {
  if (view != nullptr && view->Document() != nullptr) view->Document()->FillChannelsWithBackground(true);
}

// Must run before the unit's Init, which builds the panel from a template that needs these classes
// registered. The unit is static so that it outlives this call.
void InstallScratchPalette() {
  RegisterObjectClass<TScratchPanel>("TScratchPanel");
  RegisterObjectClass<TScratchBackground>("TScratchBackground");
  RegisterObjectClass<TScratchView>("TScratchView");
  RegisterObjectClass<TScratchLock>("TScratchLock");
  static TScratchPrefsUnit unit;
  // The null test matters: before the view exists GetScratchView is null too, and a null view
  // would pass as the scratch.
  GetInfoHooks().isScratchView = [](const TView* view) { return view != nullptr && view == GetScratchView(); };
}
