#pragma once
// Duplicate Image (a copy of the document as a new untitled document,
// optionally merged into one layer) and Duplicate Layer (a copy of a layer
// into the same document, another open document or a new document).
#include <cstdint>
#include <vector>

#include "imagedata/commands/ImageCommand.h"
#include "toolbox/CountedString.h"

class TImageDocument;
class TView;

inline constexpr CommandNumber kDuplicateImageCommand = 1134;

// Makes the copy when performed; it cannot be undone and leaves the source
// unchanged.
class TDuplicateImageCommand : public TImageCommand {
 public:
  // An empty name gives the next untitled name.
  void InitDuplicateImage(TView* view, const CountedString& name, bool merge);

 protected:
  void DoImage() override;

 private:
  CountedString name_;
  bool merge_ = false;
};

// Duplicate Image for the view's document: the dialog, or with defaults
// (Alt held at the menu) the document's name made unique and no merge.
void DoDuplicateImage(TView* view, bool defaults);

// The view of the destination that receives a layer: the active view when
// it shows it; else its first view that targets its composite; else the
// source view when the destination is the source; else its first view.
TView* FindViewForDocument(TImageDocument* destination, TImageDocument* source, TView* sourceView);
// The open documents whose first view can take a layer.
std::vector<TImageDocument*> ListLayerTargetDocuments();
