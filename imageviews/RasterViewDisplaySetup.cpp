// The display set-up of an image view: the display state chosen from the
// screen, the document and the preferences, the colour table and the window
// palette it draws through, shared by all views and redone when any of them
// changes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "color/ColorValue.h"
#include "color/ColorPixels.h"
#include "color/ColorTables.h"
#include "framework/objects/RowBuffer.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TilePieces.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/PreviewDialogLink.h"
#include "pixels/DisplaySuite.h"
#include "pixels/OffsetRegion.h"
#include "toolbox/DisplayConversion.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/Failure.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortColors.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StandardColorTables.h"
#include "imageviews/DisplayDrawPlan.h"
#include "imageviews/DisplaySetup.h"
#include "imageviews/PreparedDisplay.h"
#include "imageviews/ImageProxy.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/OutlineCaches.h"
#include "imageviews/RasterView.h"
#include "imageviews/ZoomArithmetic.h"

namespace {

// `tableDisplay`: the primary is drawn through a colour table;
// `channelInColour`: that table is an RGB document's channel in its colour;
// `mapped`: the view draws the channel through its own palette;
// `correctionEqual`: the display correction is the same for all channels.
int32_t DisplayStateFor(int16_t depth, bool plain, bool tableDisplay, bool channelInColour, bool oneBitDocument,
                        bool mapped, bool correctionEqual) {
  // The order of the tests matters. A one-bit document keeps its own state at every screen depth,
  // even a 32-bit one, and a view with its own palette must not fall through to the depth tests
  // below.
  if (oneBitDocument) return kDisplayStateOneBit;
  if (mapped) return kDisplayStatePaletteMapped;
  // Every depth above 8 shares the direct-colour state, which draws without a colour table.
  if (depth > 8) return kDisplayState32Bit;
  // Grey states hold only levels, so they need a single plain channel without a colour table. A
  // correction that differs between channels would tint the greys, so it also rules them out.
  const bool grey = plain && !tableDisplay && correctionEqual;
  if (depth == 1) return grey ? kDisplayStateGrey1Bit : kDisplayStateColour1Bit;
  if (depth == 2) return grey ? kDisplayStateGrey2Bit : kDisplayStateColour2Bit;
  if (depth == 4) return grey ? kDisplayStateGrey4Bit : kDisplayStateColour4Bit;
  // With the system palette kept, a grey channel gets 16 levels; otherwise it gets 256 and the
  // window palette is changed to hold them.
  const bool keepSystem = CurrentPreferences().systemPalette != 0;
  if (grey) return keepSystem ? kDisplayStateGrey16 : kDisplayStateGrey256;
  if (plain && keepSystem && channelInColour && correctionEqual) return kDisplayStateChannel16;
  return CurrentPreferences().diffusionDither != 0 ? kDisplayStateColourDiffused : kDisplayStateColourDithered;
}

// An identifying number of a palette's colours (never 0).
uint32_t PaletteSeedOf(const PaletteRecord& record) {
  // A running hash: each byte is xored in and the result multiplied, so the order of the entries
  // counts. The unsigned product may wrap.
  uint32_t seed = 2166136261u;
  for (int i = 0; i < record.count; ++i) {
    const PaletteRecordEntry& e = record.entries[size_t(i)];
    // Only the high byte of each component counts: 0x1200 and 0x12FF give the same seed, so such
    // palettes compare as equal.
    for (uint16_t c : {e.red, e.green, e.blue}) seed = (seed ^ (c >> 8)) * 16777619u;
  }
  // Zero is what PrepareDisplay stores when no palette is installed, so a real palette must not
  // produce it.
  return seed != 0 ? seed : 1;
}

}  // namespace

// One set-up serves all views. It is made at the first call, and its prepared field says which
// view it currently describes.
PreparedDisplaySetup& PreparedDisplay() {
  static PreparedDisplaySetup setup;
  return setup;
}

// Compares the address without following it, so it can be called for a view that is going away.
// Only the claim is dropped; the next PrepareDisplay then rebuilds the rest, even for a new view
// at the same address.
void ForgetPreparedView(const TRasterView* view) {
  if (PreparedDisplay().prepared == view) PreparedDisplay().prepared = nullptr;
}

