/*
 * Carries out the changes of mode and depth as undoable commands. Init records the document's old
 * state, Prepare sets up the new planes and the sub-command, DoImage converts into the command's
 * own storage, and Install then exchanges that storage with the document. Undo and redo are
 * further exchanges, so the command holds whichever side the document does not show, and the two
 * must alternate. Each subclass supplies PrepareFlat and ConvertFlat for a flattened image, while
 * ConvertLayers handles a change that keeps the layers.
 */
#include "operations/modes/ModeChangeCommand.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagedata/BitmapToGray.h"
#include "imagedata/ChannelConversions.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ChannelModeConversion.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/Sheet.h"
#include "imagedata/document/SheetOptions.h"
#include "operations/modes/BitmapConversion.h"
#include "operations/modes/HalftoneTile.h"
#include "operations/modes/IndexedPalettes.h"
#include "operations/modes/ModeConversionSettings.h"
#include "pixels/ConversionSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/LayerThumbnails.h"

namespace {

constexpr int32_t kMaxSide = 30000;

// Each piece of the bounds within one tile of every plane.
template <class Body>
void EachCommonPiece(const std::vector<const TTiledPlane*>& planes, const LongRect& rect, Body&& body,
                     size_t level = 0) {
  TTileIterator tiles;
  tiles.InitOnPlane(planes[level], rect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    if (level + 1 < planes.size()) {
      EachCommonPiece(planes, piece.rect, body, level + 1);
      continue;
    }
    PollEventsAndCheckCancel(true);
    body(piece);
  }
}

// 2.5 becomes 3 and -2.5 becomes -3.
int32_t RoundHalfAway(double value) { return int32_t(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5)); }

}  // namespace

// The 216 indices from 10 to 225 are used: 10 gives 255, 11 gives 214 and 225 gives 0. Any other
// index gives 0.
uint8_t CubeIndexToTableEntry(int32_t index) {
  if (index == 10) return 255;
  if (index >= 11 && index <= 225) return uint8_t(225 - index);
  return 0;
}

// ---------------------------------------------------------------------------
// TModeChangeCommand

TModeChangeCommand::~TModeChangeCommand() = default;

// The new values start as copies of the old ones, so a subclass sets only what its conversion
// changes. A document that is already flat takes the flat path even when flattening was not asked
// for.
void TModeChangeCommand::Init(TView* view, ImageMode newMode, bool flatten, CommandNumber number) {
  InitSimple(number, view);
  TImageDocument* document = Document();
  flat_ = flatten || document->IsFlat();
  oldMode_ = document->Mode();
  newMode_ = newMode;
  oldBounds_ = newBounds_ = document->BoundsRef();
  oldDepth_ = newDepth_ = document->Depth();
  oldResolution_ = newResolution_ = document->Resolution();
  oldUnit_ = newUnit_ = document->ResolutionUnit();
  colorTable_ = document->ColorTable();
}

const PlaneRef& TModeChangeCommand::DocumentChannel(int16_t index) const {
  return Document()->GetLayeredImage()->GetChannelRef(index);
}

// Puts the document's channels from the given index on, with their records, behind the planes
// already set. The first free slot is searched for, so the colour planes must be in place before
// the call. The last slot is never filled here.
void TModeChangeCommand::AppendExtraChannels(int16_t from) {
  TImageDocument* document = Document();
  int16_t next = 0;
  while (next < kChannelSlotCount - 1 && planes_[next]) ++next;
  for (int16_t i = from; i < document->GetStoredChannelCount() && next < kChannelSlotCount - 1; ++i, ++next) {
    planes_[next] = DocumentChannel(i);
    if (const ChannelInfo* record = document->GetChannelInfo(i)) records_[size_t(next)] = *record;
  }
}

void TModeChangeCommand::Prepare() {
  records_.fill(ChannelDefaultRecord());
  grayRange_ = DefaultGrayRange();
  // This has to come before the choice below, since PrepareFlat may change newBounds_.
  if (flat_) PrepareFlat();
  TImageDocument* document = Document();
  // A flattening change of mode brings the layer structure command, a change of size without it
  // drops the selection, and anything else only settles a floating selection.
  if (newMode_ != oldMode_ && flat_)
    AddSubCommand(NewLayerStructureCommand(0, View(), true));
  else if (!newBounds_.Equal(oldBounds_))
    AddSubCommand(NewDeselectCommand(document, false));
  else
    AddSubCommand(NewDefloatCommand(document, false));
}

