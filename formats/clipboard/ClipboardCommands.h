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

 protected:
  void BuildFloat() override;

 private:
  PasteKind kind_ = PasteKind::kPaste;
};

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
