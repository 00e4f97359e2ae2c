#pragma once
// Alerts: small dialogs described by 'ALRT' templates of the second resource
// library, shown by number, with up to four parameter texts put in place of
// "^0" to "^3".
//
// An 'ALRT' template, little-endian: value word (replaced by the caller's
// value, shown by "useritem" items), reserved word, client width and height,
// item count; per item: class name and text (zero-terminated), system icon id
// (0 none), x, y, width, height (16 bits each) and the 32-bit style. Item k
// (from 0) gets the control id k + 1.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/user/WindowTypes.h"
#include "toolbox/CountedString.h"

// Nulls store empty texts.
void SetAlertParameters(const CountedString* p0, const CountedString* p1, const CountedString* p2,
                        const CountedString* p3);
const CountedString& AlertParameter(int n);
// Every "^0", then "^1", "^2" and "^3" replaced; at most 255 characters.
std::string SubstituteAlertParameters(const CountedString& text);

// What the alert says, for a reader without a screen: the texts of its
// static items with the parameters in place, in template order, joined by
// blanks ("" when the template is missing).
std::string AlertMessageText(int16_t id);

// Runs the alert: the item hit (1-based control id), or -1 when the alert
// could not be loaded or shown (a message box then says so).
int RunAlertResource(int16_t id, int16_t value);
// True while an alert is up (or coming and going): focus moves in the
// dialog behind it are the alert's doing, not the person's.
bool AlertIsUp();
// The same with value 0; -1 raises the unimplemented failure.
int ShowAlert(int16_t id);
inline int ShowAlertChecked(int16_t id) { return ShowAlert(id); }
int ShowAlertWithValue(int16_t id, int16_t value);
inline int ShowAlertIgnoreResult(int16_t id) { return RunAlertResource(id, 0); }
inline int32_t ReturnNoError(int32_t) { return 0; }

intptr_t AlertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Sizes and centres the alert and makes its items from the template bytes;
// false when an item could not be made.
bool BuildAlertItems(HWND alert, const uint8_t* alertTemplate, size_t size);

constexpr int16_t kAlertDialogTemplate = 2021;
constexpr uint16_t kAlertFailureString = 10078;
constexpr uint16_t kNoMnemonicString1 = 82;
constexpr uint16_t kNoMnemonicString2 = 83;

// What the alerts need of the parts around them; empty ones do nothing.
struct AlertServices {
  // Disables the floating windows and answers their state, to give back.
  std::function<int32_t()> disableFloatingWindows;
  std::function<void(int32_t state)> restoreFloatingWindows;
  // Ends a busy period when one is open and shows the arrow cursor.
  std::function<void()> endBusyPeriod;
};
AlertServices& GetAlertServices();

// Fills the failure layer's alert hooks and the engine's alert hook.
void RegisterAlertServices();