void TModeChangeCommand::DoImage() {
  PollEventsAndCheckCancel(true);
  {
    // The task ends with this block, before the result is installed. A failure during the
    // conversion therefore leaves the document's planes as they were.
    const TProgressTask task{int32_t(GetCommandNumber())};
    if (flat_)
      ConvertFlat();
    else
      ConvertLayers();
  }
  RedoImage();
}

void TModeChangeCommand::ConvertLayers() {
  TImageDocument* document = Document();
  TLayeredImage& from = *document->GetLayeredImage();
  const LongRect bounds = document->BoundsRef();
  const int16_t oldColour = document->ColorChannelCount();
  // The new mode is set only for the duration of the conversion, so that ColorChannelCount answers
  // for it. The old mode returns on each way out, and Install makes the change for good.
  document->SetMode(newMode_);
  const FailureCleanup restoreOnFailure([&] { document->SetMode(oldMode_); });
  struct RestoreMode {
    TImageDocument* document;
    ImageMode mode;
    ~RestoreMode() { document->SetMode(mode); }
  } restore{document, oldMode_};
  const int16_t newColour = document->ColorChannelCount();
  // The extra channels are kept: with 4 stored channels, 3 of them colour, a mode with one colour
  // channel leaves 1 + 4 - 3 = 2.
  newChannelCount_ = int16_t(newColour + document->GetStoredChannelCount() - oldColour);
  ChannelPlanes planes;
  AllocateChannelPlanes(planes, FirstChannelsMask(newColour) | ChannelMask(kTransparencySlot), bounds, 8);
  // The extra channels move from behind the old colours to behind the new ones, each with its
  // record, and stop short of the transparency slot.
  for (int16_t i = oldColour, k = newColour; i < document->GetStoredChannelCount() && k < kTransparencySlot; ++i, ++k) {
    planes[k] = DocumentChannel(i);
    if (const ChannelInfo* record = document->GetChannelInfo(i)) records_[size_t(k)] = *record;
  }
  NewLayeredImageFromPlanes(layered_, document, planes);
  const int16_t count = from.CountLayers();
  for (int16_t i = 0; i < count; ++i) {
    const TProgressRange step(i, count);
    const SheetRef& old = from.GetSheet(i);
    SheetRef layer;
    NewSheet(layer);
    ChannelPlanes live;
    AllocateChannelPlanes(live, FirstChannelsMask(newColour), bounds, 8);
    layer->SetLiveRefs(live);
    // The layer mask and transparency are handed on from the old sheet; only the colour planes are
    // converted.
    layer->SetLayerMaskRef(old->GetLayerMaskRef(kLivePlanes));
    layer->SetTransparencyRef(old->GetTransparencyRef(kLivePlanes));
    layer->CopyOptionsFrom(*old);
    // This must follow CopyOptionsFrom, which would otherwise bring the old ranges back. A blend
    // mode that the new image mode does not allow falls back to 0.
    ResetBlendRanges(layer->options);
    if (!IsBlendModeAllowedWithTransparency(newMode_, layer->options.blendMode)) layer->options.blendMode = 0;
    std::vector<PlaneRef> entries;
    for (int16_t k = 0; k < oldColour; ++k) entries.push_back(old->GetColorRef(k, kLivePlanes));
    ConvertChannelSetMode(*document, oldMode_, entries.data(), int16_t(entries.size()), bounds, *document, newMode_,
                          live);
    layered_->InsertLayer(i, layer, from.GetLayerListFlag(i));
    // The current layer is left out of this step and keeps its converted colours under transparent
    // areas.
    if (i != from.GetCurrentLayerIndex()) layer->WhitenTransparentAreas();
  }
  layered_->SetCurrentLayer(from.GetCurrentLayerIndex(), false);
}

