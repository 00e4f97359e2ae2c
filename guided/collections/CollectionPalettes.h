#pragma once
// The three collection palettes: backgrounds, decorations and templates.
// Each is a modal guided palette with one tab per category (a subfolder of
// the collection's folder), each tab a thumbnail panel of that subfolder's
// photos. A double click on a thumbnail, or dragging it out of the palette,
// picks it: the palette posts its guide command, which the guided shell or
// the activity answers by placing the picked file.
#include <cstdint>

#include "guided/GuidedPalettes.h"
#include "guided/thumbnails/ThumbPanel.h"
#include "guided/GuidedAlerts.h"

// The grid of a collection palette: thumbnails from the thumbnail library
// where it has them; a drag out of the palette picks.
class TVXCollectionView : public TVXFileThumbListView {
 public:
  TVXCollectionView();
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  // The grab hand over a thumbnail while the palette runs, else the arrow.
  void ApplyCursor(LongPoint point, PortRegion* region) override;
};
class TVXBackgroundView : public TVXCollectionView {};
class TVXDecorationView : public TVXCollectionView {};
class TVXTemplatesView : public TVXCollectionView {};

// A tab of a collection palette: a pick (11004) posts the palette's command.
class TVXCollectionPanel : public TVXFileThumbPanel {
 public:
  bool DoGridEvent(EventCode code) override;
  virtual int32_t PickCommand() const = 0;
};
class TVXBackgroundPanel : public TVXCollectionPanel {
 public:
  // 10094 with a photo open, 10095 without; the panel then hides itself.
  bool DoGridEvent(EventCode code) override;
  int32_t PickCommand() const override;
};
class TVXDecorationPanel : public TVXCollectionPanel {
 public:
  int32_t PickCommand() const override { return 10888; }
};
class TVXTemplatesPanel : public TVXCollectionPanel {
 public:
  int32_t PickCommand() const override { return 10093; }
};

// The palettes: closing hides the window and ends its modal run.
class TVXCollectionPalette : public TVXPaletteModal {
 public:
  void NotifyClosing() override;
};
class TVXBackgroundPalette : public TVXCollectionPalette {
 public:
  // Also posts 10989 while an activity runs.
  void NotifyClosing() override;
};
class TVXDecorationPalette : public TVXCollectionPalette {};
class TVXTemplatesPalette : public TVXCollectionPalette {};

// The palettes' guide commands and views.
enum : int32_t {
  kPlaceBackgroundCommand = 10094,
  kOpenBackgroundCommand = 10095,
  kClosePalettesCommand = 10096,
  kPlaceDecorationCommand = 10888,
  kChooseTemplateCommand = 10093,
  kTemplatesPaletteEndedCommand = 19997,
  kBackgroundPaletteClosedCommand = 10989,
};
enum : int16_t {
  kBackgroundWindowView = 10006,
  kBackgroundPanelView = 10026,
  kDecorationWindowView = 9998,
  kDecorationPanelView = 10150,
  kTemplatesWindowView = 9997,
  kTemplatesPanelView = 10151,
  kBackgroundTitle = 29,
  kDecorationTitle = 52,
  kTemplatesTitle = 95,
  kDecorationSubfolderTall = 57,
  kDecorationSubfolderWide = 58,
};

// Build and run a palette modally. The decoration and templates palettes
// return at once while they run already; the subfolder is the guide string
// naming the collection's subfolder.
void RunBackgroundPalette(bool withOpenButton);
void RunDecorationPalette(int16_t subfolderItem);
void RunTemplatesPalette(int16_t subfolderItem);
// The same over a folder given (the categories are its subfolders).
enum class Collection { kBackgrounds, kDecorations, kTemplates };
void RunCollectionPalette(Collection collection, const FileSpec& folder, bool withOpenButton);

// The front panel of the running palette, none when it does not run.
TVXFileThumbPanel* FrontBackgroundPanel();
TVXFileThumbPanel* FrontDecorationPanel();
TVXFileThumbPanel* FrontTemplatesPanel();
TVXPaletteModal* RunningCollectionPalette(Collection collection);
// The selected thumbnail's file of a panel; answers its cell, 0 for none.
int32_t SelectedFile(TVXFileThumbPanel* panel, FileSpec& spec);
void CloseBackgroundPalette();
// Also makes the layer-move tool current (the decoration placed is moved
// with it).
void CloseDecorationPalette();
void CloseTemplatesPalette();
// True while the background palette runs (the open commands wait).
bool BackgroundPaletteRunning();

// The guide commands of the palettes' picks, answered for the guided shell:
// 10094, 10095, 10096 and 10888. True when answered.
bool DoCollectionCommand(int32_t command);