// These three answer for whichever view was prepared last, so a view must run PrepareDisplay
// before relying on them.
int32_t CurrentDisplayState() { return PreparedDisplay().state; }
int16_t CurrentPrimaryChannel() { return PreparedDisplay().primary; }
// The number is used directly as an index, so it must be a channel slot and not one of the
// composite primaries.
bool ChannelIsOverlay(int16_t channel) { return PreparedDisplay().overlay[size_t(channel)]; }

// Fills the shared set-up for this view and returns whether this was a forced pass, either asked
// for or caused by a screen change. It returns true even if the forced work failed; displayValid_
// holds that outcome.
bool TRasterView::PrepareDisplay(bool force, bool redraw) {
  const int16_t depth = GetDeviceDepth();
  const bool monochrome = depth == 1;
  // Each view remembers the screen it was last set up for, so a changed depth turns an ordinary
  // call into a forced one and its colour table is remade.
  if (depth != screenDepth_ || monochrome != screenMonochrome_) {
    screenDepth_ = depth;
    screenMonochrome_ = monochrome;
    force = true;
  }
  // The shared set-up already describes this view. Only a palette that was waiting for the window
  // may still have to be installed.
  if (PreparedDisplay().prepared == this && !force) {
    if (windowPalettePending_ && window_ != nullptr) InstallWindowPalette(PreparedDisplay().state, depth, false);
    return false;
  }
  // Claimed before the work starts. After a failure the claim stands, so later unforced calls
  // return early and DrawImage paints its pattern until a forced pass succeeds.
  PreparedDisplay().prepared = this;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (force) {
          displayValid_ = true;
          // The palette's colours are kept while one is installed, to be
          // compared with the next one's.
          if (!hasWindowPalette_) paletteSeed_ = 0;
          // Stays false until InstallWindowPalette sets a palette. If none is set, as on screens
          // that are not 8 bits deep, the next forced pass forgets the seed too.
          hasWindowPalette_ = false;
        }
        // Built aside and copied over the shared set-up as the last step, so a failure halfway
        // leaves no partly filled one. Helpers called before then must get the new state as an
        // argument.
        PreparedDisplaySetup setup;
        setup.prepared = this;
        const ChannelMaskBits shown = GetShownChannels();
        const ImageMode mode = document_->Mode();
        TLayeredImage* image = document_->GetLayeredImage();
        if (image != nullptr && (shown & document_->LayerChannelsMask()) != 0) {
          ChannelPlanes planes;
          PlaneRef layerMask;
          bool maskFlag = false;
          // The empty rectangle asks only which planes exist; no composite tile is built for it.
          GetDisplayPlanes(image, planes, layerMask, maskFlag, {});
          setup.layerComposite = planes.Holds(kTransparencySlot) || bool(layerMask);
        }
        auto shownCount = [&](int16_t first, int16_t end) {
          int16_t n = 0;
          for (int16_t i = first; i < end; ++i) n += ChannelInMask(i, shown) ? 1 : 0;
          return n;
        };
        // A composite primary needs at least two visible colour channels. With only green shown in
        // an RGB document, the loop below makes channel 1 the primary instead.
        int16_t primary = kNoAlphaChannel;
        if (mode == kModeRGB && shownCount(0, 3) >= 2) primary = kRGBCompositeChannel;
        if (mode == kModeLab && shownCount(0, 3) >= 2) primary = kLabCompositeChannel;
        if (mode == kModeCMYK && shownCount(0, 4) >= 2) primary = kCMYKCompositeChannel;
        const int16_t count = document_->CountChannels(1);
        // The first shown channel outside the composite becomes the primary if there is none yet;
        // each further one is an overlay. With RGB and channel 4 shown, the composite is primary
        // and 4 an overlay.
        for (int16_t i = 0; i < count && i < kChannelSlotCount; ++i) {
          if (!ChannelInMask(i, shown) || (ChannelMask(primary) & ChannelMask(i)) != 0) continue;
          if (primary == kNoAlphaChannel) {
            primary = i;
          } else {
            setup.overlay[size_t(i)] = true;
            setup.anyOverlay = true;
          }
        }
        // Without a colour channel among them, several extra channels have no natural base. If
        // channels 3 and 4 of an RGB document are shown, 3 was taken as primary above and here
        // joins 4 as an overlay.
        if (setup.anyOverlay && primary >= document_->ColorChannelCount()) {
          setup.overlay[size_t(primary)] = true;
          primary = kNoAlphaChannel;
        }
        setup.primary = primary;
        for (int16_t i = 0; i < kChannelSlotCount; ++i) {
          if (!setup.overlay[size_t(i)]) continue;
          TColorValue colour;
          // Used when the slot has neither mask settings nor channel information.
          int16_t opacity = 50;
          if (document_->IsMaskSlot(i)) {
            document_->GetMaskSlotColor(colour, opacity);
          } else if (const ChannelInfo* info = document_->GetChannelInfo(i)) {
            colour = info->colour;
            opacity = info->opacity;
          }
          const Levels8 rgb = colour.GetRGB8();
          setup.red[size_t(i)] = rgb.r;
          setup.green[size_t(i)] = rgb.g;
          setup.blue[size_t(i)] = rgb.b;
          // The map runs from base up to 255. At opacity 50 base is 127, so 0 maps to 127, 128 to
          // 191 and 255 to 255; at opacity 100 the map changes nothing, and at 0 it is 255
          // throughout.
          const int32_t base = (100 - std::clamp<int32_t>(opacity, 0, 100)) * 255 / 100;
          std::array<uint8_t, 256> table;
          for (int32_t v = 0; v < 256; ++v) table[size_t(v)] = uint8_t(base + (255 - base) * v / 255);
          disp::SetOverlayMap::Call(i, table.data());
        }
        // Three runs of 256 bytes: red, green, blue. For green as primary only entries 256 to 511
        // are filled, so a sample of 200 shows as 0, 200, 0.
        std::array<uint8_t, 768> colourTable{};
        if (CurrentPreferences().channelsDisplay != 0 && mode == kModeRGB && primary >= 0 && primary <= 2) {
          for (int v = 0; v < 256; ++v) colourTable[size_t(primary) * 256 + size_t(v)] = uint8_t(v);
          setup.colorTableDisplay = true;
        } else if (primary == 0 && (mode == kModeIndexed || mode == kModeDuotone)) {
          colourTable = document_->ColorTable();
          setup.colorTableDisplay = true;
        }
        if (setup.colorTableDisplay) disp::SetPaletteMaps::Call(colourTable.data());
        // An alpha channel counts only at depth 32. At other depths it is treated as absent, so
        // the view can still be plain.
        setup.alpha = alphaChannel_ != kNoAlphaChannel && depth == 32 ? alphaChannel_ : kNoAlphaChannel;
        // Plain means exactly one visible channel with nothing blended over or under it; the grey,
        // 16-level and mapped states all depend on this.
        const bool plain = CountBits(shown) == 1 && !setup.anyOverlay && setup.alpha == kNoAlphaChannel &&
                           !setup.layerComposite;
        // A plain channel on a palette screen may be drawn through a palette
        // of its own colours: those of its colour table, or greys when the
        // display correction differs between the channels.
        const bool keepSystem = CurrentPreferences().systemPalette != 0;
        const bool channelsDiffer = MonitorChannelsDiffer();
        // Only 8-bit documents qualify, as the map has 256 entries. An indexed document on an
        // 8-bit screen is mapped unless the system palette is kept; a grey one only when the
        // channels' corrections differ.
        const bool mappingWanted =
            plain && (!keepSystem || depth != 8 || monochrome) && document_->Depth() == 8 &&
            ((setup.colorTableDisplay && depth >= 2 && depth <= 8) || (depth == 8 && channelsDiffer));
        uint8_t ownColours[768];
        if (setup.colorTableDisplay) {
          std::memcpy(ownColours, colourTable.data(), 768);
        } else {
          for (int v = 0; v < 256; ++v) ownColours[v] = ownColours[256 + v] = ownColours[512 + v] = uint8_t(v);
        }
        // Must come before the state is chosen, because the mapping can still be refused when it
        // has too many colours for the screen.
        const bool mapped = MapToOwnPalette(mappingWanted, force, ownColours, depth);
        const bool channelInColour = setup.colorTableDisplay && mode == kModeRGB && primary >= 0 && primary <= 2;
        setup.state = DisplayStateFor(depth, plain, setup.colorTableDisplay, channelInColour,
                                      document_->Depth() == 1, mapped, !channelsDiffer);
        setup.transferMode = setup.state == kDisplayState32Bit ? kTransferDitherCopy : kTransferCopy;
        // The 32-bit and 4-bit grey states have no table by design. Without the exception, a null
        // table would make them repeat this work at every unforced pass.
        if (force ||
            (displayColorTable_ == nullptr && setup.state != kDisplayState32Bit && setup.state != kDisplayStateGrey4Bit)) {
          MakeDisplayColorTable(setup.state, primary);
          InstallWindowPalette(setup.state, depth, redraw);
        } else if (windowPalettePending_) {
          InstallWindowPalette(setup.state, depth, false);
        }
        PreparedDisplay() = setup;
      })) {
    frame.Catch();
    displayValid_ = false;
  }
  frame.Pop();
  return force;
}