// Scalar values are set from the old or new members, while planes, records, grey range and colour
// table are swapped. Calling this twice in the same direction would put the wrong side back into
// the document.
void TModeChangeCommand::Install(bool toNew) {
  TImageDocument* document = Document();
  document->SetMode(toNew ? newMode_ : oldMode_);
  document->SetDepth(toNew ? newDepth_ : oldDepth_);
  document->SetResolution(toNew ? newResolution_ : oldResolution_);
  document->SetResolutionUnit(toNew ? newUnit_ : oldUnit_);
  if (newMode_ != oldMode_) {
    document->ReleaseSavedPlanes();
    document->FreeAuxObject();
  }
  if (flat_) {
    document->SetBounds(toNew ? newBounds_ : oldBounds_);
    // planes_ still holds the incoming side here, so this has to be counted before the swap. The
    // count ends at the first empty slot, so the planes must be stored without gaps.
    int16_t count = 0;
    while (count < kChannelSlotCount - 1 && planes_[count]) ++count;
    document->SetChannelCount(count);
    document->SwapAllChannelRefs(planes_);
  } else {
    const int16_t count = document->GetStoredChannelCount();
    document->SetChannelCount(newChannelCount_);
    // From here on the member holds the count of the side just taken out, ready for the next call.
    newChannelCount_ = count;
    // Holds on to the image being replaced, which then becomes the command's side.
    LayeredImageRef current(document->GetLayeredImage());
    document->SetLayeredImage(layered_);
    layered_ = current;
  }
  document->SwapChannelInfos(records_);
  std::swap(document->GrayRange(), grayRange_);
  std::swap(document->ColorTable(), colorTable_);
  if (newMode_ != oldMode_ || !newBounds_.Equal(oldBounds_) || newDepth_ != oldDepth_)
    InvalidateLayerThumbnail(document, -1, true);
}

void TModeChangeCommand::ResetView(TRasterView* view, bool) { view->ResetChannels(); }

void TModeChangeCommand::UpdateViews(bool undo) {
  TImageDocument* document = Document();
  const bool resized = !newBounds_.Equal(oldBounds_);
  auto* own = dynamic_cast<TRasterView*>(View());
  // The view that started the command has not been reset yet, so its target, shown channels and
  // alpha display can still be saved for undo.
  if (!undo && own != nullptr) {
    savedTarget_ = own->TargetMask();
    savedShown_ = own->GetShownChannels();
    savedAlpha_ = own->AlphaDisplayChannel();
  }
  document->EachView([&](TView* view) {
    auto* raster = dynamic_cast<TRasterView*>(view);
    if (raster == nullptr) return;
    // Going to one bit shows the image at zoom 1. A change of size, or undoing a change to one
    // bit, fits the image to the view again.
    if (!undo && newDepth_ == 1)
      raster->SetZoom(1, true);
    else if (resized || (undo && newDepth_ == 1))
      raster->SetZoom(raster->FitZoom(), true);
    // Only the view that started the command gets its saved channels back on undo. The other
    // views, and all views on redo, are reset.
    if (raster == own && undo) {
      ChannelMaskBits target = savedTarget_, shown = savedShown_;
      int16_t alpha = savedAlpha_;
      raster->NormalizeChannelMasks(target, shown, alpha);
      raster->SetChannels(target, shown, alpha, false, true);
    } else {
      ResetView(raster, true);
    }
    if (resized) raster->RelayoutAfterZoom(true);
    raster->RefreshRulers();
    raster->UpdateTitle();
  });
  document->InvalidateAllChannels(false);
  // Drawing waits for a second pass, so no view is redrawn before all of them have their new
  // channels and zoom.
  document->EachView([](TView* view) {
    if (auto* raster = dynamic_cast<TRasterView*>(view)) raster->UpdateDisplay(true);
  });
  document->ChannelsChanged();
}

void TModeChangeCommand::UndoImage() {
  Install(false);
  UpdateViews(true);
}

void TModeChangeCommand::RedoImage() {
  Install(true);
  UpdateViews(false);
}

// ---------------------------------------------------------------------------
// Bitmap

void TBitmapModeCommand::InitBitmap(TView* view, Fixed resolution, int16_t unit, int16_t method,
                                    const THalftoneScreen& screen) {
  // The flatten flag is fixed, so a bitmap conversion takes the flat path.
  Init(view, kModeBitmap, true);
  resolution_ = resolution;
  unit_ = unit;
  method_ = method;
  screen_ = screen;
}

