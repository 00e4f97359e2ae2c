/*
 * Rearranges a document's layers undoably: flatten, merge, reorder, make a layer from the bottom
 * one, add and delete. A factory or Prepare works out a complete new layer list, and flat planes
 * where the image gains or loses its list. The do step exchanges these with the image's own, which
 * leaves the old state in the command, so undo is the same exchange. HideShownLayer runs before an
 * exchange and ShowCurrentLayer after it, sharing the index of a hidden layer shown because it
 * became current. List index 0 is the bottom layer.
 */
#include "imagedata/commands/LayerStructureCommands.h"

#include <vector>

#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayerDialogs.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/UniqueName.h"

namespace {

constexpr int16_t kNoHiddenLayersAlert = 3065;
constexpr int16_t kHiddenLayersAskAlert = 3066;
constexpr int16_t kHiddenLayersAlert = 3067;

void ThumbnailAndChanged(TImageDocument& document) {
  const ImageViewServices& services = GetImageViewServices();
  if (services.invalidateLayerThumbnail)
    services.invalidateLayerThumbnail(&document, document.GetLayeredImage()->GetCurrentLayerIndex(), false);
  document.ChannelsChanged();
}

// A list of the entries given (layers with their group flags).
struct Entry {
  SheetRef layer;
  // Nonzero groups the layer with the one below it; a run of flagged entries belongs to the first
  // unflagged entry beneath.
  uint8_t flag = 0;
};
void MakeList(SheetListRef& list, const std::vector<Entry>& entries) {
  NewSheetListRef(list, int16_t(entries.size()));
  // The bottom entry has nothing beneath it to be grouped with, so its flag is forced to 0.
  for (size_t i = 0; i < entries.size(); ++i) list->SetEntry(int16_t(i), entries[i].layer, i == 0 ? 0 : entries[i].flag);
}
std::vector<Entry> Entries(const TLayeredImage& image) {
  std::vector<Entry> entries;
  // A flat image yields an empty vector, whatever CountLayers answers for it.
  for (int16_t i = 0; i < image.CountLayers() && !image.HasNoLayers(); ++i)
    entries.push_back({image.GetSheet(i), image.GetLayerListFlag(i)});
  return entries;
}

ChannelMaskBits CompositeMaskOf(const TImageDocument& document) { return ChannelMask(document.CompositeChannel()); }

}  // namespace

// Hides again the layer that ShowCurrentLayer turned on. It must run before the layer list is
// exchanged, because the index refers to the outgoing list.
void HideShownLayer(TImageDocument& document, int16_t& shown) {
  if (shown < 0) return;
  const int16_t layer = shown;
  // Cleared ahead of the tests below, so an index that is no longer valid is dropped and not tried
  // again later.
  shown = -1;
  TLayeredImage* image = document.GetLayeredImage();
  if (image->HasNoLayers() || layer >= image->CountLayers() || !image->IsLayerVisible(layer)) return;
  image->SetLayerVisible(layer, false);
  document.InvalidateAllChannels(true);
}

void ShowCurrentLayer(TImageDocument& document, int16_t& shown) {
  TLayeredImage* image = document.GetLayeredImage();
  if (image->HasNoLayers()) return;
  const int16_t current = image->GetCurrentLayerIndex();
  if (image->IsLayerVisible(current)) return;
  // Recorded just for a layer that was hidden; for a visible one the index stays as HideShownLayer
  // left it, at -1, and nothing will be hidden later.
  shown = current;
  image->SetLayerVisible(current, true);
  document.InvalidateAllChannels(true);
}

bool ModeAllowsLayers(ImageMode mode, int16_t depth) {
  return depth == 8 && mode != kModeIndexed && mode != kModeMultichannel;
}

bool CanAddLayer(TView* view, bool compositeTargetTest) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr || !ModeAllowsLayers(document->Mode(), document->Depth())) return false;
  // The view must target exactly the composite channels; a single colour channel or a mask fails
  // the test.
  if (compositeTargetTest && ViewTargetMask(view, document) != CompositeMaskOf(*document)) return false;
  return document->GetLayeredImage()->CountLayers() < kMaxAddableLayers;
}