// Frees the previous table only if the view owns it and it is really replaced. Passing the same
// table again changes just the ownership flag.
void TRasterView::SetDisplayColorTable(ColorTable* table, bool owned) {
  if (displayColorTable_ != table && ownsDisplayColorTable_) DisposeColorTable(displayColorTable_);
  displayColorTable_ = table;
  ownsDisplayColorTable_ = owned;
}

void TRasterView::MakeDisplayColorTable(int32_t state, int16_t primary) {
  // A ramp of the levels given from black (set bits white for two levels),
  // grey or in one channel's colour.
  auto ramp = [this](int levels, int channel) {
    ColorTable* table = NewRampColorTable(levels, channel, false);
    InitDeviceColorTable(table, 2);
    SetDisplayColorTable(table, true);
  };
  switch (state) {
    // Standard and shared tables are passed as not owned, so SetDisplayColorTable will not dispose
    // of them later.
    case kDisplayStateOneBit: SetDisplayColorTable(GetStandardColorTable(StandardTable::OneBit), false); break;
    case kDisplayStateGrey1Bit: case kDisplayStateColour1Bit: ramp(2, -1); break;
    case kDisplayStateGrey2Bit: case kDisplayStateColour2Bit: ramp(4, -1); break;
    case kDisplayStateGrey256: ramp(256, -1); break;
    case kDisplayStateGrey16: ramp(16, -1); break;
    // This state is chosen only for an RGB document's channel shown in its colour, so primary is
    // 0, 1 or 2 here.
    case kDisplayStateChannel16: ramp(16, primary); break;
    case kDisplayStateColour4Bit: {
      ColorTable* table = NewUniformCubeColorTable(2);
      InitDeviceColorTable(table, 0);
      SetDisplayColorTable(table, true);
      break;
    }
    case kDisplayStateColourDithered:
    case kDisplayStateColourDiffused: SetDisplayColorTable(SharedEightBitColorTable(), false); break;
    // The table matches indexMap_, and both came from MapToOwnPalette; replacing it here would
    // leave the indices pointing at other colours.
    case kDisplayStatePaletteMapped: break;  // made with the mapping
    default: SetDisplayColorTable(nullptr, false); break;
  }
}