void TBitmapModeCommand::PrepareFlat() {
  auto* view = dynamic_cast<TRasterView*>(View());
  // The first channel targeted in the view is the one converted. Without a raster view, or when
  // the index lies past the stored channels, channel 0 is used.
  channel_ = view != nullptr ? std::max<int16_t>(0, FirstChannelInMask(view->TargetMask())) : 0;
  if (channel_ >= Document()->GetStoredChannelCount()) channel_ = 0;
  newDepth_ = 1;
  // A resolution of 0 keeps the document's resolution together with its unit.
  if (resolution_ > 0) {
    newResolution_ = resolution_;
    newUnit_ = unit_;
  }
  // The image keeps its printed size: going from 72 to 144 turns 100 rows into 200. An old
  // resolution that is not positive gives a ratio of 1.
  const double q = double(newResolution_) / double(oldResolution_ > 0 ? oldResolution_ : newResolution_);
  // Each side is held to between 1 and kMaxSide pixels, so even a strong reduction leaves a plane
  // that is not empty.
  const int32_t rows = std::clamp(RoundHalfAway(oldBounds_.bottom * q), 1, kMaxSide);
  const int32_t columns = std::clamp(RoundHalfAway(oldBounds_.right * q), 1, kMaxSide);
  newBounds_ = LongRect{0, 0, rows, columns};
  planes_[0] = NewTiledPlane(newBounds_, 1);
}

void TBitmapModeCommand::ConvertFlat() {
  const PlaneRef& channel = DocumentChannel(channel_);
  // With no change of size, a threshold is a plain copy from the deep plane into the one-bit
  // plane.
  if (newBounds_.Equal(oldBounds_) && method_ == kThresholdMethod) {
    channel->CopyAllTo(planes_[0], false);
    return;
  }
  PlaneRef tile;
  // Only the screen method needs a tile; the other methods receive an empty reference.
  if (method_ == kScreenMethod) {
    const TProgressSuspension quiet;
    // newResolution_ is used because resolution_ may be 0, which the tile builder refuses.
    tile = BuildHalftoneTile(screen_, newResolution_);
  }
  ConvertGrayChannelToBitmap(channel, planes_[0], oldBounds_, newBounds_, method_, tile, nullptr);
}

void TBitmapToGrayCommand::InitRatio(TView* view, int16_t ratio) {
  Init(view, kModeGrayscale, true);
  // A ratio of at least 1 keeps the divisions in PrepareFlat valid.
  ratio_ = std::max<int16_t>(1, ratio);
}

void TBitmapToGrayCommand::PrepareFlat() {
  newDepth_ = 8;
  // Each side is rounded down but never below one pixel: 1001 columns at ratio 4 give 250.
  newBounds_ = LongRect{0, 0, std::max(1, oldBounds_.bottom / ratio_), std::max(1, oldBounds_.right / ratio_)};
  planes_[0] = NewTiledPlane(newBounds_, 8);
}

void TBitmapToGrayCommand::ConvertFlat() {
  if (ratio_ == 1)
    DocumentChannel(0)->CopyAllTo(planes_[0], false);
  else
    ConvertBitmapChannelToGray(DocumentChannel(0), planes_[0], ratio_, 0);
}

// ---------------------------------------------------------------------------
// Greyscale

void TGrayscaleModeCommand::InitGray(TView* view, bool keepOne, bool flatten) {
  keepOne_ = keepOne;
  // Keeping a single channel implies flattening, whatever the caller asked for.
  Init(view, kModeGrayscale, flatten || keepOne);
}

void TGrayscaleModeCommand::PrepareFlat() {
  TImageDocument* document = Document();
  if (keepOne_) {
    auto* view = dynamic_cast<TRasterView*>(View());
    kept_ = view != nullptr ? std::max<int16_t>(0, FirstChannelInMask(view->TargetMask())) : 0;
    // Only holds the slot for now; ConvertFlat replaces it with the kept channel.
    planes_[0] = NewSingleBlockPlane(oldBounds_, 8, 255);
    const int16_t quick = document->QuickMaskChannelIndex();
    // An active quick mask comes along as the second channel with its record, unless it is itself
    // the channel being kept.
    if (document->QuickMaskOn() && quick >= 0 && kept_ != quick) {
      planes_[1] = DocumentChannel(quick);
      if (const ChannelInfo* record = document->GetChannelInfo(quick)) records_[1] = *record;
    }
    return;
  }
  if (oldMode_ != kModeMultichannel && oldMode_ != kModeDuotone) planes_[0] = NewTiledPlane(oldBounds_, 8);
}

