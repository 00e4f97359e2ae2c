/*
 * Shows a list of files as captioned thumbnails and keeps the grid in step when the list is
 * edited. The list is borrowed through SetItemList, so the editing methods do nothing while it is
 * null. DrawCell takes a picture from the library or makes one from the file, and its answer tells
 * TVXGridView::DoIdle whether another cell may follow in the same pass. Edits that change the
 * count recompute the frame before they redraw, because the number of rows may have changed.
 */
#include "guided/thumbnails/FileThumbListView.h"

#include <algorithm>

#include "framework/controls/Control.h"
#include "guided/thumbnails/FolderSearch.h"
#include "guided/thumbnails/ThumbnailPicture.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"

namespace {

constexpr int16_t kThumbnailCellSize = 64;
constexpr int16_t kCaptionFont = 998;
constexpr int16_t kCaptionSize = 12;
constexpr int16_t kCaptionHeight = 12;
constexpr const char* kEllipsis = "...";

// The length of the UTF-8 character that starts at the byte (1 for any
// byte that does not start a valid sequence, which is drawn as one
// Windows-1252 character).
size_t CharacterLength(const std::string& text, size_t at) {
  const auto lead = uint8_t(text[at]);
  // The lead byte only proposes a length, which the following bytes must confirm. The bytes C3 A9
  // give 2, while a single E9 at the end of a name proposes 3, runs past the text and counts as 1.
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  if (lead < 0xC2 || at + length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i)
    if ((uint8_t(text[at + i]) & 0xC0) != 0x80) return 1;
  return length;
}

int32_t MeasureInPort(const std::string& text) {
  return MeasureTextRun(reinterpret_cast<const uint8_t*>(text.data()), 0, int32_t(text.size()));
}

}  // namespace

// Tries the longest cut first and measures it together with the dots. At 10 units a character and
// a width of 60, "Holiday" is tried as "Holida...", "Holid..." and "Holi..." (90, 80, 70) before
// "Hol..." fits at 60.
std::string FitCaption(const std::string& name, int32_t width,
                       const std::function<int32_t(const std::string&)>& measure) {
  if (measure(name) <= width) return name;
  // The character boundaries, so that characters come off whole.
  std::vector<size_t> ends;
  for (size_t at = 0; at < name.size(); at += CharacterLength(name, at)) ends.push_back(at);
  while (!ends.empty()) {
    const std::string cut = name.substr(0, ends.back()) + kEllipsis;
    ends.pop_back();
    if (measure(cut) <= width) return cut;
  }
  // Even the bare dots may be wider than the width; they are returned all the same.
  return kEllipsis;
}

bool TFileSpecList::Get(int32_t n, FileSpec& spec) const {
  if (n < 1 || n > Count()) return false;
  spec = items_[size_t(n - 1)];
  return true;
}

void TFileSpecList::Insert(int32_t n, const FileSpec& spec) {
  if (Count() > kLimit) return;
  if (items_.size() == items_.capacity()) items_.reserve(items_.size() + 32);
  // A number past the end appends as 0 does. Inserting X at 2 into A, B, C gives A, X, B, C.
  if (n <= 0 || n > Count())
    items_.push_back(spec);
  else
    items_.insert(items_.begin() + (n - 1), spec);
}

void TFileSpecList::Replace(int32_t n, const FileSpec& spec) {
  if (n >= 1 && n <= Count()) items_[size_t(n - 1)] = spec;
}

void TFileSpecList::Delete(int32_t n) {
  if (n >= 1 && n <= Count()) items_.erase(items_.begin() + (n - 1));
}

TVXFileThumbListView::TVXFileThumbListView() { SetCellSize(kThumbnailCellSize, kThumbnailCellSize); }

TVXFileThumbListView::~TVXFileThumbListView() = default;

// The library object is made once and kept; a later call opens the same one again.
void TVXFileThumbListView::OpenLibrary() {
  if (library_ == nullptr) library_ = std::make_unique<TThumbnailLibrary>();
  library_->Open();
}

