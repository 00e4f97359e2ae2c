#pragma once
// The last settings of the Selection Fill and Outline dialogs, kept in the
// preferences ('fill'): a blend record for each, the fill source, the
// outline's width and location, and the colour of each.
#include <cstdint>

#include "color/ColorValue.h"
#include "imagedata/BlendRecord.h"

class TStreamReader;
class TStreamWriter;

struct FillSettings {
  BlendRecord fillBlend;
  BlendRecord outlineBlend;
  int16_t fillKind = 1;         // 1..8
  int16_t outlineWidth = 1;     // 1..16
  int16_t outlineLocation = 2;  // 1 inside, 2 centre, 3 outside
  TColorValue fillColour;
  TColorValue outlineColour;
};

FillSettings& GetFillSettings();
// Without a reader: the defaults, the colours the foreground paint colour.
// Stored numbers out of range are brought into range.
void ReadFillSettings(FillSettings& settings, TStreamReader* reader);
void WriteFillSettings(const FillSettings& settings, TStreamWriter& writer);
// The 'fill' preference unit (at start-up).
void InstallFillSettingsUnit();
