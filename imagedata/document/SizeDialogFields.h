#pragma once
// What the size dialogs (New Image, Image Size, Canvas Size) share about
// their fields: finding an item, reading a unit field in its base unit, the
// largest side, the default length unit, the memory of a size, and a flag
// set while a dialog shows a value itself.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "toolbox/Failure.h"

class TFixedPoint;
class TImageDocument;
class TUnitEditText;

// The longest side a size dialog takes, in pixels.
inline constexpr double kMaximumImageSide = 30000;
// The new size is not a size the program can hold (or not positive).
inline constexpr int16_t kImageTooLargeAlert = 3069;
inline constexpr int kImageSizeInvalid = -3;

// The dialog's item of the key as the class it must be; a template that
// lacks it fails with the missing-item error.
template <class T>
T* SizeDialogItem(TTGDialog& dialog, FourCharCode key) {
  auto* item = dynamic_cast<T*>(dialog.FindItemOrFail(key));
  if (item == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return item;
}

// Whether an empty field holds a number (what it parses as) or none.
enum class BlankField { kNoNumber, kParsed };

// The field's number in the unit control's base unit (percent, pixels,
// inches, pixels per inch); false when the field holds no number. A number
// outside the field's range counts as its nearest end.
bool FieldInBaseUnit(TUnitEditText* unit, TFixedPoint* field, double& value, BlankField blank);
// The same for the unit control's own number field, where blank is no number.
bool FieldInBaseUnit(TUnitEditText* unit, double& value);

// A length in pixels rounded and kept within 1 .. the longest side.
int32_t SidePixels(double value);

// The length unit the size fields start in: the rulers' unit.
int16_t DefaultLengthUnit();

// The memory of a size of the document's mode and depth: 64-bit bytes of
// the composite, -1 above 2147483647 bytes.
int64_t ImageBytesFor(const TImageDocument& document, int32_t width, int32_t height);

// Sets a flag for its scope.
class TShowing {
 public:
  explicit TShowing(bool& flag) : flag_(flag), old_(flag) { flag = true; }
  ~TShowing() { flag_ = old_; }
  TShowing(const TShowing&) = delete;
  TShowing& operator=(const TShowing&) = delete;

 private:
  bool& flag_;
  bool old_;
};
