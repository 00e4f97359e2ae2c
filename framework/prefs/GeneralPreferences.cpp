/*
 * Keeps the general preferences and the transparency background in force, and reads and writes
 * both as one preference block. The block has a fixed order: the record, the screen rectangle, a
 * spare long, the background and last the cached plug-in list. ReadBlock and WriteBlock must walk
 * it in step, since nothing in it marks where a field starts. ApplyPreferences, ApplyBackground
 * and SetCheckerGridOn store a change first and then call the installed services that redraw.
 */
#include "framework/prefs/GeneralPreferences.h"

#include <algorithm>

#include "framework/commands/EventCommand.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/DateAndMeasure.h"
#include "toolbox/ProgressServices.h"

namespace {

constexpr int16_t kPrefsVersion = 12;
constexpr int32_t kVolumeWidth = 255;

bool gScreenUnchanged = false;
std::vector<uint8_t> gPlugInCache;
std::function<std::vector<uint8_t>()> gPlugInCacheWriter;

// The height goes in third and the width fourth, the order of top, left, bottom, right.
ShortRect ScreenRect() {
  return {0, 0, int16_t(GetSystemMetrics(SM_CYSCREEN)), int16_t(GetSystemMetrics(SM_CXSCREEN))};
}

CountedString ReadVolume(TStreamReader& reader) {
  uint8_t buffer[kVolumeWidth + 2] = {};
  reader.ReadPString(buffer, kVolumeWidth);
  return CountedString(std::string_view(reinterpret_cast<const char*>(buffer + 1), buffer[0]));
}

// A stored choice outside the items that offer it is the default's.
int16_t ChoiceOr(int16_t value, int16_t first, int16_t last, int16_t fallback) {
  return value >= first && value <= last ? value : fallback;
}

void ReadRecord(TStreamReader& r, PreferencesRecord& p) {
  // p arrives holding the defaults and is overwritten field by field, so the fallbacks need a
  // copy. A stored interpolation of 3, outside 0 to 2, becomes the default 2.
  const PreferencesRecord defaults = p;
  p.colourPicker = r.ReadShort();
  p.interpolation = ChoiceOr(r.ReadShort(), 0, 2, defaults.interpolation);
  p.toolSetting = r.ReadShort();
  // The order of this list is the order in the file and must match the list in WriteRecord.
  for (uint8_t* flag : {&p.channelsDisplay, &p.fastCmyk, &p.systemPalette, &p.diffusionDither, &p.tableAnimation,
                        &p.beepWhenDone, &p.rememberPaletteLocations, &p.exportClipboard, &p.guidedOption,
                        &p.antiAliasing})
    *flag = r.ReadBoolean();
  p.rulerUnits = ChoiceOr(r.ReadShort(), 0, 4, defaults.rulerUnits);
  p.traditionalPoints = r.ReadBoolean();
  p.pantOption = r.ReadBoolean();
  // Widths in inches, as far as the units dialog goes (50 picas).
  p.columnWidth = r.ReadLongClamped(0, 9 << 16);
  p.columnWidthUnit = ChoiceOr(r.ReadShort(), 1, 4, defaults.columnWidthUnit);
  // 9 << 16 is nine inches in 16.16; 50 picas are about 8.33 inches, so the limit leaves room
  // above the dialog's largest width.
  p.gutter = r.ReadLongClamped(0, 9 << 16);
  p.gutterUnit = ChoiceOr(r.ReadShort(), 1, 4, defaults.gutterUnit);
  p.firstScratchVolume = ReadVolume(r);
  p.secondScratchVolume = ReadVolume(r);
  p.otherCursor = ChoiceOr(r.ReadShort(), 0, 1, defaults.otherCursor);
  p.paintingCursor = ChoiceOr(r.ReadShort(), 0, 2, defaults.paintingCursor);
  p.newDocumentSaveMode = r.ReadShort();
  for (uint8_t* flag : {&p.newDocumentFlag1, &p.newDocumentFlag2, &p.newDocumentFlag3, &p.tiffOption,
                        &p.pickerPanelOption, &p.compositeOption})
    *flag = r.ReadBoolean();
}

// The mirror of ReadRecord: a field added, dropped or moved in one must change alike in the other,
// or the later fields are read from the wrong place.
void WriteRecord(TStreamWriter& w, const PreferencesRecord& p) {
  w.WriteShort(p.colourPicker);
  w.WriteShort(p.interpolation);
  w.WriteShort(p.toolSetting);
  for (uint8_t flag : {p.channelsDisplay, p.fastCmyk, p.systemPalette, p.diffusionDither, p.tableAnimation,
                       p.beepWhenDone, p.rememberPaletteLocations, p.exportClipboard, p.guidedOption, p.antiAliasing})
    w.WriteBoolean(flag);
  w.WriteShort(p.rulerUnits);
  w.WriteBoolean(p.traditionalPoints);
  w.WriteBoolean(p.pantOption);
  w.WriteLong(p.columnWidth);
  w.WriteShort(p.columnWidthUnit);
  w.WriteLong(p.gutter);
  w.WriteShort(p.gutterUnit);
  w.WritePString(p.firstScratchVolume.View(), kVolumeWidth);
  w.WritePString(p.secondScratchVolume.View(), kVolumeWidth);
  w.WriteShort(p.otherCursor);
  w.WriteShort(p.paintingCursor);
  w.WriteShort(p.newDocumentSaveMode);
  for (uint8_t flag : {p.newDocumentFlag1, p.newDocumentFlag2, p.newDocumentFlag3, p.tiffOption,
                       p.pickerPanelOption, p.compositeOption})
    w.WriteBoolean(flag);
}

// Byte by byte, so the file's byte order does not touch the colours.
void ReadColour(TStreamReader& r, uint8_t (&colour)[4]) {
  for (uint8_t& c : colour) c = r.ReadByte();
}
void WriteColour(TStreamWriter& w, const uint8_t (&colour)[4]) {
  for (uint8_t c : colour) w.WriteByte(c);
}

// The "pref" unit: the record, the screen size, the background settings and
// the cached plug-in list.
class TGeneralPrefsUnit : public TPrefsUnit {
 public:
  TGeneralPrefsUnit() : TPrefsUnit(FourCC("pref"), kPrefsVersion) {}