// Reduces 256 colours to a table of those needed and a map from sample to table index. False means
// the caller must choose another state: the mapping was not wanted or has more colours than the
// screen can show.
bool TRasterView::MapToOwnPalette(bool wanted, bool build, const uint8_t (&colours)[768], int16_t depth) {
  if (!wanted) {
    paletteMapped_ = false;
    return false;
  }
  // A table and map made earlier are reused while nothing forces a rebuild.
  if (build || !paletteMapped_ || displayColorTable_ == nullptr) {
    paletteMapped_ = false;
    uint8_t shown[768];
    std::memcpy(shown, colours, sizeof shown);
    // The colours as the display correction sends them to the screen.
    const DisplayRoutines& routines = TheDisplayRoutines();
    if (routines.displayAdjustmentOn && routines.displayAdjustmentOn() && routines.displayAdjustment) {
      // The correction works on four-byte pixels (0, R, G, B), so the three runs are interleaved
      // for it and separated again afterwards.
      std::array<uint8_t, 1024> pixels{};
      for (size_t v = 0; v < 256; ++v) {
        pixels[v * 4 + 1] = shown[v];
        pixels[v * 4 + 2] = shown[256 + v];
        pixels[v * 4 + 3] = shown[512 + v];
      }
      routines.displayAdjustment(pixels.data(), 256);
      for (size_t v = 0; v < 256; ++v) {
        shown[v] = pixels[v * 4 + 1];
        shown[256 + v] = pixels[v * 4 + 2];
        shown[512 + v] = pixels[v * 4 + 3];
      }
    }
    std::array<uint8_t, 256> map{};
    ColorTable* table = NewColorTableFromRGB(shown, map.data());
    // Only as many colours as the screen shows at once.
    const int fits = depth <= 2 ? 4 : depth <= 4 ? 16 : 256;
    // The view's former table is left in place, since the new one was never handed over. For
    // example, an indexed document with 40 distinct colours is refused on a 4-bit screen.
    if (table->EntryCount() > fits) {
      DisposeColorTable(table);
      return false;
    }
    InitDeviceColorTable(table, 2);
    SetDisplayColorTable(table, true);
    indexMap_ = map;
    paletteMapped_ = true;
  }
  // Handed over at each successful call, even when nothing was rebuilt, because another view may
  // have set its own map since.
  disp::SetPrivateGrayMap::Call(indexMap_.data());
  return true;
}

