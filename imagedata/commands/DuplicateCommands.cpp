/*
 * Duplicates a whole document or a single layer. The Do functions collect names and choices, by
 * dialog or by default, and then act on them. An image copy is posted as a command that makes and
 * shows the new document when it runs. A layer goes either into a new document, built here
 * directly, or through DuplicateLayerInto to a view of an open one. New documents are held by a
 * cleanup that frees them if a step raises, and it is released only once they have been shown.
 */
#include "imagedata/commands/DuplicateCommands.h"

#include <string>

#include "framework/application/Application.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/views/Window.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerDrag.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/DuplicateDialogs.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Folder.h"
#include "toolbox/UniqueName.h"

namespace {

// A source of more layers than this takes no copy of its own layer.
constexpr int16_t kFullLayerCount = 5;

// Without the service the list is empty, so no open document's name counts as taken.
std::vector<CountedString> OpenDocumentNames() {
  const UniqueNameServices& services = UniqueNames();
  return services.openDocumentNames ? services.openDocumentNames() : std::vector<CountedString>{};
}

// Callers count from 1, so 1 gives names[0]. The function refers to the vector rather than copying
// it, so the vector must outlive it.
NameEnumerator Enumerate(const std::vector<CountedString>& names) {
  return [&names](int v) { return names[size_t(v - 1)]; };
}

bool HasOwnFile(const TImageDocument& document) {
  const TDocumentFileHandler* handler = document.GetFileHandler();
  return handler != nullptr && handler->HasFile();
}

TView* FirstView(const TImageDocument& document) {
  TView* first = nullptr;
  document.EachView([&](TView* view) {
    if (first == nullptr) first = view;
  });
  return first;
}

// The name a new document is given: the one typed, or the next untitled one.
void NameNewDocument(TImageDocument& document, CountedString name) {
  if (!name.IsEmpty())
    CountUntitledMatch(name);
  else
    MakeUntitledName(name);
  document.SetName(name);
}

void ShowNewDocument(TImageDocument& document) {
  document.MakeWindows(0);
  document.ShowDocument(false);
}

// True for a name made of the default layer base and a number; the number itself is not needed.
bool IsNumberedLayerName(const CountedString& name) {
  CountedString base;
  BaseLayerName(base);
  int32_t n = 0;
  return MatchNumberedName(name, base, n);
}

// A new document holding a copy of the source's layer (its pixels alone
// for a plain layer, which gives a flat document).
void DuplicateLayerIntoNewDocument(TImageDocument& source, int16_t layer, const CountedString& layerName,
                                   const CountedString& documentName) {
  if (gApplication == nullptr) RaiseFailure(kUnimplemented, 0);
  auto* document = dynamic_cast<TImageDocument*>(gApplication->MakeDocument(kDuplicateLayerCommand, nullptr));
  if (document == nullptr) RaiseFailure(kMemFullErr, 0);
  // From here until the end a raised failure frees the half-built document.
  FailureCleanup freeIt([&] { document->Free(); });
  const LongRect& bounds = source.BoundsRef();
  const ImageMode mode = source.Mode();
  // Size, mode and depth have to be in place before AllocateChannels, which is not given them.
  document->SetImageAttributes({bounds.bottom - bounds.top, bounds.right - bounds.left}, mode, source.Depth(),
                               ModeColorChannels(mode), kMemFullErr);
  document->SetBounds(bounds);
  document->SetDuotoneInkCount(source.DuotoneInkCount());
  document->GrayRange() = source.GrayRange();
  document->ColorTable() = source.ColorTable();
  document->RulerOrigin() = source.RulerOrigin();
  document->NudgeStep() = source.NudgeStep();
  document->PrintSettings() = source.PrintSettings();
  document->SetResolution(source.Resolution());
  document->SetResolutionUnit(source.ResolutionUnit());
  document->SetChangeCount(1);
  if (MemoryHandle record = source.PrintRecord()) {
    // Copied so that the new document does not share the source's print record; a failed copy
    // raises and the cleanup frees the document.
    if (CopyMemoryHandle(record) != kNoErr) RaiseFailure(kMemFullErr, 0);
    document->SetPrintRecord(record);
  }
  NameNewDocument(*document, documentName);
  const TLayeredImage* image = source.GetLayeredImage();
  // A plain layer has no sheet to duplicate, so its pixels are copied channel by channel, skipping
  // a channel that either side lacks. The layer name is not used in this case.
  if (image->IsPlainLayer(layer)) {
    document->AllocateChannels(false, false);
    for (int16_t i = 0; i < document->GetStoredChannelCount(); ++i) {
      const PlaneRef& from = source.GetChannelRef(i);
      const PlaneRef& to = document->GetChannelRef(i);
      if (from && to) from->CopyAllTo(to, false);
    }
  } else {
    document->AllocateChannels(false, true);
    SheetRef copy;
    image->GetSheet(layer)->Duplicate(copy, false);
    // The name goes on the duplicate, so the source layer keeps its own.
    copy->options.SetName(layerName);
    document->GetLayeredImage()->InsertLayer(0, copy, 0);
    document->EnsureComposite();
  }
  ShowNewDocument(*document);
  freeIt.Unregister();
}

// The layer name the Duplicate Layer dialog proposes for a destination
// (none: a new document).
void SuggestLayerName(const TImageDocument& source, const CountedString& sourceName, const TImageDocument* into,
                      CountedString& name, bool& editable) {
  const TLayeredImage* image = source.GetLayeredImage();
  const bool plain = image->IsPlainLayer(image->GetCurrentLayerIndex());
  name = sourceName;
  editable = true;
  // For a new document, a numbered name starts again from the default for 1, a plain layer gets
  // the default for 0 and cannot be renamed, and another name is kept.
  if (into == nullptr) {
    if (IsNumberedLayerName(sourceName)) {
      DefaultLayerName(1, true, name);
    } else if (plain) {
      DefaultLayerName(0, true, name);
      editable = false;
    }
  } else if (into == &source || plain) {
    // Within the source document, or for a plain layer, the name is made unique among the
    // destination's layers.
    MakeUniqueLayerNameFrom(name, *into->GetLayeredImage());
  } else if (IsNumberedLayerName(sourceName)) {
    const TLayeredImage* target = into->GetLayeredImage();
    target->GetLayerName(target->CountLayers(), name);
  }
}

}  // namespace

