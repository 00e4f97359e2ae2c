/*
 * Keeps three program-wide channel option records in a preferences block and flips the quick
 * mask's kind. Reading and writing walk the same record list, so its order is the layout of the
 * block: per record a colour, an opacity and a kind. Reading resets the records first, so a null
 * reader leaves the defaults standing. Loading and flipping both end by asking the active view to
 * update its mask mode, if that service is installed.
 */
#include "imagedata/document/ChannelOptions.h"

#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/ChannelInfo.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kGeneralList = 1002;
constexpr uint16_t kQuickMaskNameItem = 78;

class TChannelOptionsUnit : public TPrefsUnit {
 public:
  TChannelOptionsUnit() : TPrefsUnit(FourCC("alph"), 1) {}

  void ReadBlock(TStreamReader* reader) override {
    ResetChannelDefaultRecords();
    if (reader != nullptr) {
      for (ChannelInfo* record : Records()) {
        record->colour.Read(*reader);
        // The options dialog offers 1 to 100 percent, and two kinds: 1 the
        // colour marks masked areas (the default), 0 selected ones.
        record->opacity = reader->ReadShortClamped(1, 100);
        const int16_t kind = reader->ReadShort();
        record->kind = kind == 0 ? 0 : 1;
      }
    }
    // Names are not part of the block, so they are set after each read, with or without a reader.
    ConversionDefaultRecord().name = CountedString();
    ChannelDefaultRecord().name = CountedString();
    QuickMaskDefaultRecord().SetName(CountedString(IndexedString(kGeneralList, kQuickMaskNameItem)));
    const ImageViewServices& services = GetImageViewServices();
    if (services.updateMaskModeForActiveView) services.updateMaskModeForActiveView();
  }

  void WriteBlock(TStreamWriter& writer) override {
    for (const ChannelInfo* record : Records()) {
      record->colour.Write(writer);
      writer.WriteShort(record->opacity);
      writer.WriteShort(int16_t(record->kind));
    }
  }

 private:
  // Reordering this list would make blocks already written load into the wrong records.
  static std::array<ChannelInfo*, 3> Records() {
    return {&ConversionDefaultRecord(), &QuickMaskDefaultRecord(), &ChannelDefaultRecord()};
  }
};

}  // namespace

TPrefsUnit& ChannelOptionsPrefsUnit() {
  static TChannelOptionsUnit unit;
  return unit;
}

void InvertQuickMaskKind(TImageDocument& document) {
  const bool on = document.QuickMaskOn();
  const int16_t index = document.QuickMaskChannelIndex();
  ChannelInfo record = on && document.GetChannelInfo(index) != nullptr ? *document.GetChannelInfo(index)
                                                                         : QuickMaskDefaultRecord();
  // A kind of 1 becomes 0, and anything else becomes 1.
  record.kind = record.kind != 1 ? 1 : 0;
  if (on) {
    document.SetChannelInfo(index, record);
    if (const PlaneRef& plane = document.GetChannelRef(index)) plane->Invert();
    const ImageViewServices& services = GetImageViewServices();
    // The views are walked only when both services are present; a view not showing the channel is
    // left alone.
    if (services.showsAnyOf && services.updateDisplay)
      document.EachView([&](TView* view) {
        if (services.showsAnyOf(view, ChannelMask(index))) services.updateDisplay(view, false);
      });
    document.InvalidateChannelsAll(ChannelMask(index));
  }
  // The default record follows the flip even while a quick mask is on, so the next WriteBlock
  // stores the new kind.
  QuickMaskDefaultRecord().kind = record.kind;
  const ImageViewServices& services = GetImageViewServices();
  if (services.updateMaskModeForActiveView) services.updateMaskModeForActiveView();
}