namespace {
NameEnumerator LayerNames(const TLayeredImage& image) {
  // Names are counted from 1, so v = 1 is layer 0. The image is captured by reference and has to
  // outlive the enumerator.
  return [&image](int v) {
    CountedString name;
    image.GetLayerName(int16_t(v - 1), name);
    return name;
  };
}
void CutName(CountedString& name) {
  if (name.Length() > kLayerNameLimit) name = CountedString(std::string(name.View().substr(0, kLayerNameLimit)));
}
}  // namespace

void MakeUniqueLayerName(CountedString& name, const TLayeredImage& image) {
  BaseLayerName(name);
  MakeUniqueNameWithSuffix(name, LayerNames(image), image.CountLayers(), 1, 0);
  CutName(name);
}

// Starts from the name passed in, whereas MakeUniqueLayerName starts from the base layer name.
void MakeUniqueLayerNameFrom(CountedString& name, const TLayeredImage& image) {
  MakeUniqueName(name, LayerNames(image), image.CountLayers(), 1);
  CutName(name);
}

// Resets group numbers held by a single layer; 0 means no group. Numbers 3, 3, 5 become 3, 3, 0.
// Clearing during the scan is harmless, since a number is cleared only when no other layer has it.
// This number is separate from the list flag.
bool ClearLonelyGroups(TLayeredImage& image) {
  if (image.HasNoLayers()) return false;
  bool changed = false;
  const int16_t count = image.CountLayers();
  for (int16_t i = 0; i < count; ++i) {
    const SheetRef& sheet = image.GetSheet(i);
    if (!sheet || sheet->groupNumber == 0) continue;
    bool shared = false;
    for (int16_t j = 0; j < count && !shared; ++j)
      shared = j != i && image.GetSheet(j) && image.GetSheet(j)->groupNumber == sheet->groupNumber;
    if (!shared) {
      sheet->groupNumber = 0;
      changed = true;
    }
  }
  return changed;
}

void WarnAboutHiddenLayers(TImageDocument& document, bool ask) {
  TLayeredImage* image = document.GetLayeredImage();
  if (document.IsFlat()) return;
  int16_t hidden = 0;
  for (int16_t i = 0; i < image->CountLayers(); ++i)
    if (!image->IsLayerVisible(i)) ++hidden;
  // When asked to confirm, an alert comes up even if no layer is hidden, with a different text;
  // otherwise hidden layers alone cause one. A refusal raises and ends the caller's operation.
  if (ask)
    ConfirmWithAlertOrFail(hidden == 0 ? kNoHiddenLayersAlert : kHiddenLayersAskAlert);
  else if (hidden != 0)
    ConfirmWithAlertOrFail(kHiddenLayersAlert);
}

// Flatten ------------------------------------------------------------------------

TLayerStructureCommand::~TLayerStructureCommand() {
  ClearChannelPlanes(planes_);
  list_.Clear();
}

void TLayerStructureCommand::DoImage() {
  {
    TProgressTask task(GetCommandNumber());
    // The flattened planes must be made while the layers are still in place. list_ is still empty
    // here, so the exchange in RedoImage leaves the image flat and the layers in the command. A
    // later redo finds the planes already there, put back by undo.
    Document()->GetFlattenedChannelRefs(planes_, true);
  }
  RedoImage();
}

void TLayerStructureCommand::RedoImage() {
  TImageDocument& document = *Document();
  HideShownLayer(document, shown_);
  document.GetLayeredImage()->ExchangeLayerStructure(list_, current_, planes_, false);
  ShowCurrentLayer(document, shown_);
  ThumbnailAndChanged(document);
  const ChannelMaskBits composite = CompositeMaskOf(document);
  document.InvalidateChannelsAll(composite);
  const ImageViewServices& services = GetImageViewServices();
  if (services.showsAnyOf && services.updateDisplay)
    document.EachView([&](TView* view) {
      if (services.showsAnyOf(view, composite)) services.updateDisplay(view, false);
    });
}

void TLayerStructureCommand::UndoImage() {
  TImageDocument& document = *Document();
  HideShownLayer(document, shown_);
  document.GetLayeredImage()->ExchangeLayerStructure(list_, current_, planes_, false);
  ShowCurrentLayer(document, shown_);
  document.InvalidateAllChannels(true);
  ThumbnailAndChanged(document);
}

