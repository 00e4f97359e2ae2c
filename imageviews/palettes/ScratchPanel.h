#pragma once
// The Scratch palette: a small RGB image document shown in an image view
// inside a palette panel, a place to mix colours and try tools. Its pixels
// live in the preferences ('scra') and in scratch files ('8BSR'); Reset
// fills it with a spectrum; while it is locked every tool but the hand and
// the zoom tools picks colours from it and nothing can be pasted or dropped
// on it.
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "imagedata/document/ImageDocument.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/PalettePanel.h"

constexpr int16_t kScratchPanelTemplate = 2590;
constexpr int16_t kScratchTitleIndex = 9;
constexpr int16_t kScratchPopoutMenu = 43;

// The palette's commands.
enum : int32_t {
  kScratchCopyCommand = 1113,
  kScratchPasteCommand = 1114,
  kScratchClearCommand = 1115,
  kResetScratchCommand = 1116,
  kLoadScratchCommand = 1117,
  kSaveScratchCommand = 1118,
  kScratchLockedCommand = 1131,
};
// What the lock control tells the panel when clicked.
constexpr int32_t kScratchLockClickedEvent = 10;

class TScratchView;

class TScratchDocument : public TImageDocument {
 public:
  bool DoIdle(int phase) override;
  // Something to draw at idle: painted rows not yet shown, or a selection
  // whose outline marches.
  bool HasIdleWork() const;
  // Never asks to be saved: its pixels go into the preferences.
  int16_t AskSaveChanges() override;
  TScratchView* GetScratchView() const { return view_; }
  void SetScratchView(TScratchView* view) { view_ = view; }

 private:
  TScratchView* view_ = nullptr;
};

class TScratchView : public TRasterView {
 public:
  // Draws at once, also while image drawing is deferred.
  void Draw(const LongRect& rect) override;
  void UpdateTitle() override;
  // Never below 1:1.
  int16_t GetMinZoom() const override { return 1; }
  int16_t FitZoom() override { return 1; }
  void DrawSelectionOutline(bool advance) override;
};

// The area around the image: it frames the image, and a press beside the
// image goes to the tool in use on the image.
class TScratchBackground : public TView {
 public:
  void Draw(const LongRect& update) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void TrackCursorAt(LongPoint point, PortRegion* region) override;
};

// The lock: a padlock, closed while the palette is locked.
class TScratchLock : public TView {
 public:
  void Draw(const LongRect& update) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  bool Locked() const { return locked_; }
  void SetLocked(bool locked);

 private:
  bool locked_ = false;
};

class TScratchPanel : public TPalettePanel {
 public:
  ~TScratchPanel() override;
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void Redraw(int16_t kind) override;
  void SetShown(bool shown, bool redraw) override;
  void SetupPaletteMenus(bool modal) override;
  bool DoPaletteCommand(int32_t command) override;

  // Makes the scratch document (RGB, the size of the 'iscr' frame, at most
  // 256 x 256) and its view.
  void CreateScratchView();
  TScratchView* View() const { return view_; }
  TScratchDocument* Document() const;
  bool IsLocked() const { return locked_; }
  void SetLocked(bool locked);
  // The panel passes idle time to its document.
  void PassIdle();

  void ReadScratchState(TStreamReader* reader);
  void WriteScratchState(TStreamWriter& writer);

  // The commands.
  void ResetScratch();
  bool LoadScratchFile();
  bool SaveScratchFile();
  void ToggleLock();
  void ClearScratch();

 private:
  TScratchView* view_ = nullptr;
  bool locked_ = false;
  TScratchLock* lock_ = nullptr;
  CountedString lastFile_;
};

TScratchPanel* GetScratchPanel();
bool IsScratchPanelShown();
TScratchView* GetScratchView();
bool IsScratchPaletteLocked();
// The screen point lies in the scratch view (false without one).
bool ScratchViewHitTest(ShortPoint screen);
// Commits the document's last command and any floating selection, then
// drops the selection.
void CommitScratchSelection(TRasterView* view);
void ClearScratchToBackground(TRasterView* view);

// Makes the 'scra' unit and registers the classes. Called once at start.
void InstallScratchPalette();
