#pragma once
// The status bar's texts kept up to date by the application frame: the status text with
// the time it was set, the progress value that may replace it, the status
// help text of the tool under the cursor and the information field with
// the sizes of the current image's document or of the virtual memory.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/user/WindowTypes.h"
#include "toolbox/CountedString.h"

class TBaseDocument;
class TWindow;

// What the status items ask of the image documents, the virtual memory and
// the tools; each part registers its entry. Empty entries answer 0, none or
// -1 as noted.
struct StatusSources {
  // The application's current image window (null).
  std::function<TWindow*()> currentImageWindow;
  // Bytes of the composite image, -1 above 2^31 - 1 (0).
  std::function<int32_t(TBaseDocument* document)> documentMemorySize;
  // Bytes of all the document's planes (0).
  std::function<int32_t(TBaseDocument* document)> documentPixelMemory;
  // The virtual-memory total and the second total (0, 0).
  std::function<void(int32_t& total, int32_t& second)> vmTotalBytes;
  // Whether a status help display is active (false), and the text it shows.
  std::function<bool()> statusHelpDisplayActive;
  std::function<void(const std::string& text)> showStatusHelp;
  // The number of the current tool (-1: none).
  std::function<int32_t()> currentToolNumber;
};
StatusSources& GetStatusSources();

// Sets the status text (null: none) and records when.
void SetStatusTextNow(const CountedString* text);
// Fewer than 501 ms after the status text was set: the milliseconds passed;
// else the progress value goes to the bar and its answer is returned.
LRESULT StatusTextAgeOrRefresh(int16_t progress);
// The help text of the tool under the cursor, handed to the status help display.
std::string UpdateStatusHelpText();
int32_t LastStatusHelpId();
// The information field: document sizes (0), scratch sizes (1) or
// efficiency (2, left to the size readouts).
void UpdateStatusBarInfo(TWindow* window);
void SetStatusDisplayChoice(int16_t choice);
int16_t StatusDisplayChoice();
// Forgets the shown values and the recorded time (start-up, tests).
void ResetStatusItems();