  void ReadBlock(TStreamReader* reader) override {
    InstallBeepPreference();
    // Cleared first, so a missing or skipped list leaves the cache empty.
    gPlugInCache.clear();
    if (reader == nullptr) {
      CurrentPreferences() = DefaultPreferences();
      CurrentBackground() = BackgroundSettings();
      return;
    }
    // Read into a local record, so a block that ends inside the record fails before the current
    // one is touched.
    PreferencesRecord record = DefaultPreferences();
    ReadRecord(*reader, record);
    CurrentPreferences() = record;
    gScreenUnchanged = reader->ReadRect() == ScreenRect();
    // Passes over the zero long that WriteBlock puts here.
    reader->Skip(4);
    BackgroundSettings& b = CurrentBackground();
    b.gridOn = reader->ReadBoolean();
    ReadColour(*reader, b.first);
    ReadColour(*reader, b.second);
    const int16_t gridSize = reader->ReadShort();
    const bool offered = gridSize == 0 || gridSize == 4 || gridSize == 8 || gridSize == 16;
    // A size the choices do not offer, such as 5, becomes the default 8.
    b.gridSize = offered ? gridSize : BackgroundSettings().gridSize;
    b.preview = reader->ReadBoolean();
    // The rest is the cached plug-in list; with Ctrl held it is passed over
    // so that the plug-ins are found again.
    const int32_t end = reader->GetLength();  // the reader holds the block alone
    // The list carries no length of its own: it is all that lies between here and the block's end,
    // so no field can be stored after it.
    const int32_t rest = end - reader->GetPosition();
    if (rest <= 0) return;
    if (IsControlKeyDown()) {
      reader->SetPosition(end);
      return;
    }
    gPlugInCache.resize(size_t(rest));
    reader->ReadBytes(rest, gPlugInCache.data());
  }

  void WriteBlock(TStreamWriter& writer) override {
    WriteRecord(writer, CurrentPreferences());
    writer.WriteRect(ScreenRect());
    writer.WriteLong(0);
    const BackgroundSettings& b = CurrentBackground();
    writer.WriteBoolean(b.gridOn);
    WriteColour(writer, b.first);
    WriteColour(writer, b.second);
    writer.WriteShort(b.gridSize);
    writer.WriteBoolean(b.preview);
    // With a writer set, its fresh list replaces the cached one; without one, the list read at
    // start-up or handed over since is written back.
    if (gPlugInCacheWriter) gPlugInCache = gPlugInCacheWriter();
    if (!gPlugInCache.empty()) writer.WriteBytes(int32_t(gPlugInCache.size()), gPlugInCache.data());
  }

