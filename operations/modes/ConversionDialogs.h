#pragma once
// The dialogs of the mode changes: the bitmap conversion (output resolution
// and method) and the indexed conversion (number of colours, palette and dither) with the colour table
// it builds.
#include <array>
#include <cstdint>

#include "framework/controls/Cluster.h"
#include "framework/dialogs/TGDialog.h"
#include "toolbox/Fixed.h"

class TFixedPoint;
class TImageDocument;
class TRadioCluster;
class TStaticText;

inline constexpr int16_t kBitmapDialogTemplate = 1880;
inline constexpr int16_t kIndexedDialogTemplate = 1730;

struct BitmapDialogAnswer {
  Fixed resolution = 0;  // 16.16 per inch; 0 the document's
  int16_t unit = 1;
  int16_t method = 3;
};
// Cancel raises the silent failure.
BitmapDialogAnswer RunBitmapDialog(Fixed resolution, int16_t unit, Fixed documentResolution, int16_t documentUnit,
                                   int16_t method);

class TIndexedDialog : public TTGDialog {
 public:
  void SetUpItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // The exact count (or 0xFFFF), the remembered palette and dither, and
  // whether a previous palette exists.
  void Setup(uint16_t exactCount, int16_t palette, int16_t dither, bool previousExists);
  // The colour count, palette and dither as the dialog shows them.
  int16_t ColorCount();
  int16_t Palette();
  int16_t Dither();
  void UpdateControls();

 private:
  TRadioCluster* resolution_ = nullptr;
  TFixedPoint* count_ = nullptr;
  TView* label_ = nullptr;
  TRadioCluster* palette_ = nullptr;
  TRadioCluster* dither_ = nullptr;
  uint16_t exact_ = 0xFFFF;
  int16_t rememberedDither_ = 3;
  bool previous_ = false;
  bool editable_ = true;
  int16_t systemText_ = 0;
  bool ready_ = false;
};

struct IndexedDialogAnswer {
  bool exact = false;
  int16_t dither = 3;
  std::array<uint8_t, 768> table{};
};
// Counts the colours, runs the dialog and builds the table; cancel raises
// the silent failure. The remembered choices and previous palette change
// only after OK.
IndexedDialogAnswer RunIndexedDialog(TImageDocument& document);

// Registers the dialogs' classes and position units.
void RegisterConversionDialogs();
