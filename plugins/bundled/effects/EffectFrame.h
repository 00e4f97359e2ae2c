#pragma once
// The frame's own parts, shared by its files: the filter record as the
// frame reads it, the picture it describes, the plane groups an effect
// renders, the settings kept in the parameters handle and the settings
// dialog.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/bundled/effects/EffectModule.h"
#include "plugins/filters/FilterRecordLayout.h"

namespace effects {

using FilterRecord = RecordView<std::size(kFilterRecordFields)>;

constexpr int16_t kBadParameters = -30100;
constexpr int16_t kCancelled = -128;
constexpr int16_t kOutOfMemory = -108;

Rect RectAt(const FilterRecord& record, size_t top);
void SetRect(const FilterRecord& record, size_t top, const Rect& rect);

// The picture of a run as the record describes it.
struct Picture {
  Rect image;
  Rect filter;          // held to the image
  int32_t planes = 0;   // every plane the module gets
  bool rgb = false;     // the first three are red, green and blue
  int32_t transparency = -1;  // the plane of the layer's transparency, or -1
  std::array<uint8_t, 3> foreground{}, background{};       // the paint colours
  std::array<uint8_t, 4> foregroundFill{}, backgroundFill{};  // a plane's values of them
};
Picture ReadPicture(const FilterRecord& record);

// Planes an effect renders together: the three of RGB, or one plane; for
// an effect that asks for it, with the layer's transparency after them.
struct PlaneGroup {
  int32_t first = 0;
  RunInfo run;
};
std::vector<PlaneGroup> GroupPlanes(const Picture& picture, bool withTransparency = false);

// Everything a run renders with.
struct Rendering {
  const Effect* effect = nullptr;
  Settings settings;
  Picture picture;
  std::vector<PlaneGroup> groups;
  std::vector<std::unique_ptr<Survey>> surveys;  // one a group, or none

  // Makes the groups and the effect's surveys; false when it has none.
  bool Begin(const Effect& effect, const Settings& settings, const Picture& picture);
  // The input the output rectangle needs, within the picture.
  Rect InputFor(const Rect& out) const;
  // Adds a band of input (every plane) to each group's survey.
  void AddToSurveys(const Pixels& in);
  // Renders `out` from `in`, every plane of both; a whole-area effect is
  // told the progress of the run through `progress` (see RunInfo).
  void Render(const Pixels& in, const Pixels& out,
              const std::function<bool(int64_t, int64_t)>& progress = {}) const;
};

// The settings kept in the module's parameters handle (the defaults when
// there are none, or none of this effect's), and keeping them there.
Settings LoadSettings(const Effect& effect, const FilterRecord& record);
bool StoreSettings(const Effect& effect, const FilterRecord& record, const Settings& settings);

// The settings dialog with its live preview, through the host: 0 after OK
// (the settings changed), kCancelled after Cancel, or an error code.
int16_t AskForSettings(const Effect& effect, const FilterRecord& record, Settings& settings);

}  // namespace effects
