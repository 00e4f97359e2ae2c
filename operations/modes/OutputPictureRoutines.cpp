/*
 * Fills the shared OutputPictureServices table with small forwarding lambdas, so that code holding
 * only the table can reach the halftone, resampling, bitmap and palette routines without including
 * their headers.
 */
#include "operations/modes/OutputPictureRoutines.h"

#include "formats/postscript/OutputPictureServices.h"
#include "operations/Resampling.h"
#include "operations/modes/BitmapConversion.h"
#include "operations/modes/HalftoneTile.h"
#include "operations/modes/IndexedPalettes.h"

void InstallOutputPictureRoutines() {
  OutputPictureServices& services = GetOutputPictureServices();
  services.buildHalftoneTile = [](const THalftoneScreen& screen, Fixed resolution) {
    return BuildHalftoneTile(screen, resolution);
  };
  services.resample = [](const PlaneRef& source, const PlaneRef& destination, const LongRect& from,
                         const LongRect& to, bool nearest) {
    // The service signature has no buffer size, so kNoBufferLimit applies to each resampling made
    // through the table.
    ResampleImage(source, destination, from, to, nearest, kNoBufferLimit);
  };
  services.grayToBitmap = [](const PlaneRef& gray, const PlaneRef& bits, const LongRect& from, const LongRect& to,
                             int16_t method) { ConvertGrayChannelToBitmapDefault(gray, bits, from, to, method); };
  services.loadSystemPalette = [](ColorTable768& table) { LoadPLUTResource(table); };
}
