/*
 * Turns a module's raw dialog record into a checked SettingsDialogRequest, runs the dialog on it
 * and writes the chosen values back into the same record. HostSettingsDialog drives these steps in
 * order and touches the record only after OK, so a refusal, a cancel or a failure in the dialog
 * leaves the module's values as they were. Texts are copied into strings while reading, so the
 * request does not lean on the module's text memory.
 */
#include "plugins/host/ModuleSettingsDialog.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "framework/dialogs/TemplateWindow.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/SettingsDialogRecords.h"
#include "plugins/host/SettingsPreviewSource.h"
#include "toolbox/Failure.h"

namespace {

// The longest text a module may hand over (a label, a unit, a title, the
// names of a choice together), and the most names a choice has.
constexpr size_t kLongestText = 255;
constexpr size_t kLongestChoices = 1023;
constexpr size_t kMostChoices = 16;

// A module's zero-terminated text of at most `longest` bytes; false when
// it has no end within them. Null is the empty text.
bool ReadText(const char* text, size_t longest, std::string& out) {
  out.clear();
  if (text == nullptr) return true;
  // Looking one byte past the limit tells a text that just fits from one without an end: with 255
  // allowed, 255 characters and a zero pass, while 256 characters give 256 and are refused.
  const size_t length = strnlen(text, longest + 1);
  if (length > longest) return false;
  out.assign(text, length);
  return true;
}

// The last name may lack its line feed: "A\nB" and "A\nB\n" both give two names. An empty name, as
// in "A\n\nB", refuses the whole list, and so does null or empty text, which leaves no names.
bool ReadChoices(const char* text, std::vector<std::string>& names) {
  std::string all;
  if (!ReadText(text, kLongestChoices, all)) return false;
  names.clear();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string name = all.substr(start, end - start);
    if (name.empty() || name.size() > kLongestText) return false;
    names.push_back(name);
    start = end + 1;
  }
  return !names.empty() && names.size() <= kMostChoices;
}

bool ReadField(const void* record, SettingsFieldRequest& field) {
  const RecordView view(kSettingsFieldLayout, const_cast<void*>(record));
  field.kind = int16_t(view.Get(kSfKind));
  if (field.kind != kSettingsSlider && field.kind != kSettingsNumber && field.kind != kSettingsChoice) return false;
  if (!ReadText(view.Pointer<const char>(kSfLabel), kLongestText, field.label) ||
      !ReadText(view.Pointer<const char>(kSfUnit), kLongestText, field.unit))
    return false;
  if (field.kind == kSettingsChoice) {
    if (!ReadChoices(view.Pointer<const char>(kSfChoices), field.choices)) return false;
    // The range comes from the names, not from the record's own minimum and maximum: three names
    // give 0 to 2. ReadChoices refuses an empty list, so the maximum is at least 0.
    field.minimum = 0;
    field.maximum = int32_t(field.choices.size()) - 1;
  } else {
    field.minimum = int32_t(view.Get(kSfMinimum));
    field.maximum = int32_t(view.Get(kSfMaximum));
    // std::clamp below is undefined for a range upside down, so this must come first.
    if (field.minimum > field.maximum) return false;
  }
  // A starting value out of range is moved to the nearest end, not refused: 120 in 0 to 100
  // becomes 100.
  field.value = std::clamp(int32_t(view.Get(kSfValue)), field.minimum, field.maximum);
  return true;
}

// Where the dialog was last, for the rest of the run ((0, 0): centred).
ShortPoint gPosition;

}  // namespace

bool ReadSettingsDialogRequest(const void* record, SettingsDialogRequest& request) {
  if (record == nullptr) return false;
  const RecordView view(kSettingsDialogLayout, const_cast<void*>(record));
  if (view.Get(kSdVersion) != kSettingsDialogVersion) return false;
  // Get sign-extends the 16-bit count, so a negative one is caught by the test for less than 1.
  const int64_t count = view.Get(kSdFieldCount);
  const auto* fields = view.Pointer<const uint8_t>(kSdFields);
  if (count < 1 || count > kMostSettingsFields || fields == nullptr) return false;
  if (!ReadText(view.Pointer<const char>(kSdTitle), kLongestText, request.title)) return false;
  request.fields.assign(size_t(count), SettingsFieldRequest());
  // Records follow each other at the layout's size on this system, 48 bytes with 8-byte pointers,
  // so the second field starts at byte 48.
  for (size_t i = 0; i < size_t(count); ++i)
    if (!ReadField(fields + i * kSettingsFieldLayout.size, request.fields[i])) return false;
  request.preview = view.Pointer<int16_t(void*, void*)>(kSdPreview);
  request.context = view.Pointer<void>(kSdContext);
  return true;
}

bool RunSettingsDialog(SettingsDialogRequest& request) {
  std::vector<int32_t> values;
  {
    // The window lives only in this block, so the values are copied out before it closes.
    TTemplateWindow window(kSettingsDialogTemplate);
    auto* dialog = dynamic_cast<TModuleSettingsDialog*>(window.Get());
    // Raised rather than returned, because false already means that the person did not choose OK.
    if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    dialog->Arrange(request, CurrentSettingsPreview());
    const int32_t ended = dialog->PoseAtPosition(gPosition);
    if (ended != int32_t(FourCC("ok  "))) return false;
    values = dialog->Values();
  }
  // Clamped again, so whatever the dialog answers, the module gets values within its own ranges.
  for (size_t i = 0; i < request.fields.size() && i < values.size(); ++i)
    request.fields[i].value = std::clamp(values[i], request.fields[i].minimum, request.fields[i].maximum);
  return true;
}

void InstallSettingsDialog() { RegisterSettingsDialogClasses(); }

extern "C" __attribute__((visibility("default"))) int16_t HostSettingsDialog(void* dialog) {
  PlugInCallbackGuard guard;
  return RunGuarded([&] {
    SettingsDialogRequest request;
    if (!ReadSettingsDialogRequest(dialog, request)) RaiseFailure(ErrorCode(kFilterHostError), 0);
    // Leaving through a failure here skips the write-back below.
    if (!RunSettingsDialog(request)) RaiseFailure(kNoErr, 0);
    const RecordView view(kSettingsDialogLayout, dialog);
    auto* fields = view.Pointer<uint8_t>(kSdFields);
    for (size_t i = 0; i < request.fields.size(); ++i)
      RecordView(kSettingsFieldLayout, fields + i * kSettingsFieldLayout.size).Set(kSfValue, request.fields[i].value);
  });
}