bool TVXFileThumbListView::DrawCell(int32_t cell) {
  FileSpec file;
  // Nothing was drawn, so the idle pass may go straight on to the next cell.
  if (!GetItem(cell, file)) return true;
  const ShortRect rect = PortCellRect(cell);
  MemoryHandle picture = nullptr;
  bool fromLibrary = false;
  // An unreadable file must not stop the grid: the picture stays null and the cell gets only its
  // caption.
  IgnoreFailure([&] {
    if (HasPictureLibrary()) {
      picture = library_->FindPicture(file);
      fromLibrary = picture != nullptr;
    }
    if (picture == nullptr) picture = MakeThumbnailPicture(file);
  });
  // Reading the file lets other windows paint, and a paint leaves no port in
  // focus: focus this view again before drawing into it.
  if (!FocusDrawing()) {
    // A library picture is a resource and is released, while a made one belongs to this call and
    // is disposed of. Both exits keep these two ways apart.
    if (fromLibrary)
      ReleaseResourceChecked(picture);
    else if (picture != nullptr)
      DisposeMemoryHandle(picture);
    return fromLibrary;
  }
  if (picture != nullptr) {
    // A failure while drawing is held here so that the picture is still given back below.
    IgnoreFailure([&] { DrawThumbnailPicture(picture, rect); });
    if (fromLibrary)
      ReleaseResourceChecked(picture);
    else
      DisposeMemoryHandle(picture);
  }
  // The caption along the cell's foot.
  Rgb48Color fore, back;
  // The port is shared, so its colors are saved here and put back after the caption.
  GetPortForeRGB(fore);
  GetPortBackRGB(back);
  SetPortForeRGB({0, 0, 0});
  SetPortBackRGB({0xFFFF, 0xFFFF, 0xFFFF});
  ApplyTextStyle({kCaptionFont, 0, kCaptionSize, {}});
  // For a cell from 0 to 64 both ways, the caption runs from 51 to 63 down and from 1 to 63
  // across, which leaves a pixel free at the sides and the foot.
  const ShortRect caption{int16_t(rect.bottom - 1 - kCaptionHeight), int16_t(rect.left + 1), int16_t(rect.bottom - 1),
                          int16_t(rect.right - 1)};
  const std::string text = FitCaption(DisplayName(file), caption.right - caption.left, MeasureInPort);
  DrawTextInShortRect(text.data(), int32_t(text.size()), caption, 1);
  SetPortForeRGB(fore);
  SetPortBackRGB(back);
  return fromLibrary;
}

void TVXFileThumbListView::AddItem(const FileSpec& spec) {
  if (list_ == nullptr) return;
  if (selected_ > 0) {
    InsertItemAtSelection(spec);
    return;
  }
  list_->Insert(0, spec);
  RecomputeFrame();
  const int32_t last = ItemCount();
  if (IsShown() && FocusDrawing()) {
    DrawCellIfVisible(last);
    ScrollRectIntoView(GetCellRect(last), {1, 1}, true);
  }
}

void TVXFileThumbListView::InsertItemAtSelection(const FileSpec& spec) {
  if (list_ == nullptr) return;
  // The selected number does not change, so the new file becomes the selected one and the former
  // moves one place on.
  list_->Insert(selected_, spec);
  RecomputeFrame();
  RequestFullRedraw();
}

void TVXFileThumbListView::ReplaceSelectedItem(const FileSpec& spec) {
  if (list_ == nullptr || selected_ < 1) return;
  list_->Replace(selected_, spec);
  InvalidateRect(GetCellRect(selected_));
}

void TVXFileThumbListView::DeleteItem(int32_t n) {
  if (list_ == nullptr || selected_ < 1) return;
  list_->Delete(n);
  // With cell 5 of 5 selected, a deletion moves the selection to 4; emptying the list brings it to
  // 0, which means none.
  selected_ = std::min(selected_, ItemCount());
  RecomputeFrame();
  RequestFullRedraw();
}
