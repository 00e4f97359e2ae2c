#pragma once
// What the settings dialog of a filter module previews: the planes the
// module's run reads, in the order it gets them, the picture's bounds in
// the module's coordinates and the selection the host blends the result
// by. A filter run names them for the length of its parameters call; the
// dialog reads areas of the picture from them for the module and for its
// preview.
#include <cstdint>
#include <vector>

#include "imagedata/ChannelPlanes.h"
#include "toolbox/LongRect.h"

struct SettingsPreviewSource {
  ChannelPlanes planes;   // the module's input planes from 0
  int16_t planeCount = 0;
  int16_t mode = 0;       // the image mode the module was handed
  LongRect image;         // (0, 0) to the picture's size
  LongRect filter;        // the area the module filters
  LongPoint origin;       // the picture's top-left in the planes' coordinates
  PlaneRef mask;          // the result is blended by it where given
};

// Names the source while the scope lasts.
class SettingsPreviewScope {
 public:
  explicit SettingsPreviewScope(const SettingsPreviewSource& source);
  ~SettingsPreviewScope();
  SettingsPreviewScope(const SettingsPreviewScope&) = delete;
  SettingsPreviewScope& operator=(const SettingsPreviewScope&) = delete;

 private:
  const SettingsPreviewSource* previous_;
};

// The source named now, or none.
const SettingsPreviewSource* CurrentSettingsPreview();

// The samples of every plane over a rectangle of the picture, interleaved,
// the nearest edge pixels where the rectangle leaves it. Raises -30100 for
// a rectangle too large to read.
void ReadPreviewSamples(const SettingsPreviewSource& source, const LongRect& rect, uint8_t* data, int32_t rowBytes);
// The mask's samples over a rectangle (0 outside it).
void ReadPreviewMask(const SettingsPreviewSource& source, const LongRect& rect, uint8_t* data, int32_t rowBytes);

// The read procedure of the preview record the module renders for: the
// record's host word names the source. 0, or the failure's code.
int16_t ReadSamplesForModule(void* preview, const int32_t* rect, uint8_t* data, int32_t rowBytes);