void TRasterView::InstallWindowPalette(int32_t state, int16_t depth, bool redraw) {
  // Cleared first, so that only a missing port sets it again and PrepareDisplay retries just in
  // that case.
  windowPalettePending_ = false;
  if (depth != 8) return;
  DrawingPort* port = window_ != nullptr ? window_->GetDrawingPort() : nullptr;
  if (port == nullptr) {
    // The view's window is made after its first set-up.
    windowPalettePending_ = true;
    return;
  }
  // The display's own colours, unless the system palette is to be kept;
  // else the standard colours for documents of more than two colours.
  const ColorTable* source = nullptr;
  if (displayColorTable_ != nullptr && state != kDisplayStateOneBit && CurrentPreferences().systemPalette == 0)
    source = displayColorTable_;
  else if (document_->Depth() > 1)
    source = SharedEightBitColorTable();
  // A one-bit document can end here; the port then keeps the palette it has.
  if (source == nullptr) return;
  PaletteRecord* record = NewPaletteRecordFromColorTable(source->EntryCount(), source, 2, 0);
  // What the view shows in the old colours goes; the idle pass draws it anew.
  const uint32_t seed = PaletteSeedOf(*record);
  // With an equal seed the picture on screen is still right, so it is left alone and does not
  // flicker.
  if (redraw && IsShown() && seed != paletteSeed_) EraseViewRect(GetVisibleRect());
  paletteSeed_ = seed;
  SetPortPalette(port, record);
  hasWindowPalette_ = true;
  DisposePaletteRecord(record);
}

// The set-up is redone in either case. The argument decides only whether the old picture may be
// erased on a palette change and the image invalidated.
void TRasterView::UpdateDisplay(bool force) {
  PreparedDisplay().prepared = nullptr;
  PrepareDisplay(true, force);
  if (force) InvalidateImage();
}

void TRasterView::GetDisplayPlanes(TLayeredImage* image, ChannelPlanes& planes, PlaneRef& layerMask, bool& maskFlag,
                                   const LongRect& rect) {
  maskFlag = false;
  // With a composite, its planes already stand for all the layers, so no separate layer mask is
  // returned. The tiles are brought up to date only for a rectangle that is not empty.
  if (!showsTargetsOnly_ && image->NeedsComposite(false)) {
    layerMask = PlaneRef();
    if (!rect.IsEmpty()) image->EnsureCompositeTile(rect);
    image->GetCompositeChannels(planes);
    return;
  }
  image->GetTargetChannels(planes);
  // Without layers the target channels are the whole answer. The layer mask is not touched on this
  // path, so callers pass in an empty one.
  if (image->HasNoLayers()) return;
  // The current layer is shown unless it is hidden; then the visible layer with the lowest index
  // takes its place. If none is visible, the current one stays.
  int16_t shownLayer = image->GetCurrentLayerIndex();
  if (!image->IsLayerVisible(shownLayer)) {
    for (int16_t i = 0; i < image->CountLayers(); ++i)
      if (image->IsLayerVisible(i)) {
        shownLayer = i;
        break;
      }
  }
  const int16_t colours = document_->LayerChannelCount();
  for (int16_t c = 0; c < colours; ++c) planes[c] = image->GetLayerChannelRef(shownLayer, c);
  planes[document_->GetStoredChannelCount()] = image->GetCurrentLayerMaskRef();
  planes[kTransparencySlot] = image->GetLayerChannelRef(shownLayer, kTransparencySlot);
  if (!image->IsLayerMaskDisabled(shownLayer)) {
    layerMask = image->GetLayerMaskRefAt(shownLayer);
    maskFlag = image->CurrentLayerMaskInverted();
  }
}