TImageCommand* NewLayerStructureCommand(CommandNumber number, TView* view, bool deselectFirst) {
  TImageDocument* document = ImageDocumentOfView(view);
  TImageCommand* sub = deselectFirst ? static_cast<TImageCommand*>(NewDeselectCommand(document, false))
                                     : static_cast<TImageCommand*>(NewDefloatCommand(document, false));
  // A flat image has nothing to flatten, so just the Deselect or Defloat is returned. Callers
  // therefore cannot rely on getting a TLayerStructureCommand.
  if (document->GetLayeredImage()->HasNoLayers()) return sub;
  auto* command = new TLayerStructureCommand;
  // Frees the command if its initialisation raises.
  FailureCleanup freeIt([&] { command->Free(); });
  command->InitForViewWithSub(number == 0 ? kFlattenImageCommand : number, view, true, true, sub);
  freeIt.Unregister();
  return command;
}

// Layer order and merge -------------------------------------------------------------

TLayerOrderCommand::~TLayerOrderCommand() {
  if (Document() != nullptr) ClearLonelyGroups(*Document()->GetLayeredImage());
  list_.Clear();
}

void TLayerOrderCommand::InitLayerOrder(CommandNumber number, TView* view, const SheetListRef& list, int16_t current,
                                        bool refresh) {
  InitForView(number, view, true, true);
  list_ = list;
  current_ = current;
  refresh_ = refresh;
}

void TLayerOrderCommand::DoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  HideShownLayer(document, shown_);
  // list_ and current_ receive the image's former list and index, so running the method again
  // restores the order.
  image->ExchangeLayerList(list_, current_, refresh_);
  ClearLonelyGroups(*image);
  ShowCurrentLayer(document, shown_);
  const ChannelMaskBits layers = document.LayerChannelsMask();
  const ImageViewServices& services = GetImageViewServices();
  if (View() != nullptr && services.setChannels) services.setChannels(View(), layers, layers, true, true);
  document.InvalidateAllChannels(true);
  document.ChannelsChanged();
}

