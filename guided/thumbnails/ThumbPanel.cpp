/*
 * Keeps a folder's photo files in a list that the panel owns and the grid reads by pointer.
 * SetFolder fills the list and has the grid take a new frame and redraw, while activation and the
 * timed check in IdleStep go through ReloadIfChanged, which calls SetFolder when the names differ.
 * Drawing runs through an idler attached to the application, which passes idle time on while it is
 * due and the window is shown. FinishBuild has to run before the grid or the idler exists, so the
 * other methods test both pointers for null.
 */
#include "guided/thumbnails/ThumbPanel.h"

#include "framework/application/Application.h"
#include "framework/views/Window.h"
#include "guided/thumbnails/FolderSearch.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/Ticks.h"

namespace {

constexpr FourCharCode kListID = FourCC("list");

// Compares names position by position, so a changed order counts as a change, while a file
// rewritten under the same name does not.
bool SameFiles(const std::vector<FileSpec>& a, const std::vector<FileSpec>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name) return false;
  return true;
}

}  // namespace

std::vector<FileSpec> ListPhotoFiles(const FileSpec& folder) {
  std::vector<FileSpec> files;
  if (folder.name.empty()) return files;
  for (const FileSpec& entry : ListFolder(folder, kListFiles))
    if (IsListedPhotoFile(entry)) files.push_back(entry);
  return files;
}

bool TThumbPanelIdler::DoIdle(int phase) {
  if (panel_ == nullptr || !due_) return false;
  TWindow* window = panel_->GetWindow();
  if (window == nullptr || !window->IsShown()) return false;
  return panel_->IdleStep(phase);
}

uint32_t TThumbPanelIdler::NextIdleTime() const {
  if (!due_) return kNeverIdle;
  return TAttachedHandler::NextIdleTime();
}

// The grid holds the address of files_, a member already destroyed when the base destructor runs,
// so the pointer is taken back first. The idler is detached before it is freed, or the
// application's chain would keep a dangling entry.
TVXFileThumbPanel::~TVXFileThumbPanel() {
  if (list_ != nullptr) list_->SetItemList(nullptr);
  if (idler_ != nullptr) {
    if (THandlerNode* owner = idler_->Owner()) owner->DetachHandler(idler_);
    idler_->Free();
    idler_ = nullptr;
  }
}

void TVXFileThumbPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  // A template without a 'list' view of the right class fails here, before the idler is made.
  list_ = FailIfNull(dynamic_cast<TVXFileThumbListView*>(FindSubView(kListID)));
  list_->SetItemList(&files_);
  idler_ = new TThumbPanelIdler(this);
  idler_->SetIdleFrequency(kNeverIdle);
  if (gApplication != nullptr) gApplication->AttachHandler(idler_);
}

void TVXFileThumbPanel::Redraw(int16_t kind) {
  if (kind == kRedrawActivate || kind == kRedrawDeactivate) {
    // The reload comes before the idler is made due, so the first idle pass draws from the current
    // list.
    if (kind == kRedrawActivate) ReloadIfChanged();
    if (idler_ != nullptr) {
      idler_->SetDue(kind == kRedrawActivate);
      idler_->SetIdleFrequency(kind == kRedrawActivate ? 0 : kNeverIdle);
    }
    if (list_ != nullptr) list_->RequestFullRedraw();
  }
  TPalettePanel::Redraw(kind);
}

int32_t TVXFileThumbPanel::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The range test relies on the four grid events having consecutive codes. An event that
  // DoGridEvent declines goes on to the base class.
  if (code >= kCellSelectedEvent && code <= kCellPickedEvent && DoGridEvent(code)) return 1;
  return TPalettePanel::DoEvent(code, source, data);
}

void TVXFileThumbPanel::Fill() {
  files_.Clear();
  for (const FileSpec& file : ListPhotoFiles(folder_)) files_.Insert(0, file);
}

void TVXFileThumbPanel::SetFolder(const FileSpec& folder) {
  folder_ = folder;
  // The selection is a cell number, which could point at a different file once the list is
  // refilled.
  if (list_ != nullptr) list_->ClearSelection();
  Fill();
  lastCheck_ = GetTicks();
  if (list_ != nullptr) {
    list_->RecomputeFrame();
    list_->RequestFullRedraw();
  }
}

bool TVXFileThumbPanel::ReloadIfChanged() {
  // The time is noted even when nothing changed, so the next timed check waits the full interval.
  lastCheck_ = GetTicks();
  if (folder_.name.empty()) return false;
  if (SameFiles(ListPhotoFiles(folder_), files_.Items())) return false;
  SetFolder(folder_);
  return true;
}

bool TVXFileThumbPanel::IdleStep(int phase) {
  if (list_ == nullptr) return false;
  // The folder is looked at again now and then, not at every pass.
  if (!list_->HasPictureLibrary() && phase == 1 && GetTicks() - lastCheck_ >= kFolderCheckTicks) ReloadIfChanged();
  const bool worked = list_->DoIdle(phase);
  // Read after the grid has drawn, since that pass may have finished the last pending cell.
  if (idler_ != nullptr)
    idler_->SetIdleFrequency(list_->DrawingState() == kGridDrawPending ? 0 : kFolderCheckTicks);
  return worked;
}

int32_t TVXFileThumbPanel::SelectedFile(FileSpec& spec) const {
  // The caller's spec is emptied first, so an answer of 0 does not leave an old file in it.
  spec = FileSpec{};
  if (list_ == nullptr || list_->Selected() < 1 || !list_->GetItem(list_->Selected(), spec)) return 0;
  return list_->Selected();
}
