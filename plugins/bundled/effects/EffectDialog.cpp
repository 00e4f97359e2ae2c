// The settings dialog of an effect, shown by the host (HostSettingsDialog,
// which the program exports to its modules): the effect's fields, and the
// live preview, which the host asks the module to render for an area of
// the picture while the person changes the values. The preview renders
// exactly as the run does, with the same settings and seed.
#include <algorithm>
#include <new>
#include <vector>

#include "plugins/bundled/effects/EffectFrame.h"
#include "plugins/host/SettingsDialogRecords.h"

// Absent when the program offers no dialog: the effect then runs with the
// settings it has.
extern "C" __attribute__((weak)) int16_t HostSettingsDialog(void* dialog);

namespace effects {

namespace {

using PreviewRecord = RecordView<std::size(kSettingsPreviewFields)>;

// Lives on AskForSettings's stack. The host gets its address in kSdContext and hands it back to
// RenderPreview with each request, so it is valid only while HostSettingsDialog is running.
struct DialogContext {
  const Effect* effect = nullptr;
  Picture picture;
  uint32_t seed = 1;
  // Already cut to kMostFields by AskForSettings; RenderPreview copies just this many values.
  size_t fieldCount = 0;
};

// Reads a rectangle of the picture (every plane) through the host.
bool ReadArea(const PreviewRecord& preview, void* record, const Rect& rect, std::vector<uint8_t>& bytes,
              Pixels& pixels, int32_t planes) {
  // The host's reader answers 0 for success. The pixels point into `bytes`, so they hold only
  // until the next read into the same vector.
  auto read = preview.Pointer<int16_t(void*, const int32_t*, uint8_t*, int32_t)>(kSpRead);
  if (read == nullptr) return false;
  pixels.planes = planes;
  pixels.rect = rect;
  pixels.rowBytes = ptrdiff_t(rect.Width()) * planes;
  // An area 10 wide and 4 high with 3 planes has rows of 30 bytes and takes 120; an empty one
  // still gets one byte, so that data is not null.
  bytes.resize(size_t(std::max<ptrdiff_t>(pixels.rowBytes * rect.Height(), 1)));
  pixels.data = bytes.data();
  const int32_t corners[4] = {rect.top, rect.left, rect.bottom, rect.right};
  return read(record, corners, pixels.data, int32_t(pixels.rowBytes)) == 0;
}

// Called by the host while the dialog is open. Exceptions end here as error codes, since the
// caller is the host and not this module's own code.
int16_t RenderPreview(void* context, void* record) {
  try {
    const auto& dialog = *static_cast<const DialogContext*>(context);
    const PreviewRecord preview(kSettingsPreviewLayout, record);
    const auto* values = preview.Pointer<const int32_t>(kSpValues);
    const int32_t planes = dialog.picture.planes;
    if (values == nullptr || preview.Get(kSpPlanes) != planes) return kBadParameters;
    Settings settings;
    settings.seed = dialog.seed;
    for (size_t i = 0; i < dialog.fieldCount; ++i) settings.values[i] = values[i];
    const Rect area = Rect{int32_t(preview.Get(kSpTop)), int32_t(preview.Get(kSpLeft)),
                           int32_t(preview.Get(kSpBottom)), int32_t(preview.Get(kSpRight))};
    if (area.Empty()) return 0;
    if (!dialog.picture.filter.Contains(area)) return kBadParameters;
    Pixels out;
    out.data = preview.Pointer<uint8_t>(kSpData);
    out.rowBytes = ptrdiff_t(preview.Get(kSpRowBytes));
    out.planes = planes;
    out.rect = area;
    // Rows may be longer than the pixels need, but not shorter: 100 pixels of 3 planes need at
    // least 300 bytes. The signed comparison also turns away a negative row length.
    if (out.data == nullptr || out.rowBytes < ptrdiff_t(area.Width()) * planes) return kBadParameters;

    // Built afresh for each request, so an effect with a survey surveys the whole area again every
    // time.
    Rendering rendering;
    std::vector<uint8_t> bytes;
    Pixels in;
    if (rendering.Begin(*dialog.effect, settings, dialog.picture)) {
      // The survey sees the whole area, as in the run.
      const Rect& filter = dialog.picture.filter;
      // Strips of 64 rows keep the buffer small: rows 0 to 150 are read as 0-64, 64-128 and
      // 128-150.
      for (int32_t top = filter.top; top < filter.bottom; top += 64) {
        if (!ReadArea(preview, record, {top, filter.left, std::min(filter.bottom, top + 64), filter.right}, bytes,
                      in, planes))
          return kBadParameters;
        rendering.AddToSurveys(in);
      }
    }
    // Only after Begin, which sets up what InputFor works from. The strips' buffer can be reused
    // because the surveys have already taken them in.
    if (!ReadArea(preview, record, rendering.InputFor(area), bytes, in, planes)) return kBadParameters;
    rendering.Render(in, out);
    return 0;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
    return kBadParameters;
  }
}

}  // namespace

// Settings change only when the host answers 0. With no dialog or no fields the answer is also 0,
// and the caller goes on with the settings it passed.
int16_t AskForSettings(const Effect& effect, const FilterRecord& record, Settings& settings) {
  if (HostSettingsDialog == nullptr) return 0;
  const auto fields = effect.Fields();
  const size_t count = std::min(fields.size(), size_t(kMostFields));
  if (count == 0) return 0;

  DialogContext context;
  context.effect = &effect;
  context.picture = ReadPicture(record);
  context.seed = settings.seed;
  context.fieldCount = count;

  // The records carry plain addresses, so this vector, the dialog's bytes and the context must all
  // stay in place until the host returns.
  std::vector<uint8_t> fieldBytes(size_t(kSettingsFieldLayout.size) * count);
  for (size_t i = 0; i < count; ++i) {
    const RecordView field(kSettingsFieldLayout, fieldBytes.data() + i * kSettingsFieldLayout.size);
    const FieldSpec& spec = fields[i];
    field.Set(kSfKind, int16_t(spec.kind));
    field.Set(kSfLabel, int64_t(reinterpret_cast<intptr_t>(spec.label)));
    field.Set(kSfUnit, int64_t(reinterpret_cast<intptr_t>(spec.unit)));
    field.Set(kSfMinimum, spec.minimum);
    field.Set(kSfMaximum, spec.maximum);
    field.Set(kSfValue, settings.values[i]);
    field.Set(kSfChoices, int64_t(reinterpret_cast<intptr_t>(spec.choices)));
  }
  std::vector<uint8_t> dialogBytes(kSettingsDialogLayout.size);
  const RecordView dialog(kSettingsDialogLayout, dialogBytes.data());
  dialog.Set(kSdVersion, kSettingsDialogVersion);
  dialog.Set(kSdTitle, int64_t(reinterpret_cast<intptr_t>(effect.Title())));
  dialog.Set(kSdFieldCount, int64_t(count));
  dialog.Set(kSdFields, int64_t(reinterpret_cast<intptr_t>(fieldBytes.data())));
  // Without planes or an area there is nothing to render, and the host gets 0 instead of a preview
  // function.
  const bool canPreview = context.picture.planes > 0 && !context.picture.filter.Empty();
  dialog.Set(kSdPreview, canPreview ? int64_t(reinterpret_cast<intptr_t>(&RenderPreview)) : 0);
  dialog.Set(kSdContext, int64_t(reinterpret_cast<intptr_t>(&context)));

  const int16_t answer = HostSettingsDialog(dialogBytes.data());
  if (answer != 0) return answer;
  // The host leaves the chosen values in the same kSfValue slots that carried the starting ones.
  for (size_t i = 0; i < count; ++i) {
    const RecordView field(kSettingsFieldLayout, fieldBytes.data() + i * kSettingsFieldLayout.size);
    settings.values[i] = int32_t(field.Get(kSfValue));
  }
  settings = effect.Held(settings);
  return 0;
}

}  // namespace effects
