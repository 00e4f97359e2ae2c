#pragma once
// The image documents' settings ('imgd'): the New Image dialog's defaults,
// the formats Save As and Export propose, the save options new documents
// start with, and the state one save runs with (the format in use, the
// flatten and colour-only choices, the command variants). The save state is
// set during one save and reset at its end, whatever the outcome.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/prefs/PrefsUnit.h"

class DocumentFormat;

// The contents of a new image.
constexpr int16_t kNewImageWhite = 1;
constexpr int16_t kNewImageBackground = 2;
constexpr int16_t kNewImageTransparent = 3;

struct NewImageRecord {
  int32_t mode = 3;
  int32_t width = 480 << 16;  // 16.16 pixels
  int16_t widthUnit = 1;      // 1-based unit index; 1 is pixels
  int32_t height = 308 << 16;
  int16_t heightUnit = 1;
  int32_t resolution = 72 << 16;  // 16.16 pixels per inch
  int16_t resolutionUnit = 1;     // 1 per inch, 2 per centimetre
  int16_t contents = kNewImageWhite;
};

// The save options a document carries: 2 is the preview picture.
using SaveOptions = std::array<uint8_t, 3>;
constexpr size_t kPreviewSaveOption = 1;

class TImageDocPrefsUnit final : public TInitTermPrefsUnit {
 public:
  TImageDocPrefsUnit();
  ~TImageDocPrefsUnit() override;

  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void Init() override;

  NewImageRecord newImage;
  int16_t saveAsFormat = 0;
  int16_t exportFormat = 0;
  // The format picked in the last save dialog, read by the save.
  int16_t chosenFormat = 0;
  SaveOptions saveOptions{1, 1, 0};
  std::array<uint8_t, 2> dialogChecks{0, 0};
  // The format object of the save in progress.
  std::unique_ptr<DocumentFormat> formatInUse;
  bool flatten = false;
  bool colorOnly = false;
  bool exportOptions = false;
  bool saveACopy = false;
  bool exportVariant = false;
};

TImageDocPrefsUnit& ImageDocPrefs();
// The defaults of a first run (or of a block of another version).
void SetImageDocDefaults(TImageDocPrefsUnit& unit);
