/*
 * Decides what the status bar's texts should be and when they need to change. The data comes from
 * the callbacks in StatusSources, an empty one leaving its default, while StatusItems remembers
 * what was last shown. The help text and the information field are compared with that memory, so
 * unchanged values are not sent again. Setting the status text through SetStatusTextNow also
 * starts the period in which StatusTextAgeOrRefresh holds progress back.
 */
#include "appframe/StatusText.h"

#include <algorithm>

#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "platform/kernel/Clock.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StatusBar.h"
#include "appframe/Win32Services.h"
#include "toolbox/SizeText.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kSizeTextsList = 1014;
constexpr uint16_t kSizeSeparatorItem = 28;
constexpr DWORD kProgressHoldOff = 501;
constexpr int32_t kModalToolHelpId = 1488;
constexpr int32_t kToolHelpBase = 1000;
constexpr int32_t kToolHelpStride = 7;

// The values in shown count only while valuesShown is true, so a first pair of 0 and 0 is still
// written. A lastHelpId of -1 means that no help is displayed.
struct StatusItems {
  DWORD textTime = 0;
  int32_t lastHelpId = -1;
  bool valuesShown = false;
  int32_t shown[2] = {0, 0};
  int16_t choice = 0;
};

StatusItems& Items() {
  static StatusItems items;
  return items;
}

std::string SizeText(int32_t bytes) {
  // A composite too big to count in 32 bits comes as -1.
  return FormatByteSize(uint64_t(bytes < 0 ? INT32_MAX : bytes)).ToString();
}

// A string of the first library with at least two characters, or "".
std::string HelpString(int32_t id) {
  // String ids have 16 bits; the -1 for no help is also turned away here.
  if (id < 0 || id > 0xFFFF) return {};
  std::string text = LibraryText(unsigned(id), 255, "");
  return text.size() >= 2 ? text : std::string();
}

}  // namespace

StatusSources& GetStatusSources() {
  static StatusSources sources;
  return sources;
}

void ResetStatusItems() { Items() = StatusItems{}; }

void SetStatusTextNow(const CountedString* text) {
  const std::string value = text != nullptr ? text->ToString() : std::string();
  SetStatusText(text != nullptr ? value.c_str() : nullptr);
  // Clearing the text restarts the hold-off too.
  Items().textTime = GetTickCount();
}

LRESULT StatusTextAgeOrRefresh(int16_t progress) {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const DWORD passed = GetTickCount() - Items().textTime;
  if (passed < kProgressHoldOff) return LRESULT(passed);
  return SetStatusProgress(progress);
}

std::string UpdateStatusHelpText() {
  StatusSources& sources = GetStatusSources();
  StatusItems& items = Items();
  if (!sources.statusHelpDisplayActive || !sources.statusHelpDisplayActive()) {
    // Forgetting the id makes a tool's help go out again once the display is active.
    items.lastHelpId = -1;
    if (sources.showStatusHelp) sources.showStatusHelp({});
    return {};
  }
  // No tool of the program carries a command number of its own: the help
  // is the current tool's.
  int32_t id = -1, base = -1;
  if (const int32_t tool = sources.currentToolNumber ? sources.currentToolNumber() : -1; tool >= 0) {
    base = kToolHelpBase + kToolHelpStride * tool;
    if (tool == 10 && InModalState()) {
      id = kModalToolHelpId;
    } else {
      // Each tool owns seven consecutive strings, the first for no modifier key. For tool 3 the
      // base is 1021: Shift gives variant 2 and id 1022, Alt 1023, Control 1024, Shift+Alt 1025.
      // All three keys add up to 9, are capped at 7 and give 1027, just below tool 4's 1028.
      int variant = 0;
      if (IsKeyDown(VK_SHIFT)) variant += 2;
      if (IsKeyDown(VK_MENU)) variant += 3;
      if (IsKeyDown(VK_CONTROL)) variant += 4;
      variant = std::min(variant, 7);
      id = base + (variant != 0 ? variant - 1 : 0);
    }
  }
  if (id == items.lastHelpId) return id < 0 ? std::string() : HelpString(id);
  std::string text = id >= 0 ? HelpString(id) : std::string();
  // A key combination without a text of its own shows the tool's plain help.
  if (text.empty() && base >= 0) text = HelpString(base);
  items.lastHelpId = id;
  if (sources.showStatusHelp) sources.showStatusHelp(text);
  return text;
}

int32_t LastStatusHelpId() { return Items().lastHelpId; }

void SetStatusDisplayChoice(int16_t choice) { Items().choice = choice; }
int16_t StatusDisplayChoice() { return Items().choice; }

void UpdateStatusBarInfo(TWindow* window) {
  StatusItems& items = Items();
  StatusSources& sources = GetStatusSources();
  if (window == nullptr) {
    if (items.valuesShown) {
      items.valuesShown = false;
      SetStatusBarText("");
    }
    return;
  }
  int32_t first = 0, second = 0;
  switch (items.choice) {
    case 0: {
      TBaseDocument* document = window->GetDocument();
      if (sources.documentMemorySize) first = sources.documentMemorySize(document);
      if (sources.documentPixelMemory) second = sources.documentPixelMemory(document);
      break;
    }
    case 1:
      if (sources.vmTotalBytes) sources.vmTotalBytes(first, second);
      break;
    case 2:
      // Marking the values as not shown makes the field be written afresh when the choice returns
      // to 0 or 1.
      items.valuesShown = false;
      return;
    default:
      break;
  }
  if (items.valuesShown && items.shown[0] == first && items.shown[1] == second) return;
  items.valuesShown = true;
  items.shown[0] = first;
  items.shown[1] = second;
  std::string text = SizeText(first);
  // A second value of -1 drops the separator and the second size; 0 is still shown.
  if (second != -1) text += IndexedString(kSizeTextsList, kSizeSeparatorItem) + SizeText(second);
  SetStatusBarText(text.c_str());
}
