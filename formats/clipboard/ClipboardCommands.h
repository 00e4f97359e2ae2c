#pragma once
// The Edit menu's clipboard commands and their guided counterparts: Cut and
// Copy put a clip of the view's selection on the clipboard; Paste, Paste
// Into, Paste Outside and Paste as Layer place the current clip into the
// document as a floating selection. Each is undone exactly.
#include <functional>
#include <string>

#include "framework/commands/Command.h"
#include "imagedata/commands/FloatCommands.h"

class TClipboardExportView;
class TView;

inline constexpr CommandNumber kCutCommand = 103;
inline constexpr CommandNumber kCopyCommand = 104;
inline constexpr CommandNumber kPasteCommand = 105;
inline constexpr CommandNumber kPasteIntoCommand = 1040;
inline constexpr CommandNumber kPasteOutsideCommand = 5068;
inline constexpr CommandNumber kPasteAsLayerCommand = 1107;
inline constexpr CommandNumber kDeselectCommandNumber = 5001;
// The clip has no size.
constexpr ErrorCode kEmptyClipError = ErrorCode(uint16_t(40086));

// Cut (103) or Copy (104).
class TClipboardCommand : public TImageCommand {
 public:
  ~TClipboardCommand() override;
  void InitClipboardCommand(CommandNumber number, TView* view);

 protected:
  // Builds the clip (before a cut deletes).
  void Prepare() override;
  // Hands the clip to the clipboard.
  void DoImage() override;
  // The clipboard's own undo puts the earlier clip back.
  void UndoImage() override {}
  void RedoImage() override {}

 private:
  TClipboardExportView* clip_ = nullptr;
};

enum class PasteKind { kPaste, kInto, kOutside };

// Paste (105, or the number given), Paste Into (1040) and Paste Outside
// (5068): the clip as a new floating selection, centred in the selection or
// the visible part of the image (or where it was copied from, once, after
// a paste-in-place request), moved inside the image.
class TPasteCommand : public TLayerCommand {
 public:
  void InitPaste(CommandNumber number, TView* view, PasteKind kind);
  // The clip goes into the rectangle (image pixels) instead: at it, or
  // centred in it (the clip's own size).
  void SetTargetRect(const LongRect& rect, bool centred) {
    targetRect_ = rect;
    hasTargetRect_ = true;
    centred_ = centred;
  }

 protected:
  void BuildFloat() override;

 private:
  PasteKind kind_ = PasteKind::kPaste;
  LongRect targetRect_;
  bool hasTargetRect_ = false;
  bool centred_ = false;
};

// The rectangle of the clip's size (v, h) centred in the rectangle: half the
// clip to each side of its centre, the right or bottom edge one further
// where an odd size would come out short.
LongRect CentreClipInRect(LongPoint clip, const LongRect& rect);
// The rectangle moved, never resized, to lie inside the bounds: back from
// the right and bottom edges first, then off the left and top; one larger
// than the bounds starts at their top left.
LongRect MoveRectInside(const LongRect& rect, const LongRect& bounds);

// Paste as Layer (1107): New Layer, the paste, Defloat and Deselect as its
// sub-commands.
class TPasteAsLayerCommand : public TImageCommand {
 public:
  // A cancel of the New Layer dialog raises the silent failure.
  void InitPasteAsLayer(TView* view, bool layerFlag);
};

// The commands made and initialised for the view (a failure frees them);
// callers that run them inside commands of their own take these.
TClipboardCommand* NewCutCommand(TView* view);
TClipboardCommand* NewCopyCommand(TView* view);
TPasteCommand* NewPasteCommand(TView* view, PasteKind kind, CommandNumber number);
TPasteAsLayerCommand* NewPasteAsLayerCommand(TView* view, bool layerFlag);

// Made and posted to the application. Paste only when there is a clip.
void PostCutCommand(TView* view);
void PostCopyCommand(TView* view);
void PostPasteCommand(TView* view);
void PostPasteIntoCommand(TView* view);
void PostPasteInto5068Command(TView* view);
void PostPasteAsLayerCommand(TView* view, bool layerFlag);
// Paste (105) into the rectangle: at it, or centred in it.
void PostPasteIntoRectCommand(TView* view, const LongRect& rect, bool centred);
// The action the guided face hands out where a view action is expected.
void DoNothingForView(TView* view);

// What the paste commands ask of the face above them; empty entries: the
// whole image is visible, and no guided activity runs.
struct ClipboardCommandServices {
  // The part of the image the view shows, in image coordinates (false: the
  // view shows none of it).
  std::function<bool(TView* view, LongRect& rect)> visibleImageRect;
  std::function<bool()> guidedActivityRunning;
  // The layer name a paste as layer takes while an activity runs.
  std::function<std::string()> guidedLayerName;
};
ClipboardCommandServices& GetClipboardCommandServices();
