/*
 * Decides how a filter treats transparency and carries that through the run. PrepareTarget picks
 * the case, its input and output handlings, and the plane worked against, which is a layer's
 * transparency or a float's shape. PrepareInputs sets up the planes the filter will read, and
 * PrepareInputTile fills them rectangle by rectangle, matted or with uncovered pixels replaced.
 * After filtering, ApplyResult takes the matte out again. These steps share the handlings, fill
 * values and plane as members, so PrepareTarget has to come first.
 */
#include "operations/filters/FilterCommand.h"

#include "imagedata/CompositeState.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TileSet.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "operations/filters/ChannelMattes.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/Progress.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kGeneralList = 1002;
constexpr uint16_t kPuttingBackStatus = 151;
constexpr uint16_t kFilterTitleList = 4001;
constexpr uint16_t kTitleBefore = 1, kTitleAfter = 2;
constexpr int16_t kFirstCategoryMenu = 100, kLastCategoryMenu = 122;

// Stays null until a filter from a category submenu has run or an entry is set.
TFilterParams* gLastFilter = nullptr;

int32_t MatteKindForValue(uint8_t value) { return value == 0 ? kBlackMatte : value == 255 ? kWhiteMatte : kGreyMatte; }


// Whether some pixel of the rectangle is non-zero in both planes (a
// missing plane counts as 255 everywhere).
bool AnyPixelInBoth(const PlaneRef& a, const PlaneRef& b, const LongRect& rect) {
  if (!a && !b) return !rect.IsEmpty();
  if (!a || !b) {
    const PlaneRef& plane = a ? a : b;
    // With one plane missing, the question is just whether the other has a non-zero pixel here:
    // trimming leaves an empty rectangle when it has none.
    LongRect r = rect.Intersect(plane->Bounds());
    plane->TrimToContent(r, 0);
    return !r.IsEmpty();
  }
  bool found = false;
  ForEachPieceInBoth(a.Get(), b.Get(), rect.Intersect(a->Bounds()).Intersect(b->Bounds()), [&](const TilePiece& piece) {
    // The iteration is not cut short, so once a pixel is found the remaining pieces return at
    // once.
    if (found) return;
    const int16_t ua = UniformTileValue(a, piece), ub = UniformTileValue(b, piece);
    if (ua == 0 || ub == 0) return;
    // Two uniform non-zero pieces prove a common pixel without locking. A mixed piece answers a
    // negative value and falls through to the pixel loop.
    if (ua > 0 && ub > 0) {
      found = true;
      return;
    }
    TTileReadLock lockA(a.Get(), piece), lockB(b.Get(), piece);
    const uint8_t* rowA = lockA.Pixels();
    const uint8_t* rowB = lockB.Pixels();
    for (int r = 0; r < piece.rows && !found; ++r, rowA += lockA.RowStride(), rowB += lockB.RowStride())
      for (int c = 0; c < piece.columns; ++c)
        if (rowA[c] != 0 && rowB[c] != 0) {
          found = true;
          break;
        }
  });
  return found;
}

}  // namespace

TFilterParams* LastFilter() { return gLastFilter; }
void SetLastFilter(TFilterParams* entry) { gLastFilter = entry; }

// Such commands are negative, with the menu number times 256 as the base. For example, -25601
// gives menu 100 and is accepted, while -31488 gives 123 and is not.
bool IsCategorySubmenuCommand(CommandNumber command) {
  if (command >= 0) return false;
  const int32_t menu = -command / 256;
  return menu >= kFirstCategoryMenu && menu <= kLastCategoryMenu;
}

void TFilterCommand::InitFilter(TView* view, TFilterParams* entry) {
  entry_ = entry;
  Init(entry->Command(), view, nullptr);
}

const PlaneRef& TFilterCommand::ResultTransparency() const {
  // A transparency that was itself filtered takes precedence, since the colours must be un-matted
  // by the coverage they end up with.
  const PlaneRef& filtered = ResultPlanes()[kTransparencySlot];
  return filtered ? filtered : workAgainst_;
}

int16_t TFilterCommand::LayerChannelLimit() const {
  // A float has no layer limit: every slot before transparency counts as its own.
  if (OnFloat()) return kTransparencySlot;
  return LayerChannelCountOf(*Document());
}

