#pragma once
// The Commands palette: a grid of coloured buttons ('cuts'), each running one
// menu command of the palette's command set, with the key (F2..F15, with
// Shift or not) that runs it too. The set lives in the preferences ('shrt')
// and in '8BFK' files; New Command and Edit Commands edit it in a dialog
// around the editing list (TCommandsList).
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/dialogs/TGDialog.h"
#include "toolbox/DrawingPort.h"
#include "imageviews/ViewBuffer.h"
#include "imageviews/palettes/CommandSet.h"
#include "imageviews/palettes/PalettePanel.h"

constexpr int16_t kCommandsPanelTemplate = 2620;
constexpr int16_t kCommandEditTemplate = 2640;
constexpr int16_t kCommandRowHeight = 16;
// The cursor over a button or an entry that a click deletes (Ctrl held).
constexpr int16_t kDeleteCursor = 1026;
// The list tells its owner that its rows or selection changed.
constexpr int32_t kCommandListChangedEvent = 2620;
// ... and, before a click changes them, that the selected row is left.
constexpr int32_t kCommandListLeavingEvent = 2622;

enum : int32_t {
  kNewCommandCommand = 1123,
  kEditCommandsCommand = 1124,
  kLoadCommandsCommand = 1125,
  kAppendCommandsCommand = 1126,
  kSaveCommandsCommand = 1127,
  kResetCommandsCommand = 1149,
};

// The button colours ('clut' 2620, 6 bytes an entry); colour 0 and colours
// beyond the table are a neutral grey.
Rgb48Color CommandButtonColour(int16_t colour);
// Draws one button (or a row of the editing list) in a rectangle.
void DrawCommandButton(const TCommandEntry& entry, const ShortRect& rect, bool pressed, bool row);

class TCommandsView : public TBufferedSubView {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& update) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  void SetCommandSet(TCommandSet* set) { set_ = set; }
  TCommandSet* CommandSet() const { return set_; }
  int16_t Columns() const { return columns_; }
  void SetColumns(int16_t columns) { columns_ = std::max<int16_t>(columns, 1); }
  int16_t ColumnWidth() const { return columnWidth_; }
  // The rectangle of button n (1-based).
  ShortRect CellRect(int32_t n) const;
  // The button under a point, 0 for none.
  int32_t CellAt(LongPoint point) const;
  // (height, width) the buttons need.
  LongPoint NaturalSize() const;

 private:
  TCommandSet* set_ = nullptr;
  int16_t columns_ = 1;
  int16_t columnWidth_ = 0;
};

class TCommandsList : public TBufferedSubView {
 public:
  void Draw(const LongRect& update) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  void SetCommandSet(TCommandSet* set);
  TCommandSet* CommandSet() const { return set_; }
  int32_t Selected() const { return selected_; }
  void Select(int32_t row);
  // Height rows x 16, never less than the enclosing view's.
  void Refit();
  // The dragged entry moves to the gap before `position`; the moved row is
  // selected.
  void MoveCommandEntry(int32_t row, int32_t position);

  // Runs on every pass of a row drag (tests move the pointer).
  static std::function<void()>& TrackingPass();

 private:
  void DrawRow(int32_t row, bool selected);
  void DrawInsertionLine(int32_t position, bool on);

  TCommandSet* set_ = nullptr;
  int32_t selected_ = 0;
};

class TCommandsPanel : public TPalettePanel {
 public:
  ~TCommandsPanel() override;
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void GetBaseSize(ShortPoint& size) override;
  bool IsLivePoint(LongPoint) override { return true; }
  void SetupPaletteMenus(bool modal) override;
  bool DoPaletteCommand(int32_t command) override;

  TCommandSet& Set() { return set_; }
  TCommandsView* Grid() const { return grid_; }
  void Relayout();
  // Commands 1125 and 1126; false after a failure, a cancel or an empty file.
  bool LoadCommandSet(bool append);
  bool SaveCommandSet();
  void ResetCommandSet(bool replaceAtOnce);
  // The loaded entries join the set: with append they give up keys in use.
  void MergeCommandSet(TCommandSet& loaded, bool append);
  // Commands 1123 (a new entry) and 1124: the dialog over a copy of the set,
  // which replaces the set on OK.
  void RunCommandDialog(bool newCommand);

 private:
  TCommandSet set_;
  TCommandsView* grid_ = nullptr;
  ShortPoint gridOffset_;
};

// The dialog of New Command and Edit Commands: the editing list over a copy
// of the set, the command's menu name, the button's label, its key and its
// colour. Changes to the fields go to the selected entry.
class TCommandEditDialog : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetUpItems() override;
  bool ValidateTree() override;

  void Attach(TCommandSet* set, bool newCommand);
  TCommandsList* List() const { return list_; }
  // The fields into the selected entry; false (with an alert) when the menu
  // name names no command.
  bool ApplyFields();
  void ShowSelected();

 private:
  TCommandSet* set_ = nullptr;
  TCommandsList* list_ = nullptr;
  bool newCommand_ = false;
};

TCommandsPanel* GetCommandsPanel();
// The set after its labels and states were refreshed (the right-click menu).
TCommandSet* GetCommandsList();
// Runs the entry bound to a function key (Shift: negative); true when one ran.
bool RunCommandForFunctionKey(int16_t key);

// Makes the 'shrt' and 'cmsL' units and registers the classes.
void InstallCommandsPalette();
