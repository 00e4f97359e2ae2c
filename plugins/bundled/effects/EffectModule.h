#pragma once
// The common frame of the bundled effect modules. An effect says what it
// asks of the person (its settings), what input an area of its output needs
// and how it renders that area; the frame does the rest of a filter
// module's work:
//   - the entry point and its selectors: the settings dialog with its live
//     preview (parameters), the run in bands of rows through the host's
//     advance-state loop (start, continue), and the clean-up (finish);
//   - the settings, kept in the module's parameters handle, so that Last
//     Filter runs the effect again with them;
//   - progress and Esc through the host's procedures;
//   - pictures whose planes are neither one grey plane nor the three of RGB
//     (one channel targeted, RGB with alpha channels) rendered one plane at
//     a time;
//   - effects that read anywhere in the area (WholeArea) rendered in one
//     piece, with progress and Esc inside it;
//   - the layer's transparency handed over with the colours to effects
//     that move it with them (WithTransparency), where the host lets it
//     change.
// The host blends the result by the selection and, unless the effect asks
// for the transparency, keeps transparent pixels as they were, so effects
// do neither.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "plugins/bundled/effects/EffectPixels.h"

namespace effects {

// How a setting is asked for: a number with a slider, a number alone, or
// one of several named choices (the value is the choice's index from 0).
enum class FieldKind : int16_t { kSlider = 0, kNumber = 1, kChoice = 2 };

struct FieldSpec {
  FieldKind kind = FieldKind::kSlider;
  const char* label = "";    // "&Cell Size:"
  const char* unit = "";     // after the number: "pixels", "%"; may be empty
  int32_t minimum = 0;
  int32_t maximum = 0;       // a choice: the last index
  int32_t initial = 0;
  const char* choices = "";  // a choice: the names, each ended by '\n'
};

constexpr int kMostFields = 8;

// The values of an effect's settings, in the order of its fields, and the
// seed of its random numbers (the same seed gives the same picture).
struct Settings {
  std::array<int32_t, kMostFields> values{};
  uint32_t seed = 1;
  int32_t operator[](size_t field) const { return values[field]; }
};

// What a run is about.
struct RunInfo {
  Rect image;   // the whole picture being filtered: (0, 0) to its size
  Rect filter;  // the part to filter (the selection's bounds, or all)
  int32_t planes = 1;  // as the effect gets them: 1 (grey or one channel) or 3 (RGB)
  // The paint colours in the effect's planes (grey levels for one plane).
  std::array<uint8_t, 3> foreground{};
  std::array<uint8_t, 3> background{};
  // With WithTransparency: the last of the planes is the layer's
  // transparency (planes is then 2 or 4).
  bool alpha = false;
  // With WholeArea, while a run renders: told how much is done, answers
  // false when the person pressed Esc (the effect then stops; what it
  // leaves is thrown away). Empty otherwise (the preview).
  std::function<bool(int64_t done, int64_t total)> progress;
};

// Statistics of the whole area to filter, gathered in bands before the
// first band is rendered.
class Survey {
 public:
  virtual ~Survey() = default;
  // The input over a band of the filter rectangle (the band is `in.rect`).
  virtual void Add(const Pixels& in) = 0;
};

class Effect {
 public:
  virtual ~Effect() = default;

  // The settings the dialog asks for; none: the effect runs without one.
  virtual std::span<const FieldSpec> Fields() const { return {}; }
  // The dialog's title (the module's name without "...").
  virtual const char* Title() const = 0;
  // The input needed to render an output rectangle (the frame holds it to
  // the picture; a rectangle reaching out of the picture gets what lies
  // inside). By default the output rectangle grown by the margin.
  virtual Rect InputFor(const Rect& out, const Settings& settings, const RunInfo& run) const;
  virtual int32_t Margin(const Settings&) const { return 0; }
  // Rows of output a band holds at most: fewer for effects whose input
  // reaches far, so that a band's input stays small.
  virtual int32_t BandRows(const Settings& settings, const RunInfo& run) const;
  // Whether the effect reads anywhere in the area (InputFor gives the whole
  // filter rectangle): a run then renders it in one piece.
  virtual bool WholeArea() const { return false; }
  // Whether the effect moves the layer's transparency with the colours.
  virtual bool WithTransparency() const { return false; }
  // The statistics the effect needs of the whole area, or none.
  virtual std::unique_ptr<Survey> NewSurvey(const Settings&, const RunInfo&) const { return nullptr; }
  // Renders `out` (any part of the filter rectangle) from `in`, which holds
  // InputFor(out.rect) within the picture. Both have run.planes planes.
  virtual void Render(const Settings& settings, const RunInfo& run, const Survey* survey, const Pixels& in,
                      const Pixels& out) const = 0;

  // The settings of a first run: each field's initial value.
  Settings Defaults() const;
  // The values of the fields held to their ranges.
  Settings Held(const Settings& settings) const;
};

// The whole of a filter module's entry for the effect.
void RunEffectEntry(const Effect& effect, int16_t selector, void* parameters, intptr_t* data, int16_t* result);

}  // namespace effects

#define EFFECT_MODULE_ENTRY(name, effect)                                                                  \
  extern "C" __attribute__((visibility("default"))) void name(int16_t selector, void* parameters,          \
                                                               intptr_t* data, int16_t* result) {          \
    effects::RunEffectEntry(effect, selector, parameters, data, result);                                  \
  }
