#pragma once
// Changes of a document's selection as undoable commands: each computes its
// new selection plane once, installs it, keeps the plane it replaced, and
// exchanges the two on undo and redo. The Select menu's All, None and
// Invert, the selection change that every selection tool posts with its
// four combine modes, and the menu behaviour that enables and dispatches
// the Select menu and the Float/Defloat item.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/commands/MaskSource.h"
#include "imagedata/TiledPlane.h"
#include "appframe/ModifierKeys.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TView;

inline constexpr CommandNumber kFloatItemCommand = 1003;
inline constexpr CommandNumber kSelectNoneCommand = 1016;
inline constexpr CommandNumber kSelectAllCommand = 1017;
inline constexpr CommandNumber kInvertSelectionCommand = 1018;
inline constexpr CommandNumber kFloatCommand = 5007;
inline constexpr CommandNumber kStampFloatCommand = 5069;
inline constexpr CommandNumber kSelectionChangeCommand = 5028;
// Nothing is selected after the command.
inline constexpr int16_t kEmptySelectionAlert = 3057;

// Combine modes of a selection change.
enum : int32_t { kCombineReplace = 0, kCombineAdd = 1, kCombineSubtract = 2, kCombineIntersect = 3 };

class TSelectionCommand : public TImageCommand {
 public:
  ~TSelectionCommand() override;
  // With the Defloat command first.
  using TImageCommand::Init;
  void Init(CommandNumber number, TView* view, bool warnIfEmpty);
  // The affected rectangle's outline is recomputed after doing and undoing;
  // an existing selection is kept for undo by a Deselect sub-command.
  void InitWithRect(CommandNumber number, TView* view, const LongRect& affected, bool warnIfEmpty);
  const PlaneRef& NewPlane() const { return newPlane_; }
  void SetNewPlane(const PlaneRef& plane) { newPlane_ = plane; }

 protected:
  // The alert when nothing stays selected (the command still completes),
  // then RedoImage.
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;
  void UpdateOutline(bool redo);

  PlaneRef newPlane_;
  PlaneRef oldPlane_;
  bool warnIfEmpty_ = false;
  LongRect affected_;
  LongRect areaBefore_;
  LongRect areaAfter_;
  bool emptyBefore_ = false;
  bool emptyAfter_ = false;
};

class TSelectAllCommand final : public TSelectionCommand {};

class TInvertSelectionCommand final : public TSelectionCommand {
 protected:
  void Prepare() override;
};

class TSelectionChangeCommand final : public TSelectionCommand {
 public:
  ~TSelectionChangeCommand() override;
  void SetChange(int32_t combineMode, const MaskSourceRef& source);
  int32_t CombineMode() const { return combineMode_; }

 protected:
  // Renders the source into a new plane over the rectangle the mode asks
  // for and combines it with the old selection.
  void Prepare() override;

 private:
  int32_t combineMode_ = kCombineReplace;
  MaskSourceRef source_;
};

TSelectAllCommand* NewSelectAllCommand(TView* view);
void PostSelectAll(TView* view);
TInvertSelectionCommand* NewInvertSelectionCommand(TView* view);
void PostInvertSelection(TView* view);
// A Deselect numbered 1016, posted.
void PostSelectNone(TView* view);
TSelectionChangeCommand* NewSelectionChangeCommand(CommandNumber number, TView* view, int32_t combineMode,
                                                   const MaskSourceRef& source);

// Replace without a selection; else Ctrl and Shift intersect, Ctrl alone
// subtracts, Shift alone adds.
int32_t CombineModeFromKeys(const TImageDocument* document, const ModifierState& keys);
// The new plane combined with the old selection by the mode, then made as
// small as it can be (SimplifyMaskPlane).
void CombineSelectionMasks(const PlaneRef& oldPlane, PlaneRef& newPlane, int32_t combineMode);

// Float/Defloat (item 1003): defloats a float that holds the view's targets
// (stamps it with Alt), else floats the selection (copying it without Alt).
void ToggleFloat(TView* view, bool alt);

// The Select menu and the Float/Defloat item, for the active image view.
class SelectMenuBehaviour final : public TLinkedPrefsUnit {
 public:
  SelectMenuBehaviour();
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

// The 'sepa' unit, which stores nothing, and the check mark of command 1106
// that it never asks for.
bool SecondModeCommandEnabled();

// Makes the menu behaviour and the 'sepa' unit (once, at program start).
void InstallSelectionCommands();