// Moves the layer at from to index to. A group's base takes its group along unless the target lies
// within that group. The entries are split into the moving block and the rest, woven together at
// the new place, and their flags then corrected for the new neighbours.
TLayerOrderCommand* NewLayerOrderCommand(TView* view, int16_t from, int16_t to) {
  TImageDocument* document = ImageDocumentOfView(view);
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t count = image->CountLayers();
  auto flag = [&](int16_t i) { return image->GetLayerListFlag(i) != 0; };
  int16_t top = from;
  // A base is an unflagged layer with a flagged one directly above it; top then climbs to the last
  // flagged layer of that group.
  const bool base = !flag(from) && from + 1 < count && flag(int16_t(from + 1));
  if (base) {
    top = int16_t(from + 1);
    while (top + 1 < count && flag(int16_t(top + 1))) ++top;
  }
  int16_t blockTop = top;
  int16_t at = to;
  if (base) {
    if (to < from) {
      at = to;
    } else if (to > top) {
      // Going up, to is where the top of the block lands, so the start is worked back from it.
      // Moving layers 1 and 2 to 4 gives 4 - 2 + 1 = 3, and the block fills 3 and 4.
      at = int16_t(to - top + from);
    } else {
      blockTop = from;  // within its own group: moves alone
      at = to;
    }
  } else {
    blockTop = from;
  }
  const bool movedAloneInGroup = base && blockTop == from;
  std::vector<Entry> entries = Entries(*image);
  std::vector<Entry> block(entries.begin() + from, entries.begin() + blockTop + 1);
  std::vector<Entry> rest;
  for (int16_t i = 0; i < count; ++i)
    if (i < from || i > blockTop) rest.push_back(entries[size_t(i)]);
  std::vector<Entry> result;
  // Takes the block inside its new range and the rest, in order, elsewhere. With A B C D E, block
  // B C and at = 3, the result is A D E B C.
  for (int16_t i = 0, r = 0; i < count; ++i) {
    if (i >= at && i < at + int16_t(block.size()))
      result.push_back(block[size_t(i - at)]);
    else
      result.push_back(rest[size_t(r++)]);
  }
  const int16_t blockEnd = int16_t(at + int16_t(block.size()) - 1);
  if (movedAloneInGroup) {
    // Layers the base has passed lose their flag, since their base is now above them. With base B
    // under C and D, moving B up by one gives C, B, D: C stands alone and B still leads D.
    for (int16_t i = from; i < to; ++i) result[size_t(i)].flag = 0;
  } else if (blockEnd + 1 < count && result[size_t(blockEnd + 1)].flag != 0) {
    // The layer above the landing place is flagged, so the block has landed inside a group. It
    // joins whole, a former base included; otherwise it would cut that group in two.
    for (int16_t i = at; i <= blockEnd; ++i) result[size_t(i)].flag = 1;
  } else if (flag(from)) {
    // A grouped layer with no grouped layer above it stays grouped only if it still sits on its
    // old group. This walk finds the old base, the next one the base under the new place.
    int16_t formerBase = from;
    while (formerBase > 0 && flag(formerBase)) --formerBase;
    int16_t walk = int16_t(at - 1);
    while (walk >= 0 && result[size_t(walk)].flag != 0) --walk;
    // Compares the sheets themselves, because indices have shifted. With A, base B, and C, D
    // grouped, C moved to the top still rests on B and keeps its flag; moved to the bottom it
    // loses it.
    if (walk < 0 || result[size_t(walk)].layer.Get() != entries[size_t(formerBase)].layer.Get())
      result[size_t(at)].flag = 0;
  }
  result[0].flag = 0;
  int16_t current = 0;
  // The current layer is found again by its sheet, as its index may have changed.
  const TSheet* currentSheet = image->GetCurrentSheet().Get();
  for (int16_t i = 0; i < count; ++i)
    if (result[size_t(i)].layer.Get() == currentSheet) current = i;
  SheetListRef list;
  MakeList(list, result);
  list->SetFlag(0, 0);
  for (int16_t i = 1; i < count; ++i) list->SetFlag(i, result[size_t(i)].flag);
  return InitializedCommand(new TLayerOrderCommand, [&](TLayerOrderCommand* c) {
    c->InitLayerOrder(kLayerOrderCommand, view, list, current, true);
  });
}

TImageCommand* NewMergeLayersCommand(TView* view, bool newLayer) {
  TImageDocument* document = ImageDocumentOfView(view);
  TLayeredImage* image = document->GetLayeredImage();
  bool allShown = true;
  // The current layer counts as shown even while it is hidden.
  for (int16_t i = 0; i < image->CountLayers(); ++i)
    allShown = allShown && (image->IsLayerVisible(i) || i == image->GetCurrentLayerIndex());
  // Merging everything onto a plain background leaves no layers, so this becomes a flatten. A
  // hidden layer that must survive, or a request for a new layer, needs the list form.
  if (!newLayer && image->IsBackgroundPlain() && allShown)
    return NewLayerStructureCommand(kMergeLayersCommand, view, false);
  return NewMergedLayerCommand(view, newLayer);
}