  static void InstallBeepPreference() {
    ProgressServices& progress = GetProgressServices();
    // A hook already set stays. The lambda looks up the record at each call, so a later change of
    // the preference counts at once.
    if (!progress.beepWhenDone) progress.beepWhenDone = [] { return CurrentPreferences().beepWhenDone != 0; };
  }
};

TGeneralPrefsUnit gGeneralPrefsUnit;

}  // namespace

PreferencesRecord& CurrentPreferences() {
  // Built on the first call, so the defaults are there even before the preferences are read.
  static PreferencesRecord record = DefaultPreferences();
  return record;
}

PreferencesApplyServices& GetPreferencesApplyServices() {
  static PreferencesApplyServices services;
  return services;
}

void ApplyPreferences(const PreferencesRecord& record) {
  // Copied before the record is replaced, so the two can be compared. A caller must pass a record
  // of its own: given CurrentPreferences() itself, changed in place, before and after are equal
  // and no service is called.
  const PreferencesRecord before = CurrentPreferences();
  CurrentPreferences() = record;
  const PreferencesApplyServices& services = GetPreferencesApplyServices();
  if ((before.channelsDisplay != record.channelsDisplay || before.fastCmyk != record.fastCmyk ||
       before.systemPalette != record.systemPalette || before.diffusionDither != record.diffusionDither) &&
      services.prepareImageViewsAgain)
    services.prepareImageViewsAgain();
  if ((before.rulerUnits != record.rulerUnits || before.traditionalPoints != record.traditionalPoints) &&
      services.invalidateAllDocumentViews)
    services.invalidateAllDocumentViews();
  if (before.pickerPanelOption != record.pickerPanelOption && services.switchPickerRepresentation)
    services.switchPickerRepresentation();
}

BackgroundSettings& CurrentBackground() {
  static BackgroundSettings settings;
  return settings;
}

bool SameBackground(const BackgroundSettings& a, const BackgroundSettings& b) {
  return a.gridOn == b.gridOn && std::equal(a.first, a.first + 4, b.first) &&
         std::equal(a.second, a.second + 4, b.second) && a.gridSize == b.gridSize && a.preview == b.preview;
}

BackgroundServices& GetBackgroundServices() {
  static BackgroundServices services;
  return services;
}

// The grid switch follows the size, not settings.gridOn. With size 0 the current colours and size
// stay, say 8, so SetCheckerGridOn can later bring the same grid back.
void ApplyBackground(const BackgroundSettings& settings) {
  BackgroundSettings& current = CurrentBackground();
  current.gridOn = settings.gridSize != 0 ? 1 : 0;
  if (current.gridOn) {
    std::copy(settings.first, settings.first + 4, current.first);
    std::copy(settings.second, settings.second + 4, current.second);
    current.gridSize = settings.gridSize;
  }
  current.preview = settings.preview;
  if (const auto& invalidate = GetBackgroundServices().invalidateBackgroundDocuments) invalidate();
}

void SetCheckerGridOn(bool on, bool refresh) {
  BackgroundSettings& current = CurrentBackground();
  const uint8_t flag = on ? 1 : 0;
  if (current.gridOn == flag) return;
  current.gridOn = flag;
  if (refresh)
    if (const auto& invalidate = GetBackgroundServices().invalidateBackgroundDocuments) invalidate();
}

PreferencesRecord DefaultPreferences() {
  PreferencesRecord record;
  // The condition takes in both tests: metric or double-byte gives 2, else 1.
  record.rulerUnits = IsMetricMeasure() || IsDoubleByteSystem() ? 2 : 1;
  return record;
}

double PointsPerInch() { return CurrentPreferences().traditionalPoints == 1 ? 72.27 : 72.0; }

bool ScreenSizeUnchangedSincePrefs() { return gScreenUnchanged; }

const std::vector<uint8_t>& CachedPlugInList() { return gPlugInCache; }

// Lasts until the next write of the block if a writer is set, as its list then takes over.
void SetCachedPlugInList(std::vector<uint8_t> bytes) { gPlugInCache = std::move(bytes); }

void SetPlugInCacheWriter(std::function<std::vector<uint8_t>()> writer) { gPlugInCacheWriter = std::move(writer); }
