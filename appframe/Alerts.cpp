/*
 * Shows small modal dialogs described by 'ALRT' templates. RunAlertResource is the centre: it
 * readies the surroundings, copies the template, and hands the copy through DialogBoxParam to
 * AlertDialogProc, which has BuildAlertItems create the controls; then it puts the surroundings
 * back. AlertMessageText walks the same template bytes without opening a window. Parameter texts
 * are shared by all alerts, so SetAlertParameters has to be called before the alert they belong
 * to, and they stay until the next call.
 */
#include "appframe/Alerts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Resource.h"
#include "platform/user/AlertLog.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Dialog.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Static.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/IdleTick.h"
#include "appframe/ModalDialog.h"
#include "appframe/PeriodicTimer.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/UiFonts.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/ResourceManager.h"

namespace {

std::array<CountedString, 4> gParameters;

constexpr UINT kAlertTimerInterval = 1500;

// Reads byte by byte because item records follow strings of any length and may start at odd
// addresses. The bytes 2C 01 give 0x012C, which is 300.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

std::string LibraryString(HMODULE module, uint16_t id) {
  // Zeroed first, so a missing string comes back empty; longer ones are cut at 255 characters.
  char buffer[256] = {};
  LoadString(module, id, buffer, sizeof buffer);
  return buffer;
}

// The resource libraries: those the program entry loaded, or, before it did
// (tests of the parts), those of the resource layer.
HMODULE Library1() { return GetResourceLibrary1() != nullptr ? GetResourceLibrary1() : FirstResourceLibrary(); }
HMODULE Library2() { return GetResourceLibrary2() != nullptr ? GetResourceLibrary2() : SecondResourceLibrary(); }

// The alert template 'ALRT' id, read from the second resource library itself,
// so that alerts work from the first steps of the start-up on: the stored
// resource without its header (flags, and the name when it has one).
std::vector<uint8_t> AlertTemplateBytes(int16_t id) {
  HMODULE library = Library2();
  if (library == nullptr) return {};
  HRSRC found = FindResource(library, MAKEINTRESOURCE(uint16_t(id)), "ALRT");
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(library, found)));
  const size_t size = SizeofResource(library, found);
  if (bytes == nullptr || size < 2) return {};
  size_t start = 2;
  // A named resource has its zero-terminated name after the two flag bytes. With the name "Stop"
  // in bytes 2 to 5 and the zero at 6, the template starts at 7. A name without an end counts as a
  // missing template.
  if (bytes[0] & kStoredResourceNamed) {
    const void* zero = std::memchr(bytes + 2, 0, size - 2);
    if (zero == nullptr) return {};
    start = size_t(static_cast<const uint8_t*>(zero) - bytes) + 1;
  }
  // A copy, because resource memory belongs to the module and RunAlertResource writes the value
  // into the first two bytes.
  return std::vector<uint8_t>(bytes + start, bytes + size);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal gets no end for b and would read past a
  // shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Plain char may be negative, which tolower does not accept, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The lead-byte ranges of Shift-JIS: 0x83 starts a two-byte character, while 0xB1, a half-width
// katakana, stands alone.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Puts "&" in front of the first single-byte character of the text that is
// "0" or above and not used yet, and marks it used.
std::string WithMnemonic(const std::string& text, std::array<bool, 256>& used) {
  const bool doubleByte = GetSystemScriptCode() != 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    // Both bytes are skipped: a trail byte can look like a letter, and an "&" put before it would
    // split the character.
    if (doubleByte && IsLeadByte(c)) {
      ++i;
      continue;
    }
    // The table is shared by the buttons of one alert: "Cancel" becomes "&Cancel", and a following
    // "Continue" finds C taken and becomes "C&ontinue". When no character is free the text stays
    // unmarked.
    if (c >= '0' && !used[c]) {
      used[c] = true;
      return text.substr(0, i) + "&" + text.substr(i);
    }
  }
  return text;
}

// The alert template being shown, for the dialog procedure.
struct AlertCopy {
  std::vector<uint8_t> bytes;
};

}  // namespace

AlertServices& GetAlertServices() {
  static AlertServices services;
  return services;
}