TLayerOrderCommand* NewMergedLayerCommand(TView* view, bool newLayer) {
  TImageDocument* document = ImageDocumentOfView(view);
  TLayeredImage* image = document->GetLayeredImage();
  if (image->HasNoLayers()) FailSilently();
  const bool transparent = image->CompositeMayBeTransparent() || newLayer;
  SheetOptions options;
  if (newLayer)
    MakeDefaultLayerName(options, image->CountLayers(), image->IsBackgroundPlain());
  else
    ResetLayerOptions(options);
  SheetRef merged;
  NewSheetFromOptions(merged, *document, options, transparent, false, false);
  {
    TProgressTask task(kMergeLayersCommand);
    {
      TProgressRange half(0.5);
      // The composite must be up to date before its planes are copied below.
      image->EnsureComposite();
    }
    const int16_t n = image->LayerChannelCount();
    const int16_t steps = int16_t(n + (image->CompositeMayBeTransparent() ? 1 : 0));
    int16_t step = 0;
    // Starts at -1 for the transparency and goes on with the colour channels from 0.
    for (int16_t j = -1; j < n; ++j) {
      const int16_t slot = j < 0 ? kTransparencySlot : j;
      const PlaneRef& into = j < 0 ? merged->GetTransparencyRef(kLivePlanes) : merged->GetColorRef(j, kLivePlanes);
      // An opaque merged sheet has no transparency plane, so that round is skipped.
      if (!into) continue;
      // Cancelling raises here, while the merged sheet is still separate from the document and its
      // list is unchanged.
      PollEventsAndCheckCancel(true);
      TProgressRange range(step++, std::max<int16_t>(steps, 1));
      const PlaneRef& from = image->GetCompositeChannelRef(slot);
      if (from)
        from->CopyAllTo(into, false);
      else
        into->FillAll(255);
    }
  }
  std::vector<Entry> result;
  int16_t mergedIndex = -1;
  for (int16_t i = 0; i < image->CountLayers(); ++i) {
    const SheetRef& sheet = image->GetSheet(i);
    // Hidden layers stay, and when a new layer is wanted visible ones do too. Otherwise the lowest
    // visible layer gives its place, name and group number to the merged one and later visible
    // ones drop out: shown, hidden, shown becomes merged, hidden.
    if (!image->IsLayerVisible(i) || newLayer) {
      result.push_back({sheet, image->GetLayerListFlag(i)});
    } else if (mergedIndex < 0) {
      merged->options.name = sheet->options.name;
      merged->groupNumber = sheet->groupNumber;
      mergedIndex = int16_t(result.size());
      result.push_back({merged, 0});
    }
  }
  if (newLayer) {
    mergedIndex = int16_t(result.size());
    result.push_back({merged, 0});
  }
  // No layer was visible, so the merged one goes on top of the hidden ones.
  if (mergedIndex < 0) {
    mergedIndex = int16_t(result.size());
    result.push_back({merged, 0});
  }
  SheetListRef list;
  MakeList(list, result);
  return InitializedCommand(new TLayerOrderCommand, [&](TLayerOrderCommand* c) {
    c->InitLayerOrder(kMergeLayersCommand, view, list, mergedIndex, false);
  });
}

// Make Layer -------------------------------------------------------------------

TMakeLayerCommand::~TMakeLayerCommand() {
  ClearChannelPlanes(planes_);
  list_.Clear();
}

void TMakeLayerCommand::InitMakeLayer(TView* view, const SheetOptions& options) {
  InitForView(kMakeLayerCommand, view, true, true);
  options_ = options;
}

TMakeLayerCommand* NewMakeLayerCommand(TView* view, bool ask) {
  // Answers null when no layer can be added, so callers have to check.
  if (!CanAddLayer(view, false)) return nullptr;
  TLayeredImage* image = ImageDocumentOfView(view)->GetLayeredImage();
  SheetOptions options;
  MakeDefaultLayerName(options, 0, true);
  CountedString name;
  BaseLayerName(name);
  MakeUniqueNameWithSuffix(name, LayerNames(*image), image->CountLayers(), 0, 0);
  CutName(name);
  options.SetName(name);
  if (ask) {
    // Filled by the dialog and then dropped: the result is the bottom layer, which cannot be
    // grouped.
    uint8_t group = 0;
    RunLayerOptionsDialog(options, group, ImageDocumentOfView(view)->Mode(), false);
  }
  return InitializedCommand(new TMakeLayerCommand,
                                 [&](TMakeLayerCommand* c) { c->InitMakeLayer(view, options); });
}

