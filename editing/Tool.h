#pragma once
// Tool objects: one long-lived object per tool, which is also the preference
// unit of the tool's settings (keyed by the tool code). A tool knows its
// cursor, its button picture and its options view, decides which tool really
// acts while modifier keys are held or the pointer is over a special view,
// and starts its work on a mouse-down.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "appframe/ModifierKeys.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

class TView;
class TRasterView;
struct EventRecord;

struct ToolDescription {
  FourCharCode code = FourCC("    ");  // four blanks: the tool saves nothing of its own
  int16_t version = 1;
  int16_t minimumVersion = 0;
  int16_t iconId = -1;
  int16_t cursorId = 0;  // 0: the arrow
  int16_t altCursorId = 0;
  int16_t optionsTemplateId = 0;
  int16_t nameItem = 0;  // item of the tool-name list
};

// String list of the tools' names.
constexpr uint16_t kToolNameList = 2580;
constexpr int16_t kOpacityStrengthLabel = 22;
constexpr int16_t kPressureStrengthLabel = 21;
constexpr int16_t kDefaultModeMenuId = 801;

class TTool : public TPrefsUnit {
 public:
  explicit TTool(const ToolDescription& description);
  ~TTool() override;

  // The preference unit's block: the settings, then the options view shown
  // again (after a read) or let go (after a write).
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void FinishRun() override;

  virtual void FreeOptionsView();
  virtual void SetCursor();
  virtual bool WorksDuringPreview() { return false; }
  virtual bool WorksInDialog() { return false; }
  // Whether the tool takes clicks meant for the child views of a dialog.
  virtual bool CapturesChildClicks() { return false; }
  virtual TTool* ToolForKey(const ModifierState& modifiers);
  virtual TTool* ToolForView(TView* view, LongPoint point);
  virtual void BeforeEvent() {}
  virtual void AfterEvent() {}
  virtual void UpdateInfoAt(TView* view, LongPoint point);
  virtual void SlotClicked() {}
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void MouseDown(TRasterView* view, const EventRecord* event, void* data);
  virtual void SlotDoubleClicked();
  virtual int32_t GetBrushIndex() { return -1; }
  virtual bool SetBrushIndex(int32_t) { return false; }
  virtual bool IsAvailable() { return true; }
  virtual bool HasModeMenu() { return false; }
  virtual int16_t GetModeMenuId() { return kDefaultModeMenuId; }
  // 0: the tool has no opacity; 22: opacity; 21: a pressure.
  virtual int16_t GetStrengthLabel() { return 0; }
  virtual int16_t GetOpacity() { return 0; }
  virtual void SetOpacity(int16_t, bool) {}
  // Without a reader the defaults are taken.
  virtual void ReadSettings(TStreamReader* reader);
  virtual void WriteSettings(TStreamWriter& writer);
  virtual TView* GetOptionsView();
  virtual void Reset(bool refresh);

  // Whether the view's point lies inside the current selection: inside its
  // bounds, and the mask there at least half on (or on at all while the
  // selection counts as empty).
  static bool MatchesSelection(TView* view, LongPoint point);
  // Lets a shown options view apply its edits, then the tool's MouseDown.
  void DispatchMouseDown(TRasterView* view, const EventRecord* event, void* data);
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }
  TView* GetSlotView() const { return slotView_; }
  void SetSlotView(TView* view) { slotView_ = view; }
  TTool* LinkedTool() const { return linkedTool_; }
  void SetLinkedTool(TTool* tool) { linkedTool_ = tool; }
  TView* OptionsView() const { return optionsView_; }
  FourCharCode Code() const { return Key(); }
  int16_t IconId() const { return iconId_; }
  int16_t CursorId() const { return cursorId_; }
  // The slot id the guided selection modes give a tool: its cursor.
  void SetSlotId(int16_t id) { cursorId_ = id; }
  int16_t SlotId() const { return cursorId_; }
  int16_t AltCursorId() const { return altCursorId_; }
  int16_t OptionsTemplateId() const { return optionsTemplateId_; }
  int16_t NameItem() const { return nameItem_; }

 protected:
  // The tool whose settings answer: along the links while the linked tool is
  // the selected tool.
  TTool* SettingsTool();
  void RefreshOptionsView();
  // The modifier rule with control taken as the pointer tool's.
  TTool* ControlVariantForKey(const ModifierState& modifiers);
  void SetCursorId(int16_t id) { cursorId_ = id; }
  void SetIconId(int16_t id) { iconId_ = id; }

 private:
  TView* slotView_ = nullptr;
  bool enabled_ = true;
  TTool* linkedTool_ = nullptr;
  TView* optionsView_ = nullptr;
  int16_t iconId_;
  int16_t cursorId_;
  int16_t altCursorId_;
  int16_t optionsTemplateId_;
  int16_t nameItem_;
};