void TGrayscaleModeCommand::ConvertFlat() {
  if (keepOne_) {
    planes_[0] = DocumentChannel(kept_);
    return;
  }
  if (oldMode_ == kModeIndexed) {
    ConvertIndexedChannelToGray(DocumentChannel(0), planes_[0], Document()->ColorTable());
    // Extra channels start behind the source's colour planes: at 1 for an indexed image, at 3 for
    // RGB.
    AppendExtraChannels(1);
  } else if (oldMode_ == kModeRGB) {
    ConvertRGBPlanesToGray(DocumentChannel(0), DocumentChannel(1), DocumentChannel(2), planes_[0]);
    AppendExtraChannels(3);
  }
}

// ---------------------------------------------------------------------------
// Indexed

void TIndexedModeCommand::InitIndexed(TView* view, bool exact, int16_t dither, const std::array<uint8_t, 768>& table) {
  Init(view, kModeIndexed, true);
  exact_ = exact;
  dither_ = dither;
  // This must follow Init, which loads colorTable_ with the document's own table.
  colorTable_ = table;
  // An exact palette holds every colour of the image, so the image may have
  // 256 at most; the table is the image's own colours.
  if (exact_) {
    // Counted afresh here, because ExactColorTable and the exact mapping in ConvertFlat both work
    // from the list of the latest count.
    if (CountDocumentColors(*Document()) == kTooManyColors) RaiseFailure(kTooManyColorsForExactError, 0);
    ExactColorTable(colorTable_);
  }
}

void TIndexedModeCommand::PrepareFlat() { planes_[0] = NewTiledPlane(oldBounds_, 8); }

void TIndexedModeCommand::ConvertFlat() {
  const PlaneRef& red = DocumentChannel(0);
  const PlaneRef& green = DocumentChannel(1);
  const PlaneRef& blue = DocumentChannel(2);
  const PlaneRef& out = planes_[0];
  AppendExtraChannels(3);
  // The output is in the list too, so that one piece can be locked in the three sources and the
  // destination alike.
  const std::vector<const TTiledPlane*> all{red.Get(), green.Get(), blue.Get(), out.Get()};
  // Relies on the colour list left by InitIndexed. Another count before this point would replace
  // the list, and the indices would no longer match colorTable_.
  if (exact_) {
    EachCommonPiece(all, oldBounds_, [&](const TilePiece& piece) {
      TTileReadLock r(red.Get(), piece), g(green.Get(), piece), b(blue.Get(), piece);
      TTileWriteLock o(out.Get(), piece);
      // The mapping takes one stride for the three sources, so planes that differ cannot be
      // handled together.
      if (r.RowStride() != g.RowStride() || r.RowStride() != b.RowStride()) RaiseFailure(ErrorCode(-50), 0);
      conv::MapToExactColorIndex::Call(r.Pixels(), g.Pixels(), b.Pixels(), o.Pixels(), piece.rows, piece.columns,
                                       r.RowStride(), o.RowStride());
    });
    return;
  }
  if (dither_ == kNoDither) {
    std::vector<uint8_t> inverse(32768), work(32768);
    // Built once from the chosen table, then used to look up each pixel's entry without a search.
    conv::BuildInverseColorTable::Call(colorTable_.data(), inverse.data(), work.data());
    EachCommonPiece(all, oldBounds_, [&](const TilePiece& piece) {
      TTileReadLock r(red.Get(), piece), g(green.Get(), piece), b(blue.Get(), piece);
      TTileWriteLock o(out.Get(), piece);
      if (r.RowStride() != g.RowStride() || r.RowStride() != b.RowStride()) RaiseFailure(ErrorCode(-50), 0);
      conv::MapByInverseTable::Call(r.Pixels(), g.Pixels(), b.Pixels(), o.Pixels(), piece.rows, piece.columns,
                                    r.RowStride(), o.RowStride(), inverse.data());
    });
    return;
  }
  // colorTable_ is not consulted here: the pixels become fixed entries of the system palette. That
  // is why the dialog offers this dither only for that palette at 256 colours.
  if (dither_ == kPatternDither) {
    uint8_t cube[256];
    for (int i = 0; i < 256; ++i) cube[i] = CubeIndexToTableEntry(i);
    std::vector<uint8_t> scratch;
    EachCommonPiece(all, oldBounds_, [&](const TilePiece& piece) {
      TTileReadLock r(red.Get(), piece), g(green.Get(), piece), b(blue.Get(), piece);
      TTileWriteLock o(out.Get(), piece);
      if (r.RowStride() != g.RowStride() || r.RowStride() != b.RowStride()) RaiseFailure(ErrorCode(-50), 0);
      // The dither routine gets four bytes of work space per pixel of the piece; the buffer is
      // kept from one piece to the next.
      scratch.resize(size_t(piece.rows) * size_t(piece.columns) * 4);
      // The piece's offset within the bounds is passed along, so the pattern can continue from one
      // piece to the next instead of starting over.
      conv::DitherRGBToCubeIndex::Call(r.Pixels(), g.Pixels(), b.Pixels(), o.Pixels(), scratch.data(), piece.rows,
                                       piece.columns, int16_t(piece.rect.top - oldBounds_.top),
                                       int16_t(piece.rect.left - oldBounds_.left), r.RowStride(), o.RowStride());
      // The cube's indices to the system palette's entries.
      memo::SetLookupTable::Call(cube);
      // Source and destination are the same area, so the indices are replaced in place.
      memo::MapArea::Call(o.Pixels(), o.Pixels(), piece.rows, piece.columns, o.RowStride(), o.RowStride());
    });
    return;
  }
  // The remaining dither works on the whole planes at once instead of piece by piece.
  ConvertRGBPlanesToIndexed(red, green, blue, out, colorTable_);
}