void TMakeLayerCommand::Prepare() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  AddSubCommand(NewDefloatCommand(&document, false));
  const ChannelMaskBits composite = CompositeMaskOf(document);
  const int16_t n = CountBits(composite);
  const LongRect& bounds = document.BoundsRef();
  if (image->HasNoLayers()) {
    hadNoList_ = true;
    AllocateChannelPlanes(planes_, composite | ChannelMask(kTransparencySlot), bounds, 8);
    ChannelPlanes own;
    image->GetTargetChannels(own);
    // Extra channels are passed through by reference while the composite slots get new planes.
    // With three composite channels, slots 0 to 2 are new and those from 3 up to the transparency
    // slot are the image's own.
    for (int16_t i = n; i < kTransparencySlot; ++i) planes_[i] = own[i];
  }
  SheetRef layer;
  NewSheet(layer);
  for (int16_t i = 0; i < n; ++i) layer->SetChannelRef(i, image->GetLayerChannelRef(0, i));
  PlaneRef transparency = NewTiledPlane(bounds, 8);
  // Full opacity, so the image looks the same after the change.
  transparency->FillAll(255);
  layer->SetTransparencyRef(transparency);
  layer->options = options_;
  std::vector<Entry> entries = Entries(*image);
  // A flat image gives no entries; the placeholder makes room for the assignment to entries[0].
  if (entries.empty()) entries.push_back({});
  entries[0] = {layer, 0};
  MakeList(list_, entries);
  current_ = image->GetCurrentLayerIndex();
}

void TMakeLayerCommand::Exchange(bool flat) {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  HideShownLayer(document, shown_);
  if (flat)
    image->ExchangeLayerStructure(list_, current_, planes_, true);
  else
    image->ExchangeLayerList(list_, current_, true);
  ShowCurrentLayer(document, shown_);
  document.InvalidateAllChannels(true);
  ThumbnailAndChanged(document);
}

void TMakeLayerCommand::DoImage() { Exchange(Document()->GetLayeredImage()->HasNoLayers()); }

// Uses the state noted in Prepare. By now the image has a layer list, so testing HasNoLayers as
// DoImage does would choose the wrong exchange.
void TMakeLayerCommand::UndoImage() { Exchange(hadNoList_); }

// New Layer -------------------------------------------------------------------

TNewLayerCommand::~TNewLayerCommand() {
  ClearChannelPlanes(planes_);
  list_.Clear();
  layer_.Clear();
}

void TNewLayerCommand::InitNewLayer(CommandNumber number, TView* view, const SheetOptions& options,
                                    uint8_t groupFlag, int16_t insertIndex, const SheetRef& layer, bool fillNeutral) {
  InitForView(number == 0 ? kNewLayerCommand : number, view, true, true);
  options_ = options;
  groupFlag_ = groupFlag;
  layer_ = layer;
  fillNeutral_ = fillNeutral;
  TLayeredImage* image = Document()->GetLayeredImage();
  // A negative index means on top. A flat image will gain a base layer at 0, so its new layer goes
  // to 1.
  insert_ = insertIndex < 0 ? (image->HasNoLayers() ? int16_t(1) : image->CountLayers()) : insertIndex;
}

TNewLayerCommand* NewAddLayerCommand(TView* view, const SheetOptions* options, uint8_t groupFlag,
                                     int16_t insertIndex, bool fillNeutral, bool ask) {
  SheetOptions chosen;
  if (options != nullptr) {
    chosen = *options;
  } else {
    ResetLayerOptions(chosen);
    CountedString name;
    MakeUniqueLayerName(name, *ImageDocumentOfView(view)->GetLayeredImage());
    chosen.SetName(name);
  }
  if (ask) {
    const TImageDocument* document = ImageDocumentOfView(view);
    const TLayeredImage* image = document->GetLayeredImage();
    const int16_t at = insertIndex < 0 ? image->CountLayers() : insertIndex;
    RunNewLayerDialog(chosen, groupFlag, fillNeutral, document->Mode(), at > 0, !image->IsBackgroundPlain());
  }
  return InitializedCommand(new TNewLayerCommand, [&](TNewLayerCommand* c) {
    c->InitNewLayer(kNewLayerCommand, view, chosen, groupFlag, insertIndex, SheetRef(), fillNeutral);
  });
}

TNewLayerCommand* NewAddLayerCommandForSheet(TView* view, const SheetRef& layer, uint8_t groupFlag,
                                             CommandNumber number, int16_t insertIndex) {
  return InitializedCommand(new TNewLayerCommand, [&](TNewLayerCommand* c) {
    c->InitNewLayer(number, view, layer->options, groupFlag, insertIndex, layer, false);
  });
}