void TFilterCommand::PrepareTarget() {
  TPreviewSubCommand::PrepareTarget();
  TImageDocument* document = Document();
  viewCase_ = ComputeFilterCase(*document, TargetMask());
  chosenCase_ = entry_->ChooseCase(viewCase_);
  // An unsupported case ends the command by raising a failure that carries no error code.
  if (chosenCase_ <= 0 || !FilterCaseSupported(entry_->Cases(), chosenCase_)) RaiseFailure(kNoErr);
  const FilterCaseEntry& entry = entry_->CaseEntry(chosenCase_);
  inputHandling_ = entry.input;
  outputHandling_ = entry.output;
  // Only cases 4 and 5 can use the behind handling; the others fall back to straight output.
  if (outputHandling_ == kHandlingBehind && chosenCase_ != 4 && chosenCase_ != 5) outputHandling_ = kHandlingStraight;
  if (inputHandling_ == kHandlingClearToBackground || inputHandling_ == kHandlingClearToForeground) {
    const bool foreground = inputHandling_ == kHandlingClearToForeground;
    // The fill values are taken from the target mask as it stands before cases 4 and 5 add to it
    // below.
    for (int16_t c = 0; c < kTransparencySlot; ++c)
      fillValues_[size_t(c)] = document->ColorToChannelValue(foreground, TargetMask(), c, true);
    fillValues_[kTransparencySlot] = foreground ? 255 : 0;
  }
  workAgainst_.Clear();
  TLayeredImage* image = DocumentImage();
  switch (chosenCase_) {
    case 4:
    case 5: {
      // In these cases transparency is filtered along with the colours, so it becomes a target as
      // well as the plane worked against.
      ChannelMaskBits joined = ChannelMask(kTransparencySlot);
      // A linked layer mask goes along when the filter asks for it.
      const SheetRef& layer = image->GetCurrentSheet();
      if ((entry.flags & 0x04) != 0 && !document->IsFlat() && layer && layer->HasLayerMask() &&
          layer->maskLinked != 0)
        joined |= ChannelMask(image->MaskSlotIndex());
      SetTargetMask(TargetMask() | joined);
      workAgainst_ = image->GetChannelRef(kTransparencySlot);
      break;
    }
    case 3:
    case 6:
    case 7: {
      if (OnFloat()) {
        if (const TFloatImage* floating = image->GetFloat(); floating != nullptr) workAgainst_ = floating->ShapePlane();
        break;
      }
      workAgainst_ = image->GetChannelRef(kTransparencySlot);
      // Without a transparency channel there is nothing to work against, and the work rectangle
      // stays whole.
      if (!workAgainst_) break;
      LongRect trimmed = WorkRect().Intersect(workAgainst_->Bounds());
      workAgainst_->TrimToContent(trimmed, 0);
      // A layer with no pixels in the work rectangle fails before any filtering is done.
      if (trimmed.IsEmpty()) RaiseFailure(kNoOpaquePixelsError);
      // Built-in filters always work on the trimmed rectangle, but a plug-in does so only in case
      // 6; in cases 3 and 7 it keeps the whole one.
      if (chosenCase_ == 6 || !entry_->IsPlugIn()) SetWorkRect(trimmed);
      break;
    }
    default:
      break;
  }
  CheckOpaquePixels();
}

void TFilterCommand::CheckOpaquePixels() {
  // Unless transparency is itself a target, some pixel must be both selected and covered. A
  // missing mask or plane counts as 255 everywhere, so with neither of them only an empty work
  // rectangle fails.
  if (!ChannelInMask(kTransparencySlot, TargetMask()) &&
      !AnyPixelInBoth(Masked() ? SelectionPlane() : PlaneRef(), workAgainst_, WorkRect()))
    RaiseFailure(kNoOpaquePixelsError);
  // Flag 0x02 lets a filter in case 4 or 5 run on an entirely empty layer.
  const bool needsCheck =
      !((chosenCase_ == 4 || chosenCase_ == 5) && (entry_->CaseEntry(chosenCase_).flags & 0x02) != 0);
  if (workAgainst_ && needsCheck) {
    // This looks at the whole plane rather than the work rectangle, so it also covers targets that
    // include transparency, which the first check passes over.
    LongRect content = workAgainst_->Bounds();
    workAgainst_->TrimToContent(content, 0);
    if (content.IsEmpty()) RaiseFailure(kNoOpaquePixelsError);
  }
}