// The default tool: it does nothing itself, and over the selection it is the
// move tool.
class TPointerTool : public TTool {
 public:
  TPointerTool() : TTool(ToolDescription{}) {}
  TTool* ToolForView(TView* view, LongPoint point) override;
};

// The pointer tool of the program (made on first use).
TPointerTool* GetPointerTool();

// ---- The current tools ----
TTool* SelectedTool();
// The selected tool after the modifier rule, and that after the view rule.
TTool* KeyedTool();
TTool* EffectiveTool();
void SetKeyedTool(TTool* tool);
void SetEffectiveTool(TTool* tool);
const ModifierState& LastModifiers();
TView* LastToolView();
// Cleared by the guided activities: keys and pen ends then change no tool.
bool TemporaryToolsEnabled();
void SetTemporaryToolsEnabled(bool enabled);

// The tools that the rules choose; set up with the tools palette.
struct ToolShortcuts {
  TTool* pointer = nullptr;
  TTool* hand = nullptr;
  TTool* zoom = nullptr;
  TTool* zoomIn = nullptr;   // temporary zoom in
  TTool* zoomOut = nullptr;  // temporary zoom out
  TTool* eyedropper = nullptr;
  TTool* blackPoint = nullptr;
  TTool* greyPoint = nullptr;
  TTool* whitePoint = nullptr;
  TTool* marquee = nullptr;
  TTool* move = nullptr;
  // Further tools a pen's pointer type may name.
  TTool* eraser = nullptr;
  TTool* gradient = nullptr;
  TTool* paintbrush = nullptr;
  TTool* crop = nullptr;
  TTool* lasso = nullptr;
  TTool* line = nullptr;
  TTool* layerMove = nullptr;
  TTool* bucket = nullptr;
  TTool* pencil = nullptr;
  TTool* sharpen = nullptr;
  TTool* smudge = nullptr;
  TTool* type = nullptr;
  TTool* wand = nullptr;
};
ToolShortcuts& GetToolShortcuts();

// Makes a tool (or none) the selected tool.
void SelectTool(TTool* tool);
// Shows a cursor for a tool: 0 is the arrow.
void SetToolCursor(int16_t id);
void RefreshToolCursor();
// Digits set the selected tool's opacity (0 is 100 %); true when the key was taken.
bool HandleToolShortcutKey(const EventRecord& event);
// Forgets the current tools and the remembered keys and view (a new run).
void ResetCurrentTools();
// The tools at start-up: the selected tool is set without selecting it,
// and no tool is chosen for keys or views yet.
void SetUpCurrentTools(TTool* selected);
// Sets the brushes of the eraser (4), pencil (0), paintbrush, smudge and
// sharpen (8), then ends any paint stroke in progress.
void ResetToolBrushes();
// Resets the settings of the bucket, eraser, pencil, paintbrush, smudge,
// sharpen, eyedropper, marquee, magic wand, lasso, gradient, crop and line
// tools (those that exist), showing them again in their options views.
void ResetAllTools();
// The options view shown in the Options panel, or the selected tool's, is
// told that the active image view or its channels changed.
void NotifyToolOptionsTarget();
void RefreshToolOptionsTarget();