void SetAlertParameters(const CountedString* p0, const CountedString* p1, const CountedString* p2,
                        const CountedString* p3) {
  const CountedString* given[4] = {p0, p1, p2, p3};
  for (int i = 0; i < 4; ++i) gParameters[size_t(i)] = given[i] != nullptr ? *given[i] : CountedString();
}

// Out-of-range numbers are pulled in: -1 reads parameter 0 and 7 reads parameter 3.
const CountedString& AlertParameter(int n) { return gParameters[size_t(std::clamp(n, 0, 3))]; }

std::string SubstituteAlertParameters(const CountedString& text) {
  std::string s = text.ToString();
  for (int n = 0; n < 4; ++n) {
    const std::string marker = std::string("^").append(std::to_string(n));
    const std::string with = gParameters[size_t(n)].ToString();
    // The search goes on behind the inserted text, so a parameter that contains its own marker
    // cannot loop forever. In "Cannot open ^0." with "a.doc", the marker is at 12 and the search
    // resumes at 17. Markers with a higher number inside an inserted text are still replaced by
    // the later passes.
    for (size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at + with.size()))
      s.replace(at, marker.size(), with);
  }
  if (s.size() > 255) s.resize(255);
  return s;
}

std::string AlertMessageText(int16_t id) {
  const std::vector<uint8_t> bytes = AlertTemplateBytes(id);
  // The five header words take 10 bytes; anything shorter has no item count to read.
  if (bytes.size() < 10) return {};
  const int count = int16_t(Read16(bytes.data() + 8));
  const uint8_t* p = bytes.data() + 10;
  const uint8_t* end = bytes.data() + bytes.size();
  std::string said;
  for (int k = 0; k < count; ++k) {
    std::string texts[2];
    for (std::string& text : texts) {
      const void* zero = std::memchr(p, 0, size_t(end - p));
      // A template that breaks off yields the texts gathered so far instead of reading past its
      // end.
      if (zero == nullptr) return said;
      text.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(zero) - p);
      p = static_cast<const uint8_t*>(zero) + 1;
    }
    // Seven words follow the two texts: icon, x, y, width, height and the two halves of the style.
    if (end - p < 14) return said;
    p += 14;
    if (strcasecmp(texts[0].c_str(), "static") != 0 || texts[1].empty()) continue;
    if (!said.empty()) said += ' ';
    said += SubstituteAlertParameters(CountedString(texts[1]));
  }
  return said;
}