// ---- Duplicate Image ----

void TDuplicateImageCommand::InitDuplicateImage(TView* view, const CountedString& name, bool merge) {
  InitForView(kDuplicateImageCommand, view, false, false);
  name_ = name;
  merge_ = merge;
}

void TDuplicateImageCommand::DoImage() {
  TImageDocument* copy = Document()->DuplicateDocument(merge_ ? kDuplicateMerged : kDuplicateLayers);
  // The copy belongs to this method until it has been named and shown.
  FailureCleanup freeIt([&] { copy->Free(); });
  NameNewDocument(*copy, name_);
  ShowNewDocument(*copy);
  freeIt.Unregister();
}

void DoDuplicateImage(TView* view, bool defaults) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  const std::vector<CountedString> open = OpenDocumentNames();
  CountedString name;
  document->GetName(name);
  bool merge = false;
  if (defaults) {
    MakeUniqueName(name, Enumerate(open), int(open.size()), 1);
  } else {
    const CountedString sourceName = name;
    std::string path = document->FullName().ToString(), drive, folder, extension;
    SplitCountedPath(path, drive, folder, extension);
    // A document without a file loses the digits at the end of its name before a new suffix is
    // sought: "Sketch12" is proposed from "Sketch". A name of digits alone ends up empty, which
    // the loop allows for.
    if (!HasOwnFile(*document))
      while (!path.empty() && path.back() >= '0' && path.back() <= '9') path.pop_back();
    CountedString proposed(path);
    MakeUniqueNameWithSuffix(proposed, Enumerate(open), int(open.size()), 1, 0);
    const TLayeredImage* image = document->GetLayeredImage();
    // Merging is offered only when there is more than one layer to merge.
    const bool canMerge = !image->HasNoLayers() && image->CountLayers() > 1;
    name = proposed;
    RunDuplicateImageDialog(sourceName, name, canMerge, merge);
  }
  auto* command = new TDuplicateImageCommand;
  InitializedCommand(command, [&](TDuplicateImageCommand* c) { c->InitDuplicateImage(view, name, merge); });
  PostImageCommand(command);
}

// ---- Duplicate Layer ----