void TNewLayerCommand::Prepare() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  hadNoList_ = image->HasNoLayers();
  // This value of blendMode requests a background instead of naming a mode. Such a layer goes to
  // the bottom with default options, no group and no transparency.
  const bool background = options_.blendMode == kBlendListEnd;
  if (background) {
    insert_ = 0;
    ResetLayerOptions(options_);
    groupFlag_ = 0;
  }
  // A sheet handed in by the caller is used as it is; a new one is made only when there is none.
  if (!layer_) NewSheetFromOptions(layer_, document, options_, !background, false, false);
  const ChannelMaskBits composite = CompositeMaskOf(document);
  const int16_t n = CountBits(composite);
  std::vector<Entry> entries;
  if (hadNoList_) {
    // A flat image first needs a layer to hold its present picture, so its colour planes go into a
    // base sheet. New planes take their slots in planes_, and the extra channels pass through.
    SheetRef base;
    NewSheet(base);
    MakeDefaultLayerName(base->options, 0, true);
    base->protectTransparency = 1;
    ChannelPlanes own;
    image->GetTargetChannels(own);
    for (int16_t i = 0; i < n; ++i) base->SetChannelRef(i, own[i]);
    AllocateChannelPlanes(planes_, composite | ChannelMask(kTransparencySlot), document.BoundsRef(), 8);
    for (int16_t i = n; i < kTransparencySlot; ++i) planes_[i] = own[i];
    entries.push_back({base, 0});
    entries.push_back({layer_, groupFlag_});
    insert_ = 1;
  } else {
    entries = Entries(*image);
    // Keeps the insertion point within the list: index 5 with three layers becomes 3, the top.
    insert_ = std::clamp<int16_t>(insert_, 0, int16_t(entries.size()));
    entries.insert(entries.begin() + insert_, Entry{layer_, groupFlag_});
  }
  MakeList(list_, entries);
  if (fillNeutral_ && IsNeutralColorMode(options_.blendMode)) {
    const uint8_t neutral = BlendModeNeutralClass(options_.blendMode);
    for (int16_t i = 0; i < 4; ++i)
      if (const PlaneRef& plane = layer_->GetColorRef(i, kLivePlanes))
        plane->FillAll(document.Mode() == kModeLab && (i == 1 || i == 2) ? 128 : neutral);
    if (layer_->HasTransparency()) layer_->GetTransparencyRef(kLivePlanes)->FillAll(255);
  }
  // The view's channels are noted before the change; UndoImage puts them back.
  targetMask_ = ViewTargetMask(View(), &document);
  const ImageViewServices& services = GetImageViewServices();
  shownMask_ = View() != nullptr && services.visibleMask ? services.visibleMask(View()) : composite;
}

// insert_ doubles as the current index: the new layer becomes current, and the exchange leaves the
// former index in insert_ for the way back.
void TNewLayerCommand::Exchange(bool flat) {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  HideShownLayer(document, shown_);
  if (flat)
    image->ExchangeLayerStructure(list_, insert_, planes_, true);
  else
    image->ExchangeLayerList(list_, insert_, true);
  ShowCurrentLayer(document, shown_);
}

void TNewLayerCommand::DoImage() {
  TImageDocument& document = *Document();
  // Decided from the image as it stands, so a redo after returning to a flat image chooses the
  // same exchange as the first run.
  Exchange(document.GetLayeredImage()->HasNoLayers());
  const ChannelMaskBits composite = CompositeMaskOf(document);
  const ImageViewServices& services = GetImageViewServices();
  if (View() != nullptr && services.setChannels && (targetMask_ != composite || shownMask_ != composite))
    services.setChannels(View(), composite, composite, true, true);
  document.InvalidateAllChannels(true);
  document.ChannelsChanged();
  if (View() != nullptr && services.showLayerRow)
    services.showLayerRow(View(), document.GetLayeredImage()->GetCurrentLayerIndex());
}

void TNewLayerCommand::UndoImage() {
  TImageDocument& document = *Document();
  Exchange(hadNoList_);
  const ChannelMaskBits composite = CompositeMaskOf(document);
  const ImageViewServices& services = GetImageViewServices();
  // The same test as in DoImage, so the old channels are restored just when adding the layer had
  // switched them.
  if (View() != nullptr && services.setChannels && (targetMask_ != composite || shownMask_ != composite))
    services.setChannels(View(), targetMask_, shownMask_, true, true);
  document.InvalidateAllChannels(true);
  document.ChannelsChanged();
}

