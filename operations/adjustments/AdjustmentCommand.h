#pragma once
// The base of every tonal and colour adjustment: settings become per-channel
// 256-entry lookup tables that map the target channels band by band inside
// the live-preview machinery, so the command previewed in a dialog is the
// one posted after OK and every tile computed for the preview is reused. An
// indexed document is adjusted through its colour table, never through its
// pixels: the show and hide steps give the document the adjusted table and
// the old one back. A concrete adjustment supplies its table builder and,
// where one table per channel is not enough, its plane or three-channel
// routine.
#include <array>
#include <cstdint>

#include "operations/PreviewCommand.h"

class TRasterView;

// Command numbers of the lookup-table adjustments.
enum : CommandNumber {
  kInvertCommand = 1701,
  kEqualizeCommand = 1702,
  kThresholdCommand = 1703,
  kPosterizeCommand = 1704,
  kBitmapInvertCommand = 1705,
  kAdjustmentMenuCommand = 1800,
  kLevelsCommand = 1801,
  kBrightnessContrastCommand = 1803,
  kColorBalanceCommand = 1804,
  kHueSaturationCommand = 1805,
  kInstantFixCommand = 1808,
  kDesaturateCommand = 1809,
};

// Three rows of 256 bytes: red, green, blue.
using ColorTableRows = std::array<uint8_t, 768>;

// What a display-ramp preview shows of the view's channels.
enum : int16_t {
  kDisplayNothing = -1,
  kDisplayOneChannel = 1,
  kDisplayColor = 3,
  kDisplayCMYK = 4,
  kDisplayLab = 9,
};

class TAdjustmentCommand : public TPreviewCommand {
 public:
  // The preview command's initialisation for the view (a source command
  // makes this a reduced clone of it), then the document's colour table
  // when the command adjusts an indexed document through it.
  void Init(CommandNumber number, TView* view, TImageOpCommand* source);

  // Builds the lookup tables from the settings; with forDisplayRamp the
  // tables will drive the screen's colour ramp and keep a readable spread.
  virtual void BuildTables(bool forDisplayRamp) { (void)forDisplayRamp; }
  // Maps one 8-bit plane piece; the base copies it unchanged.
  virtual void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows,
                            int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes);
  // Maps one 16-bit plane piece; the base copies it unchanged.
  virtual void ApplyToPlane16(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows,
                              int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes);
  // Maps the three colour planes of an RGB piece together; the base maps
  // channels 0, 1 and 2 one after the other.
  virtual void ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen, const uint8_t* sourceBlue,
                              uint8_t* red, uint8_t* green, uint8_t* blue, int16_t rows, int16_t columns,
                              int32_t sourceRowBytes, int32_t destinationRowBytes);
  virtual bool CanMapColorTable() const { return true; }
  // Told when a display-ramp preview starts and ends.
  virtual void SetDisplayRampMode(bool on) { (void)on; }
  // Which screen channels the adjustment changes for the view: -1, 1, or
  // the document's mode (3 for RGB-like colour, 4 CMYK, 9 Lab).
  virtual int16_t DisplayChannelKind();
  // A last look at the ramp's colours (base levels and the 256 colours as
  // red, green, blue rows) before they go to the screen.
  virtual void AdjustRampColors(const ColorTableRows& baseLevels, ColorTableRows& colours) {
    (void)baseLevels;
    (void)colours;
  }

  // The display channel's table applied to all three rows.
  void MapChannelColors(const ColorTableRows& baseLevels, ColorTableRows& out);
  void MapColorTable(const ColorTableRows& source, ColorTableRows& out, bool forRamp);

  bool IsIndexed() const { return indexed_; }
  const ColorTableRows& OldColorTable() const { return oldTable_; }
  const ColorTableRows& AdjustedColorTable() const { return adjustedTable_; }
  int16_t DisplayChannel() const { return displayChannel_; }

  // Every adjustment may be previewed on a reduced copy through a clone;
  // the clone is made by the classes that have a dialog.
  bool CanMakeReducedScaleCommand() const override { return true; }

 protected:
  // The build step: the tables, and the adjusted colour table.
  void Compute() override;
  // The show and hide steps: the adjusted or the old colour table.
  void Apply() override;
  void Unapply() override;
  void ComputeRect(const LongRect& area) override;

  // Maps the colour table rows through ApplyComposite in place.
  void MapRowsInPlace(ColorTableRows& rows);
  TRasterView* RasterView() const;

 private:
  void PlanePass(const LongRect& area);

  bool indexed_ = false;
  ColorTableRows oldTable_{};
  ColorTableRows adjustedTable_{};
  int16_t displayChannel_ = 0;
};

// The shared tables: entry i = i, and entry i = 255 - i.
const uint8_t* IdentityTable();
const uint8_t* InvertTable();
// The lookup table through the memory routines' 2-D lookup.
void MapPlaneThroughTable(const uint8_t* table, const uint8_t* source, uint8_t* destination, int16_t rows,
                          int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes);
// The memory routines' 2-D copy.
void CopyPlanePiece(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes);