uint8_t TFilterCommand::MatteValueFor(int16_t channel) const {
  // In Lab the two colour channels are neutral at 128, so black and white both use 128 there and
  // only the lightness gets 0 or 255.
  const bool ab = Document()->Mode() == kModeLab && (channel == 1 || channel == 2);
  switch (inputHandling_) {
    case kHandlingMatteBlack:
    case kHandlingClearToBlack:
      return ab ? 128 : 0;
    case kHandlingMatteWhite:
    case kHandlingClearToWhite:
      return ab ? 128 : 255;
    case kHandlingClearToBackground:
    case kHandlingClearToForeground:
      return channel >= 0 && channel < kChannelSlotCount ? fillValues_[size_t(channel)] : 0;
    default:
      return 128;
  }
}

void TFilterCommand::PrepareInputs() {
  TPreviewSubCommand::PrepareInputs();
  // Cleared first, so each early return below leaves PrepareInputTile with nothing to do.
  prepared_ = false;
  if (!workAgainst_) return;
  ChannelPlanes& input = InputPlanes();
  const ChannelPlanes& target = TargetPlanes();
  switch (inputHandling_) {
    case kHandlingMatteBlack:
    case kHandlingMatteGrey:
    // Matting changes pixels, so the filter reads from separate copies and the target planes stay
    // intact.
    case kHandlingMatteWhite: {
      // Matted copies of the layer's channels (all targets on a float).
      ChannelMaskBits mask = 0;
      // Case 3 takes every colour target; other cases take only the layer's own channels, because
      // extra channels are not composited by the layer's transparency.
      for (int16_t c = 0; c < kTransparencySlot; ++c)
        if (target[c] && (chosenCase_ == 3 || c < LayerChannelLimit())) mask |= ChannelMask(c);
      if (mask == 0) return;
      ChannelPlanes copies;
      // The copies take their bounds from the first channel in the mask. They hold no matted
      // pixels until PrepareInputTile fills them.
      AllocateChannelPlanesLike(copies, mask, target[FirstChannelInMask(mask)]->Bounds(), target);
      for (int16_t c = 0; c < kTransparencySlot; ++c)
        if (copies[c]) input[c] = copies[c];
      SetInputTiles(NewTileSet(copies[FirstChannelInMask(mask)]));
      prepared_ = true;
      break;
    }
    case kHandlingClearToBlack:
    case kHandlingClearToGrey:
    case kHandlingClearToWhite:
    case kHandlingClearToBackground:
    case kHandlingClearToForeground: {
      // The clearing handlings allocate no copies and work on the input planes already set. With
      // no colour channel among them there is nothing to prepare.
      const int16_t first = FirstChannelIndex(input);
      if (first >= kTransparencySlot) return;
      SetInputTiles(NewTileSet(input[first]));
      prepared_ = true;
      break;
    }
    default:
      break;
  }
}

