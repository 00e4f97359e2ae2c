#pragma once
// The file thumbnail grid: cells of 64 x 64 pixels, one for each file of a
// list, each drawn as the file's thumbnail picture (from the thumbnail
// library when the view has one, else made from the file) with its name
// under it. The panel that shows the grid owns the list.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "guided/thumbnails/GridView.h"
#include "guided/thumbnails/ThumbnailLibrary.h"
#include "toolbox/FileSpec.h"

// The files of a thumbnail panel; insertions stop at 4096 files.
class TFileSpecList {
 public:
  static constexpr int32_t kLimit = 4096;
  int32_t Count() const { return int32_t(items_.size()); }
  // Item n, counted from 1; false outside the list.
  bool Get(int32_t n, FileSpec& spec) const;
  // Before item n; n = 0 appends. Nothing while the list holds more than the
  // limit.
  void Insert(int32_t n, const FileSpec& spec);
  void Replace(int32_t n, const FileSpec& spec);
  void Delete(int32_t n);
  void Clear() { items_.clear(); }
  const std::vector<FileSpec>& Items() const { return items_; }

 private:
  std::vector<FileSpec> items_;
};

class TVXFileThumbListView : public TVXGridView {
 public:
  TVXFileThumbListView();
  ~TVXFileThumbListView() override;

  int32_t ItemCount() const override { return list_ != nullptr ? list_->Count() : 0; }
  // The thumbnail: the library's picture or one made from the file, and
  // the caption. Answers true for a library picture (cheap: the next cell
  // follows in the same pass), false for a made one.
  bool DrawCell(int32_t cell) override;
  bool HasPictureLibrary() const override { return library_ != nullptr && library_->Module() > 0; }

  void SetItemList(TFileSpecList* list) { list_ = list; }
  TFileSpecList* ItemList() const { return list_; }
  bool GetItem(int32_t n, FileSpec& spec) const { return list_ != nullptr && list_->Get(n, spec); }
  // With a selected cell, inserts before it; otherwise appends and draws the
  // new last cell, scrolling it into view when the view is shown.
  void AddItem(const FileSpec& spec);
  void InsertItemAtSelection(const FileSpec& spec);
  void ReplaceSelectedItem(const FileSpec& spec);
  // With a selected cell: deletes item n, keeps the selection within the
  // count and redraws.
  void DeleteItem(int32_t n);

  // The art palettes' views read pictures from the thumbnail library.
  void OpenLibrary();
  TThumbnailLibrary* Library() const { return library_.get(); }

 private:
  TFileSpecList* list_ = nullptr;
  std::unique_ptr<TThumbnailLibrary> library_;
};

// The name cut to the width, with "..." after the characters that fit
// (whole characters of UTF-8 text), or the whole name when it fits.
std::string FitCaption(const std::string& name, int32_t width, const std::function<int32_t(const std::string&)>& measure);