void TGrayToIndexedCommand::InitGrayToIndexed(TView* view) { Init(view, kModeIndexed, true); }

void TGrayToIndexedCommand::ConvertFlat() {
  // A greyscale image gets a ramp in which entry i is (i, i, i), so its pixel values serve as
  // indices unchanged. Any other source keeps the table that Init took from the document.
  if (oldMode_ == kModeGrayscale)
    for (int i = 0; i < 256; ++i) colorTable_[size_t(i)] = colorTable_[size_t(256 + i)] = colorTable_[size_t(512 + i)] = uint8_t(i);
  // The pixels need no conversion, so the document's own channel is taken over. It has to be set
  // before the extra channels are appended behind it.
  planes_[0] = DocumentChannel(0);
  AppendExtraChannels(1);
}

// ---------------------------------------------------------------------------
// RGB and 8 bits

void TRGBModeCommand::InitRGB(TView* view, bool flatten) { Init(view, kModeRGB, flatten); }

void TRGBModeCommand::PrepareFlat() {
  if (oldMode_ == kModeMultichannel) return;
  for (int16_t k = 0; k < 3; ++k) planes_[k] = NewTiledPlane(oldBounds_, 8);
}

void TRGBModeCommand::ConvertFlat() {
  if (oldMode_ == kModeGrayscale) {
    ConvertGrayChannelToRGB(DocumentChannel(0), planes_[0], planes_[1], planes_[2]);
  } else if (oldMode_ == kModeIndexed || oldMode_ == kModeDuotone) {
    // A duotone image is looked up through the document's colour table just as an indexed one is.
    ConvertIndexedChannelToRGB(DocumentChannel(0), planes_[0], planes_[1], planes_[2], Document()->ColorTable());
  } else {
    return;
  }
  // Both kinds of source have a single colour channel, so their extra channels begin at 1.
  AppendExtraChannels(1);
}

// Asks the view for its document, since Init, which sets up the command, needs the mode as an
// argument.
void TSameModeCommand::InitSame(TView* view) { Init(view, ImageDocumentOfView(view)->Mode(), true); }

void TSameModeCommand::PrepareFlat() {
  // Only the depth changes. Mode and bounds stay the same, so Prepare chooses the defloat command.
  newDepth_ = 8;
  for (int16_t k = 0; k < Document()->GetStoredChannelCount() && k < kChannelSlotCount - 1; ++k)
    planes_[k] = NewTiledPlane(oldBounds_, 8);
}

void TSameModeCommand::ConvertFlat() {
  // A copy from 16 bits to 8 takes the high byte of each sample.
  for (int16_t k = 0; k < kChannelSlotCount - 1 && planes_[k]; ++k) DocumentChannel(k)->CopyAllTo(planes_[k], false);
}