// Delete Layer -------------------------------------------------------------------

TDeleteLayerCommand::~TDeleteLayerCommand() {
  // A layer left alone in its group by the deletion keeps its number while the command lives, so
  // undo brings back a matching pair. It is cleared when the command goes.
  if (Document() != nullptr) ClearLonelyGroups(*Document()->GetLayeredImage());
  ClearChannelPlanes(planes_);
  list_.Clear();
}

void TDeleteLayerCommand::InitDeleteLayer(TView* view, int16_t index) {
  InitForView(kDeleteLayerCommand, view, true, true);
  deleted_ = index;
  AddSubCommand(NewDefloatCommand(Document(), false));
}

TDeleteLayerCommand* NewDeleteLayerCommand(TView* view, int16_t index) {
  return InitializedCommand(new TDeleteLayerCommand,
                                   [&](TDeleteLayerCommand* c) { c->InitDeleteLayer(view, index); });
}

void TDeleteLayerCommand::Prepare() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  const int16_t count = image->CountLayers();
  // With two layers, 1 - deleted_ is the other one. If that is plain, the image becomes flat: the
  // layer's colour planes turn into the image's, extra channels are carried over, and list_ stays
  // empty.
  if (count == 2 && image->IsPlainLayer(int16_t(1 - deleted_))) {
    flatten_ = true;
    const int16_t n = image->LayerChannelCount();
    const SheetRef& other = image->GetSheet(int16_t(1 - deleted_));
    ChannelPlanes own;
    image->GetAllChannels(own);
    for (int16_t i = 0; i < n; ++i) planes_[i] = other->GetColorRef(i, kLivePlanes);
    for (int16_t i = n; i < document.GetStoredChannelCount(); ++i) planes_[i] = own[i];
    current_ = 0;
    return;
  }
  std::vector<Entry> entries = Entries(*image);
  // Determined before the erase below, which shifts the flags down by one.
  const bool wasBase = entries[size_t(deleted_)].flag == 0 && deleted_ + 1 < count &&
                       entries[size_t(deleted_ + 1)].flag != 0;
  const int16_t current = image->GetCurrentLayerIndex();
  const TSheet* currentSheet = image->GetCurrentSheet().Get();
  entries.erase(entries.begin() + deleted_);
  if (current != deleted_) {
    for (int16_t i = 0; i < int16_t(entries.size()); ++i)
      if (entries[size_t(i)].layer.Get() == currentSheet) current_ = i;
  } else {
    current_ = -1;
    // The deleted layer was current, so the nearest visible one below takes over, then the nearest
    // above, whose index drops by one. Deleting 2 of four layers with 0 and 1 hidden and 3 visible
    // selects 2, the former 3.
    for (int16_t i = int16_t(deleted_ - 1); i >= 0 && current_ < 0; --i)
      if (image->IsLayerVisible(i)) current_ = i;
    for (int16_t i = int16_t(deleted_ + 1); i < count && current_ < 0; ++i)
      if (image->IsLayerVisible(i)) current_ = int16_t(i - 1);
    // No other layer is visible: takes the one below, or the new bottom layer when the bottom one
    // was deleted.
    if (current_ < 0) current_ = std::max<int16_t>(int16_t(deleted_ - 1), 0);
  }
  if (wasBase)
    for (size_t i = size_t(deleted_); i < entries.size() && entries[i].flag != 0; ++i) entries[i].flag = 0;
  MakeList(list_, entries);
}

void TDeleteLayerCommand::DoImage() {
  TImageDocument& document = *Document();
  TLayeredImage* image = document.GetLayeredImage();
  HideShownLayer(document, shown_);
  // list_ is empty in this case, so the exchange leaves the image without layers and keeps both of
  // them in the command for undo.
  if (flatten_)
    image->ExchangeLayerStructure(list_, current_, planes_, true);
  else
    image->ExchangeLayerList(list_, current_, true);
  ShowCurrentLayer(document, shown_);
  document.InvalidateAllChannels(true);
  document.ChannelsChanged();
}
