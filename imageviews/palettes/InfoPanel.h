#pragma once
// The Info palette: the panel, the view that draws the readout lines as
// labelled rows in blocks (an icon and a separator line per block; a click
// on an icon pops up the unit or mode menu) and its preference unit 'info'.
#include <cstdint>

#include "imageviews/InfoReadouts.h"
#include "imageviews/ViewBuffer.h"
#include "imageviews/palettes/PalettePanel.h"

constexpr int16_t kInfoPanelTemplate = 1710;
constexpr int32_t kInfoPaletteOptionsCommand = 1087;
constexpr int16_t kInfoLineHeight = 13;

// The size the Info view needs for a record, (height, width).
LongPoint InfoViewNeededSize(const InfoDisplayRecord& record);

class TInfoView : public TBufferedView {
 public:
  // Drawn through a buffer of the screen's depth.
  TInfoView() { bufferDepth_ = 0; }
  void Draw(const LongRect& rect) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;

  const InfoDisplayRecord& Record() const { return record_; }
  void SetRecord(const InfoDisplayRecord& record) { record_ = record; }
  // Hot spots of the unit and the two readouts ((-1, -1, -1, -1) when not drawn).
  const LongRect& UnitSpot() const { return unitSpot_; }
  const LongRect& FirstSpot() const { return firstSpot_; }
  const LongRect& SecondSpot() const { return secondSpot_; }

 private:
  void PopUpInfoMenu(LongRect spot, int16_t menu);

  InfoDisplayRecord record_;
  LongRect unitSpot_{-1, -1, -1, -1};
  LongRect firstSpot_{-1, -1, -1, -1};
  LongRect secondSpot_{-1, -1, -1, -1};
};

class TInfoPanel : public TPalettePanel {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void Redraw(int16_t kind) override;
  void GetBaseSize(ShortPoint& size) override;
  bool IsLivePoint(LongPoint) override { return true; }
  void SetupPaletteMenus(bool modal) override;
  bool DoPaletteCommand(int32_t command) override;

  TInfoView* View() const { return view_; }

 private:
  TInfoView* view_ = nullptr;
};

// The panel takes a new record: a collapsed or compact palette only keeps
// it; otherwise the panel is sized to it and redrawn.
void ShowInfoRecord(TInfoPanel* panel, const InfoDisplayRecord& record, bool force);
// The panel (none before the 'info' unit built it).
TInfoPanel* GetInfoPanel();
// Makes the 'info' unit and registers the classes. Called once at start.
void InstallInfoPalette();