bool BuildAlertItems(HWND alert, const uint8_t* data, size_t size) {
  if (data == nullptr || size < 10) return false;
  const int16_t value = int16_t(Read16(data));
  const int width = int16_t(Read16(data + 4));
  const int height = int16_t(Read16(data + 6));
  const int count = int16_t(Read16(data + 8));
  // The template gives the client size, so borders and caption are added. A width of 300 with
  // 3-pixel borders makes 306, and on a 1024-pixel screen x is 359.
  const int outerWidth = width + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int outerHeight =
      height + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME) + 3;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
  // Dividing by 3 leaves one part of the spare height above and two below: a 128-pixel alert on a
  // 768-pixel screen starts at 213.
  const int y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 3;
  SetWindowPos(alert, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  const std::string plain1 = LibraryString(Library1(), kNoMnemonicString1);
  const std::string plain2 = LibraryString(Library1(), kNoMnemonicString2);
  // One table for the whole alert, so that two buttons do not claim the same character.
  std::array<bool, 256> used{};
  const uint8_t* p = data + 10;
  const uint8_t* end = data + size;
  for (int k = 0; k < count; ++k) {
    // Takes the next zero-terminated text and moves p behind it, or fails when no zero is left
    // before the end.
    auto text = [&](std::string& out) {
      const void* zero = std::memchr(p, 0, size_t(end - p));
      if (zero == nullptr) return false;
      out.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(zero) - p);
      p = static_cast<const uint8_t*>(zero) + 1;
      return true;
    };
    std::string className, itemText;
    if (!text(className) || !text(itemText) || end - p < 14) return false;
    const int icon = Read16(p);
    const int ix = int16_t(Read16(p + 2)), iy = int16_t(Read16(p + 4));
    const int iw = int16_t(Read16(p + 6));
    int ih = int16_t(Read16(p + 8));
    // The low word comes first: 0001 and 5000 make the style 0x50000001.
    DWORD style = DWORD(Read16(p + 10)) | (DWORD(Read16(p + 12)) << 16);
    p += 14;

    const bool button = strcasecmp(className.c_str(), "button") == 0;
    if (button) {
      style |= WS_TABSTOP;
      ih = std::max(ih, 23);
      // Captions equal to either of the two library strings, in upper or lower case, keep their
      // text without a mnemonic.
      if (!EqualIgnoringCase(itemText, plain1) && !EqualIgnoringCase(itemText, plain2))
        itemText = WithMnemonic(itemText, used);
    }
    itemText = SubstituteAlertParameters(CountedString(itemText));
    // Turned into a static control that shows the header's value in decimal, whatever text the
    // template gave. RunAlertResource stores -43 as the bytes D5 FF, which read back as a signed
    // word and print as "-43".
    if (strcasecmp(className.c_str(), "useritem") == 0) {
      className = "static";
      char number[16];
      std::snprintf(number, sizeof number, "%hd", value);
      itemText = number;
      ih = std::max(ih, 14);
    }
    // The id k + 1 comes back in WM_COMMAND and becomes the alert's answer, so the first item
    // answers 1.
    HWND control = CreateWindowEx(0, className.c_str(), itemText.c_str(), style | WS_CHILD, ix, iy,
                                  iw, ih, alert, reinterpret_cast<HMENU>(uintptr_t(k + 1)),
                                  nullptr, nullptr);
    if (control == nullptr) return false;
    // Each new control goes behind its predecessors, which keeps the tab order, and the walk that
    // collects the log text, in template order.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetDefaultUIFont()), 0);
    if (button && (style & BS_DEFPUSHBUTTON)) SetFocus(control);
    if (icon != 0)
      SendMessage(control, STM_SETICON,
                  reinterpret_cast<WPARAM>(LoadSystemIcon(MAKEINTRESOURCE(uint16_t(icon)))), 0);
  }
  return true;
}

intptr_t AlertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Looked up before SetModalDialogWindow below replaces it: the caption is borrowed from the
      // dialog the alert covers, or from the frame when there is none.
      HWND source = GetModalDialogWindow();
      if (source == nullptr || !IsWindow(source)) source = GetModalLoopWindows().frame;
      char caption[257] = {};
      if (source != nullptr && IsWindow(source)) GetWindowText(source, caption, sizeof caption);
      SetWindowText(dialog, caption);
      // From here on, an alert raised while this one is up takes it as its owner.
      SetModalDialogWindow(dialog);
      const auto* copy = reinterpret_cast<const AlertCopy*>(lParam);
      if (copy == nullptr || !BuildAlertItems(dialog, copy->bytes.data(), copy->bytes.size())) {
        EndDialog(dialog, 0);
        return FALSE;
      }
      // The log line is the caption and each control's text joined by bars, such as
      // "Caption|Text|&OK".
      std::string texts = caption;
      for (HWND item = GetWindow(dialog, GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
        char text[256] = {};
        GetWindowText(item, text, sizeof text);
        texts += std::string("|") + text;
      }
      LogShownAlert(texts);
      return FALSE;  // the focus is set
    }
    // Every command ends the alert with its control id. Escape arrives as IDCANCEL, which is 2,
    // and so reads as the second item.
    case WM_COMMAND:
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // A system brush, owned by Windows; it must not be deleted.
      return reinterpret_cast<intptr_t>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default: return FALSE;
  }
}

namespace {
// A count rather than a flag, since one alert can come up over another and the inner one's end
// must not clear the outer one's mark.
int gAlertsUp = 0;
}  // namespace

bool AlertIsUp() { return gAlertsUp > 0; }