void TFilterCommand::PrepareInputTile(const LongRect& tile) {
  if (!prepared_ || !workAgainst_) return;
  const ChannelPlanes& target = TargetPlanes();
  ChannelPlanes& input = InputPlanes();
  // The range test relies on the black, grey and white matte handlings having consecutive values.
  const bool matting = inputHandling_ >= kHandlingMatteBlack && inputHandling_ <= kHandlingMatteWhite;
  const int16_t limit = LayerChannelLimit();
  for (int16_t c = 0; c < limit && c < kTransparencySlot; ++c) {
    if (!input[c] || !target[c]) continue;
    const PlaneRef& in = input[c];
    const PlaneRef& from = target[c];
    // When input and target are the same plane the pixels are already there, and the plain copies
    // below are skipped.
    const bool separate = in.Get() != from.Get();
    const uint8_t value = MatteValueFor(c);
    const LongRect rect = tile.Intersect(in->Bounds());
    // Outside the plane worked against the pixels are taken as they are.
    const LongRect against = rect.Intersect(workAgainst_->Bounds());
    if (against.IsEmpty()) {
      if (separate) from->CopyTo(in, rect, false);
      continue;
    }
    if (separate) {
      const LongRect& r = rect;
      // The strips are the part of the rectangle outside the coverage plane. For a rectangle 0 to
      // 100 both ways and coverage rows 20 to 80, columns 30 to 90, they are rows 0 to 20 and 80
      // to 100 at full width, then columns 0 to 30 and 90 to 100 of the rows between. They never
      // overlap.
      for (const LongRect& strip :
           {LongRect{r.top, r.left, against.top, r.right}, LongRect{against.bottom, r.left, r.bottom, r.right},
            LongRect{against.top, r.left, against.bottom, against.left},
            LongRect{against.top, against.right, against.bottom, r.right}})
        if (!strip.IsEmpty()) from->CopyTo(in, strip, false);
    }
    ForEachPieceInBoth(workAgainst_.Get(), in.Get(), against, [&](const TilePiece& piece) {
      const int16_t uniform = UniformTileValue(workAgainst_, piece);
      // Fully uncovered pieces hold just the matte or clear value, whichever handling is used.
      if (uniform == 0) {
        in->FillRect(piece.rect, value);
        return;
      }
      if (uniform == 255) {
        if (separate) from->CopyTo(in, piece.rect, false);
        return;
      }
      TTileReadLock coverage(workAgainst_.Get(), piece);
      TTileReadLock source(from.Get(), piece);
      TTileWriteLock out(in.Get(), piece);
      if (matting) {
        // The kind follows from the value, so a Lab colour channel with value 128 is matted about
        // grey even under a black or white handling.
        MatteRows(MatteKindForValue(value), source.Pixels(), out.Pixels(), coverage.Pixels(), piece.rows, piece.columns,
                  source.RowStride(), out.RowStride(), coverage.RowStride());
        return;
      }
      const uint8_t* s = source.Pixels();
      const uint8_t* t = coverage.Pixels();
      uint8_t* o = out.Pixels();
      // Clearing replaces only pixels with coverage 0. A pixel with coverage 1 keeps its full
      // colour, where matting would turn it almost into the matte.
      for (int r = 0; r < piece.rows; ++r, s += source.RowStride(), t += coverage.RowStride(), o += out.RowStride())
        for (int k = 0; k < piece.columns; ++k) o[k] = t[k] == 0 ? value : s[k];
    });
  }
}

void TFilterCommand::ApplyResult(const LongRect& rect) {
  const PlaneRef& transparency = ResultTransparency();
  if (!transparency) return;
  // Only the three matte outputs have a matte to take out; for the others the filtered pixels
  // stand as they are.
  if (outputHandling_ < kHandlingMatteBlack || outputHandling_ > kHandlingMatteWhite) return;
  TProgressTask task(kGeneralList, kPuttingBackStatus);
  const ChannelPlanes& result = ResultPlanes();
  const int16_t limit = std::min<int16_t>(LayerChannelLimit(), kTransparencySlot);
  int32_t count = 0;
  for (int16_t c = 0; c < limit; ++c) count += result[c] ? 1 : 0;
  // The handling is one above the matte kind, so handling 2 gives kind 1.
  const int32_t kind = outputHandling_ - 1;  // 1 black, 2 grey, 3 white
  const bool lab = Document()->Mode() == kModeLab;
  int32_t step = 0;
  for (int16_t c = 0; c < limit; ++c) {
    if (!result[c]) continue;
    TProgressRange share(step++, count);
    ChannelMatte matte;
    // This must mirror MatteValueFor, which mattes the Lab colour channels with 128.
    matte.kind = lab && (c == 1 || c == 2) ? kGreyMatte : kind;
    matte.mask = transparency;
    ApplyMaskByKindDiscarding(matte, result[c], rect);
  }
}

void TFilterCommand::BeginProgress() {
  CountedString name;
  entry_->GetName(name);
  StripKnownSuffix(name);
  std::string title = name.ToString();
  // The texts around the title are added only for filters from a category submenu; others show
  // their bare name.
  if (IsCategorySubmenuCommand(entry_->Command()))
    title = IndexedString(kFilterTitleList, kTitleBefore) + title + IndexedString(kFilterTitleList, kTitleAfter);
  BeginProgressTask(CountedString(title));
}

void TFilterCommand::DoImage() {
  TPreviewSubCommand::DoImage();
  // Recorded only after the base has returned, so a run that fails by raising leaves the previous
  // last filter in place.
  if (IsCategorySubmenuCommand(entry_->Command())) SetLastFilter(entry_);
  const ImageViewServices& services = GetImageViewServices();
  // The service is optional and is called only when one is installed.
  if (services.invalidateLayerThumbnail) services.invalidateLayerThumbnail(Document(), -1, false);
}
