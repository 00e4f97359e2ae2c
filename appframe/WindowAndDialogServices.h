#pragma once
// Small services between the Win32 windows and the framework: the window
// that holds controls outside any window, framework windows run as modal
// dialogs, the commands context menu, the OLE clipboard object, opening a
// file with a given format, and a few utilities. Installed at start-up.
#include <cstdint>
#include <string>

#include "platform/user/WindowTypes.h"

class TBaseDocument;

// The hidden window of the main frame that holds the Win32 windows of
// controls outside any window (made on first use).
HWND ControlHoldingWindow();

// Without a menu, one made from the command set of the Commands palette
// (greyed where a command is not enabled), tracked at the screen point.
void ShowCommandsContextMenu(HMENU menu, POINT screen);
// The first title of the frame's menu bar is a maximised document's system menu.
bool MenuBarHasSystemItem();

// The data object last put on the OLE clipboard, which it is put on (null
// empties the OLE clipboard).
void SetOleClipboardObject(void* dataObject);
void* GetOleClipboardObject();
// The remembered object is forgotten and the OLE clipboard left as it is
// (the clip handed over at quit stays there).
void ForgetOleClipboardObject();

// Opens the file with the format (an EPS file the EPS format cannot read is
// tried once more with the default format); null when it cannot be opened.
TBaseDocument* OpenFileWithFormat(const std::string& path, int16_t format);

void RefreshInfoPalette();
void RestoreStoredCursor();
int64_t CurrentTimeSeconds();
// high when low is not below it, else the larger of a and low.
int32_t ClampValue(int32_t a, int32_t low, int32_t high);
// The height of the text wrapped to the width in the current port's font.
int16_t MeasureWrappedTextHeightLeftAligned(const char* text, int32_t length, int16_t width);

// Fills the framework's control, window and modal services and the application frame's
// floating-window hooks with these services.
void InstallWindowAndDialogServices();
