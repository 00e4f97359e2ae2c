// The picture a run describes, the plane groups an effect renders and the
// rendering of an area through them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "plugins/bundled/effects/EffectFrame.h"

namespace effects {

namespace {

constexpr int16_t kRGBMode = 3;

// An 8-bit value of a colour component the record holds as value x 257.
uint8_t Component(const uint8_t* components, int index) {
  // The two bytes are little-endian, and adding 128 before the division rounds to the nearest
  // level: 32896 gives 33024 / 257 = 128, and the largest value, 65535, gives 255.
  const int value = components[2 * index] | components[2 * index + 1] << 8;
  return uint8_t(std::min(255, (value + 128) / 257));
}

// Copies plane `first` (and the two after it for three planes) of every
// pixel of `from` into `to`, both over the same rectangle.
void CopyPlanes(const Pixels& from, int32_t fromFirst, const Pixels& to, int32_t toFirst, int32_t count) {
  // Each side advances by its own number of planes, so the same loop gathers a group out of wider
  // pixels and scatters it back. Planes of the target outside the copied range keep their values,
  // which Render relies on when it writes one group after another.
  const int32_t width = from.rect.Width();
  for (int32_t v = from.rect.top; v < from.rect.bottom; ++v) {
    const uint8_t* source = from.Row(v) + fromFirst;
    uint8_t* target = to.Row(v) + toFirst;
    for (int32_t h = 0; h < width; ++h, source += from.planes, target += to.planes)
      for (int32_t k = 0; k < count; ++k) target[k] = source[k];
  }
}

// A buffer of its own with a tightly packed view over it. The view points into `bytes`, so it is
// valid only as long as this object lives, and a copy's view would still point to the first
// object's buffer.
struct PackedPixels {
  std::vector<uint8_t> bytes;
  Pixels pixels;
  PackedPixels(const Rect& rect, int32_t planes) {
    pixels.planes = planes;
    pixels.rect = rect;
    pixels.rowBytes = ptrdiff_t(rect.Width()) * planes;
    // At least one byte, so that a rectangle without area still has a real address behind its
    // view.
    bytes.resize(size_t(std::max<ptrdiff_t>(pixels.rowBytes * rect.Height(), 1)));
    pixels.data = bytes.data();
  }
};

}  // namespace

// The four sides lie in consecutive entries of the record from `top` on, in the order top, left,
// bottom, right; SetRect writes them in the same order.
Rect RectAt(const FilterRecord& record, size_t top) {
  return {int32_t(record.Get(top)), int32_t(record.Get(top + 1)), int32_t(record.Get(top + 2)),
          int32_t(record.Get(top + 3))};
}

void SetRect(const FilterRecord& record, size_t top, const Rect& rect) {
  record.Set(top, rect.top);
  record.Set(top + 1, rect.left);
  record.Set(top + 2, rect.bottom);
  record.Set(top + 3, rect.right);
}

Picture ReadPicture(const FilterRecord& record) {
  Picture picture;
  picture.image = {0, 0, int32_t(record.Get(kFrImageHeight)), int32_t(record.Get(kFrImageWidth))};
  // Cut to the picture here, so the groups made from it never carry a filter rectangle that
  // reaches outside the image.
  picture.filter = RectAt(record, kFrFilterTop).Intersect(picture.image);
  picture.planes = std::max<int32_t>(0, int32_t(record.Get(kFrPlanes)));
  picture.rgb = record.Get(kFrImageMode) == kRGBMode && picture.planes >= 3;
  // The output's planes come in order: the layer's colours, its
  // transparency, then masks and other channels.
  const uint8_t* counts = record.Bytes(kFrOutCounts);
  // Two 16-bit little-endian counts. The number of colour planes is also the index of the first
  // transparency plane, since that follows them directly; it is taken only if it lies among the
  // planes being filtered.
  const int32_t colours = counts[0] | counts[1] << 8, transparent = counts[2] | counts[3] << 8;
  if (transparent > 0 && colours < picture.planes) picture.transparency = colours;
  for (int c = 0; c < 3; ++c) {
    picture.foreground[size_t(c)] = Component(record.Bytes(kFrForeground), c);
    picture.background[size_t(c)] = Component(record.Bytes(kFrBackground), c);
  }
  for (size_t k = 0; k < 4; ++k) {
    picture.foregroundFill[k] = record.Bytes(kFrForeFill)[k];
    picture.backgroundFill[k] = record.Bytes(kFrBackFill)[k];
  }
  return picture;
}

// Splits the planes into runs an effect can take, each plane in exactly one group and in order.
// RGB with transparency and a mask (5 planes, transparency at 3) gives a group of 4 planes from 0
// and one of 1 plane from 4 if the effect moves transparency; otherwise 3 planes from 0, then 3
// and 4 alone. A picture without planes gives no groups.
std::vector<PlaneGroup> GroupPlanes(const Picture& picture, bool withTransparency) {
  std::vector<PlaneGroup> groups;
  RunInfo run;
  run.image = picture.image;
  run.filter = picture.filter;
  int32_t k = 0;
  if (picture.rgb) {
    run.planes = 3;
    run.foreground = picture.foreground;
    run.background = picture.background;
    k = 3;
  } else if (picture.planes > 0) {
    run.planes = 1;
    // A lone plane takes its paint levels from the record's per-plane fill values, not from the
    // RGB components, and repeats the level in all three entries.
    const uint8_t foreground = picture.foregroundFill[0], background = picture.backgroundFill[0];
    run.foreground = {foreground, foreground, foreground};
    run.background = {background, background, background};
    k = 1;
  }
  if (picture.planes > 0) {
    // The transparency right after the colours goes with them.
    if (withTransparency && picture.transparency == k) {
      run.planes = k + 1;
      run.alpha = true;
      ++k;
    }
    groups.push_back({0, run});
    // The same `run` is reused for the planes below, which are rendered alone and have no
    // transparency beside them.
    run.alpha = false;
  }
  for (; k < picture.planes; ++k) {
    run.planes = 1;
    // A plane beyond the four the record describes draws in black on white.
    const uint8_t foreground = k < 4 ? picture.foregroundFill[size_t(k)] : 0;
    const uint8_t background = k < 4 ? picture.backgroundFill[size_t(k)] : 255;
    run.foreground = {foreground, foreground, foreground};
    run.background = {background, background, background};
    groups.push_back({k, run});
  }
  return groups;
}

// Must come before the other methods, which read what is set here. The effect is kept by address,
// so it has to outlive the rendering. `surveys` runs parallel to `groups`, with null where a group
// needs none; the answer says whether there is anything to gather with AddToSurveys before Render.
bool Rendering::Begin(const Effect& e, const Settings& s, const Picture& p) {
  effect = &e;
  settings = e.Held(s);
  picture = p;
  groups = GroupPlanes(p, e.WithTransparency());
  surveys.clear();
  bool any = false;
  for (const PlaneGroup& group : groups) {
    surveys.push_back(e.NewSurvey(settings, group.run));
    any = any || surveys.back() != nullptr;
  }
  return any;
}

Rect Rendering::InputFor(const Rect& out) const {
  // Starting from the output itself keeps the input at least as large as the output, whatever the
  // effect asks for. With a margin of 3, rows 0 to 10 ask for -3 to 13, and the cut to the image
  // leaves 0 to 13.
  Rect in = out;
  for (const PlaneGroup& group : groups) {
    const Rect wanted = effect->InputFor(out, settings, group.run);
    in = {std::min(in.top, wanted.top), std::min(in.left, wanted.left), std::max(in.bottom, wanted.bottom),
          std::max(in.right, wanted.right)};
  }
  return in.Intersect(picture.image);
}

void Rendering::AddToSurveys(const Pixels& in) {
  for (size_t g = 0; g < groups.size(); ++g) {
    if (!surveys[g]) continue;
    const PlaneGroup& group = groups[g];
    // As the groups share out the planes, a group with as many planes as the input is the whole of
    // it, and no copy is needed.
    if (group.run.planes == in.planes) {
      surveys[g]->Add(in);
      continue;
    }
    PackedPixels packed(in.rect, group.run.planes);
    CopyPlanes(in, group.first, packed.pixels, 0, group.run.planes);
    surveys[g]->Add(packed.pixels);
  }
}

void Rendering::Render(const Pixels& in, const Pixels& out,
                       const std::function<bool(int64_t, int64_t)>& progress) const {
  const int64_t count = int64_t(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    // A copy, because the progress callback is set in it for this call only; the stored groups
    // stay without one.
    PlaneGroup group = groups[g];
    const Survey* survey = surveys.empty() ? nullptr : surveys[g].get();
    if (progress) {
      // Each group a share of the whole.
      const int64_t index = int64_t(g);
      group.run.progress = [&progress, index, count](int64_t done, int64_t total) {
        // With 3 groups, the second one at 50 of 100 reports 150 of 300. A total of zero or less
        // is not passed on and lets the effect continue.
        return total <= 0 || progress(index * total + done, count * total);
      };
    }
    if (group.run.planes == in.planes) {
      effect->Render(settings, group.run, survey, in, out);
      continue;
    }
    // The effect sees only its group's planes, packed side by side, and its result is then put
    // back between the other planes of `out`.
    PackedPixels packedIn(in.rect, group.run.planes), packedOut(out.rect, group.run.planes);
    CopyPlanes(in, group.first, packedIn.pixels, 0, group.run.planes);
    effect->Render(settings, group.run, survey, packedIn.pixels, packedOut.pixels);
    CopyPlanes(packedOut.pixels, 0, out, group.first, group.run.planes);
  }
}

}  // namespace effects