TView* FindViewForDocument(TImageDocument* destination, TImageDocument* source, TView* sourceView) {
  // The choice falls through in order: the active view if it shows the destination, the first view
  // whose target is exactly the composite, the source view when both documents are the same, then
  // the destination's first view, which is null if it has none.
  const ImageViewServices& services = GetImageViewServices();
  TView* active = services.activeImageView ? services.activeImageView() : nullptr;
  if (active != nullptr && ImageDocumentOfView(active) == destination) return active;
  const ChannelMaskBits composite = ChannelMask(destination->CompositeChannel());
  TView* found = nullptr;
  destination->EachView([&](TView* view) {
    if (found == nullptr && ViewTargetMask(view, destination) == composite) found = view;
  });
  if (found != nullptr) return found;
  if (destination == source) return sourceView;
  return FirstView(*destination);
}

std::vector<TImageDocument*> ListLayerTargetDocuments() {
  std::vector<TImageDocument*> documents;
  if (gApplication == nullptr) return documents;
  const TObjectList& open = gApplication->Documents();
  for (int32_t i = 1; i <= open.GetSize(); ++i) {
    auto* document = dynamic_cast<TImageDocument*>(open.At(i));
    // Documents of another kind, or without a view, are passed over, since CanAddLayer needs a
    // view to ask.
    TView* view = document != nullptr ? FirstView(*document) : nullptr;
    if (view != nullptr && CanAddLayer(view, false)) documents.push_back(document);
  }
  return documents;
}

void DoDuplicate(TView* view, int16_t layer) {
  TImageDocument* source = ImageDocumentOfView(view);
  if (source == nullptr) return;
  TLayeredImage* image = source->GetLayeredImage();
  TImageDocument* destination = source;
  CountedString layerName, documentName;
  // A layer of -1 means the current one, with the dialog asking for destination and names; another
  // index is duplicated within its own document without asking.
  if (layer == -1) {
    layer = image->GetCurrentLayerIndex();
    CountedString sourceName;
    image->GetLayerName(layer, sourceName);
    const std::vector<TImageDocument*> candidates = ListLayerTargetDocuments();
    std::vector<CountedString> names;
    int16_t selected = 0;
    for (TImageDocument* document : candidates) {
      names.push_back(CountedString(StripPathToFileName(document->FullName().ToString())));
      // Counts from 1, so 0 still means that the source is not among the candidates.
      if (document == source) selected = int16_t(names.size());
    }
    const bool full = !image->HasNoLayers() && image->CountLayers() > kFullLayerCount;
    // The entry after the last candidate stands for a new document. With three candidates, a
    // source of six layers preselects entry 4; a source of three layers listed second preselects
    // 2.
    if (full || selected == 0) selected = int16_t(names.size() + 1);
    MakeUntitledName(documentName);
    const DuplicateLayerChoice choice = RunDuplicateLayerDialog(
        sourceName, names, selected, documentName,
        [&](int16_t destination, CountedString& name, bool& editable) {
          // Entries from 1 to the number of candidates name an open document, and anything else
          // gives null, the new document. The dialog's final choice is read by the same rule
          // below.
          const TImageDocument* into =
              destination >= 1 && size_t(destination) <= candidates.size() ? candidates[size_t(destination - 1)] : nullptr;
          SuggestLayerName(*source, sourceName, into, name, editable);
        });
    destination = choice.destination >= 1 && size_t(choice.destination) <= candidates.size()
                      ? candidates[size_t(choice.destination - 1)]
                      : nullptr;
    layerName = choice.layerName;
    documentName = choice.documentName;
  } else {
    image->GetLayerName(layer, layerName);
    MakeUniqueLayerNameFrom(layerName, *image);
  }
  if (destination == nullptr) {
    DuplicateLayerIntoNewDocument(*source, layer, layerName, documentName);
    return;
  }
  TView* receiver = FindViewForDocument(destination, source, view);
  if (receiver == nullptr) return;
  if (receiver != view)
    if (TWindow* window = receiver->GetWindow()) window->Select();
  SheetOptions options;
  // The options are a copy, so renaming them leaves the source layer alone; a layer without a
  // sheet starts from reset options.
  if (const SheetRef& sheet = image->GetSheet(layer))
    options = sheet->options;
  else
    ResetLayerOptions(options);
  options.SetName(layerName);
  // Within the same view the copy goes to the next index, so layer 2 is copied to 3. Another
  // receiver, even a second view of the same document, is passed -1 instead of an index.
  DuplicateLayerInto(view, layer, receiver, receiver == view ? int16_t(layer + 1) : int16_t(-1), options);
}
