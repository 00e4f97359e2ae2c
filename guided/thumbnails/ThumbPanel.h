#pragma once
// The thumbnail panel: a palette panel that owns a folder's list of photo
// files (native layered and JPEG files) and the grid 'list' that shows
// them, keeps the list in step with the folder, and lets the grid draw its
// cells at idle through a behaviour attached to the application.
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "guided/thumbnails/FileThumbListView.h"
#include "toolbox/FileSpec.h"
#include "imageviews/palettes/PalettePanel.h"

class TVXFileThumbPanel;

// Idle time for a thumbnail panel: every pass while its grid has cells to
// draw, now and then otherwise to notice files that came or went, never
// while its window is hidden.
class TThumbPanelIdler : public TAttachedHandler {
 public:
  explicit TThumbPanelIdler(TVXFileThumbPanel* panel) : panel_(panel) {}
  bool DoIdle(int phase) override;
  uint32_t NextIdleTime() const override;
  void SetDue(bool due) { due_ = due; }
  bool Due() const { return due_; }

 private:
  TVXFileThumbPanel* panel_;
  bool due_ = false;
};

// Ticks between two looks at the folder of a panel whose grid is drawn.
constexpr uint32_t kFolderCheckTicks = 60;

class TVXFileThumbPanel : public TPalettePanel {
 public:
  TVXFileThumbPanel() = default;
  ~TVXFileThumbPanel() override;

  // After the template: the file list, given to the 'list' grid, and the
  // idle behaviour (not yet due) on the application.
  void FinishBuild(TBaseDocument* document) override;
  // Activation reloads a folder whose files changed and makes the idle
  // behaviour due; deactivation makes it never due.
  void Redraw(int16_t kind) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // What the panel does with its grid's events (a pick: 11004); false lets
  // the event go on.
  virtual bool DoGridEvent(EventCode code) {
    (void)code;
    return false;
  }

  // Shows the folder's photo files: the list is filled afresh, the
  // selection cleared and everything drawn again.
  void SetFolder(const FileSpec& folder);
  const FileSpec& Folder() const { return folder_; }
  // Reloads the list when the folder's photo files are no longer those listed.
  bool ReloadIfChanged();
  // One idle pass: the folder check (without a thumbnail library), then the
  // grid's drawing.
  bool IdleStep(int phase);

  TVXFileThumbListView* List() const { return list_; }
  const TFileSpecList& Files() const { return files_; }
  TThumbPanelIdler* Idler() const { return idler_; }
  // The file of the selected thumbnail; answers its cell, 0 for none.
  int32_t SelectedFile(FileSpec& spec) const;

 private:
  void Fill();

  TFileSpecList files_;
  TVXFileThumbListView* list_ = nullptr;
  TThumbPanelIdler* idler_ = nullptr;
  FileSpec folder_;
  uint32_t lastCheck_ = 0;
};

// The photo files of a folder as the panels list them.
std::vector<FileSpec> ListPhotoFiles(const FileSpec& folder);
