/*
 * Loads and saves the remembered conversion choices as one sequential preference block, and passes
 * menu set-up and commands on to the Mode menu functions. Reading and writing must go through the
 * same fields in the same order, since the values are stored without tags. A load replaces the
 * object that RememberedModeConversion returns, so its other users see the new values at once.
 */
#include "operations/modes/ModeConversionPrefs.h"

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "operations/modes/BitmapConversion.h"
#include "operations/modes/ConversionDialogs.h"
#include "operations/modes/ModeMenu.h"
#include "operations/modes/OutputPictureRoutines.h"
#include "operations/modes/ScreenDialogs.h"
#include "toolbox/Failure.h"

TModeConversionPrefs::TModeConversionPrefs() : TLinkedPrefsUnit(FourCC("conv"), kVersion, "conv") {}

void TModeConversionPrefs::ReadBlock(TStreamReader* reader) {
  settings_ = ModeConversionSettings{};
  if (reader == nullptr) return;
  // Filled apart from settings_, so a failure halfway through the block drops the partial values
  // and leaves the defaults assigned above.
  ModeConversionSettings read;
  const bool done = IgnoreFailure([&] {
    read.bitmapResolution = reader->ReadLong();
    read.bitmapResolutionUnit = reader->ReadShort();
    read.bitmapMethod = reader->ReadShort();
    ScreenFlags ignored;
    // The screen here never has a custom spot: a text length is refused.
    if (read.bitmapScreen.ReadRecord(*reader, ignored, kScreenStoreVersion) != 0)
      RaiseFailure(ErrorCode(uint16_t(40486)), 0);
    read.graySizeRatio = reader->ReadShort();
    read.indexedPalette = reader->ReadShort();
    read.indexedDither = reader->ReadShort();
    read.previousPaletteValid = reader->ReadByte() != 0;
    if (read.previousPaletteValid) reader->ReadBytes(768, read.previousPalette.data());
  });
  if (!done) return;
  // A ratio of 0 or less would divide by zero when a bitmap becomes grey.
  if (read.graySizeRatio < 1) read.graySizeRatio = 1;
  if (read.bitmapResolutionUnit != 2) read.bitmapResolutionUnit = 1;
  // Choices outside their range fall back to the defaults: a stored method of 0 or 6 becomes 3.
  if (read.bitmapMethod < 1 || read.bitmapMethod > 5) read.bitmapMethod = 3;
  if (read.indexedPalette < 1 || read.indexedPalette > 5) read.indexedPalette = kAdaptivePalette;
  if (read.indexedDither < 1 || read.indexedDither > 3) read.indexedDither = kDiffusionDither;
  settings_ = std::move(read);
}

void TModeConversionPrefs::WriteBlock(TStreamWriter& writer) {
  writer.WriteLong(settings_.bitmapResolution);
  writer.WriteShort(settings_.bitmapResolutionUnit);
  writer.WriteShort(settings_.bitmapMethod);
  THalftoneScreen screen = settings_.bitmapScreen;
  // ReadBlock refuses a screen with custom text and would then drop the whole block, so a copy
  // goes out with the diamond spot while settings_ keeps its own.
  if (screen.shape == kCustomSpot) {
    screen.shape = kDiamondSpot;
    screen.customText.clear();
  }
  screen.WriteRecord(writer, ScreenFlags{false, false});
  writer.WriteShort(settings_.graySizeRatio);
  writer.WriteShort(settings_.indexedPalette);
  writer.WriteShort(settings_.indexedDither);
  writer.WriteByte(settings_.previousPaletteValid ? 1 : 0);
  // ReadBlock relies on the flag byte to know whether 768 palette bytes follow, so both depend on
  // the same condition.
  if (settings_.previousPaletteValid) writer.WriteBytes(768, settings_.previousPalette.data());
}

void TModeConversionPrefs::SetupMenus(PrefsViewContext& context) { SetupModeMenu(context); }

bool TModeConversionPrefs::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  return DoModeMenuCommand(command, context);
}

TModeConversionPrefs& ModeConversionPrefs() {
  static TModeConversionPrefs unit;
  return unit;
}

void InstallModeConversion() {
  // Called only to build the function's static unit, which happens on the first call.
  ModeConversionPrefs();
  InstallBitmapConversion();
  RegisterConversionDialogs();
  RegisterScreenDialogs();
  InstallOutputPictureRoutines();
  InstallPageSetupScreens();
}