int RunAlertResource(int16_t id, int16_t value) {
  // Counts from the first preparation to the last restoring step, and the destructor takes the
  // count back however the function is left.
  struct Up {
    Up() { ++gAlertsUp; }
    ~Up() { --gAlertsUp; }
  } up;
  AlertServices& services = GetAlertServices();
  // Remembered before the floating windows and the dialog can move it.
  HWND focus = GetFocus();
  const int32_t floating = services.disableFloatingWindows ? services.disableFloatingWindows() : 0;
  if (services.endBusyPeriod) services.endBusyPeriod();

  HWND frame = GetModalLoopWindows().frame;
  if (frame != nullptr && !IsWindow(frame)) frame = nullptr;
  HWND owner = GetModalDialogWindow();
  if (owner == nullptr || !IsWindow(owner)) owner = frame;
  // DialogBoxParam disables just its owner. When that is a dialog, the frame has to be disabled by
  // hand, but only if it was enabled, so that a frame disabled by someone else stays so
  // afterwards.
  const bool disabledFrame = owner != frame && frame != nullptr && IsWindowEnabled(frame);
  if (disabledFrame) EnableWindow(frame, FALSE);
  SetPeriodicTimerInterval(kAlertTimerInterval);

  int answer = -1;
  AlertCopy copy;
  copy.bytes = AlertTemplateBytes(id);
  if (copy.bytes.size() >= 2) {
    // The value goes in low byte first, as Read16 expects: 300 is stored as 2C 01.
    copy.bytes[0] = uint8_t(value);
    copy.bytes[1] = uint8_t(uint16_t(value) >> 8);
    // The pointer to the local copy is good throughout, because this call returns only when the
    // dialog has ended.
    const INT_PTR result = DialogBoxParam(Library1(), MAKEINTRESOURCE(kAlertDialogTemplate), owner,
                                          &AlertDialogProc, reinterpret_cast<LPARAM>(&copy));
    if (result >= 0) answer = int(result);
  }
  if (answer < 0) {
    HMODULE program = GetProgramInstance() != nullptr ? GetProgramInstance() : ProgramResourceModule();
    std::string text = LibraryString(program, kAlertFailureString);
    // A built-in text, so that something is shown even when the string table cannot be read.
    if (text.empty()) text = "Tessagraf cannot load string resource. Out of memory.";
    MessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONHAND);
  }

  SetPeriodicTimerInterval(kPeriodicTimerInterval);
  // The alert is gone by now; leaving it recorded would make a dead window the first choice as the
  // next alert's owner.
  SetModalDialogWindow(owner);
  // The window that had the focus may have been destroyed while the alert was up.
  if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
  if (services.restoreFloatingWindows) services.restoreFloatingWindows(floating);
  if (disabledFrame && IsWindow(frame)) EnableWindow(frame, TRUE);
  return answer;
}

int ShowAlert(int16_t id) { return ShowAlertWithValue(id, 0); }

int ShowAlertWithValue(int16_t id, int16_t value) {
  // A failed alert has already shown its message box here; the failure raised next is for the
  // caller.
  const int answer = RunAlertResource(id, value);
  if (answer == -1) FailUnimplemented();
  return answer;
}

void RegisterAlertServices() {
  FailureAlertServices& services = FailureServices();
  services.showAlert = [](int16_t alertId, const std::array<std::string, 4>& params, ErrorCode error) {
    CountedString p[4];
    for (size_t i = 0; i < 4; ++i) p[i] = CountedString(params[i]);
    SetAlertParameters(&p[0], &p[1], &p[2], &p[3]);
    // Calls RunAlertResource and not ShowAlert, so an alert that cannot be shown raises no new
    // failure while one is being reported. The error code becomes the value that "useritem" items
    // print.
    RunAlertResource(alertId, error);
  };
  services.runAlert = [](int16_t alertId) { return RunAlertResource(alertId, 0); };
  // Message list 0xFFFF: the application object's own failure alert.
  services.applicationFailureAlert = [](ErrorCode error, MessageNumber message) {
    if (gApplication != nullptr) gApplication->ShowError(error, message);
  };
  services.clearAlertPending = [] { SetErrorAlertPending(false); };
  // The engine's confirmations (ConfirmWithAlertOrFail and its own
  // questions) are alerts like any other.
  GetEngineServiceHooks().showAlertChecked = [](int16_t alertId) { return ShowAlertChecked(alertId); };
}
