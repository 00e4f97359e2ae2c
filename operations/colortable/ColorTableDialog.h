#pragma once
// The colour-table editor: the 256 entries of an indexed image's table as a
// 16 x 16 grid of swatches. Dragging over entries selects a run and asks for
// its colour (one entry) or for the two ends of a gradient; Ctrl-click
// deletes an entry; the list chooses one of the program's named tables; Load
// and Save read and write raw tables and Windows palettes.
#include <array>
#include <cstdint>
#include <string>

#include "framework/controls/EngineTextControls.h"
#include "framework/dialogs/TGDialog.h"
#include "operations/colortable/ColorTableEdits.h"

class TButton;
class TPopup;

constexpr int16_t kColorTableDialogTemplate = 1720;
// Sent by the plot: a run was selected; an entry was deleted.
constexpr int32_t kTableRunSelectedEvent = 1720;
constexpr int32_t kTableEditedEvent = 1721;
constexpr int16_t kDeleteEntryCursor = 1026;

class TTablePlot : public TDeepBufferedControl {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& area) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  PlanarTable& Table() { return table_; }
  void SetTable(const PlanarTable& table, bool redraw);
  int16_t First() const { return first_; }
  int16_t Last() const { return last_; }
  void ClearSelection(bool redraw);
  // Removes the entry and tells the dialog.
  void DeleteEntry(int16_t entry);

 private:
  PlanarTable table_{};
  int16_t first_ = -1, last_ = -1;
  int16_t anchor_ = -1, current_ = -1;
};

class TTableDialog : public TTGDialog {
 public:
  void SetUpItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void DoReset() override;

  void SetTable(const PlanarTable& table);
  void GetTable(PlanarTable& table) const;
  TTablePlot* Plot() const { return plot_; }
  const std::string& CurrentName() const { return name_; }
  // The list's chosen item (1 the custom entry, 3 on the named tables).
  int16_t ListItem() const;
  void ChooseListItem(int16_t item);
  // The run of entries takes one picked colour, or a gradient between two.
  void PickRunColors(int16_t first, int16_t last);
  void LoadTable();
  void SaveTable();

 private:
  void BuildList();
  void SelectListItemForName();
  void TableEdited();

  TTablePlot* plot_ = nullptr;
  TPopup* list_ = nullptr;
  TButton* load_ = nullptr;
  TButton* save_ = nullptr;
  PlanarTable given_{};
  std::string name_;
};

// Poses the editor on the table; true (with the edited table) on OK.
bool RunColorTableDialog(PlanarTable& table);
// The names of the program's tables, sorted without regard to case.
std::vector<std::string> NamedColorTables();

void InstallColorTableEditor();
