#pragma once
// The program entry: the single-instance guard and the command-line
// hand-over, start-up in its fixed order, the application frame's window classes, and
// shut-down.
#include <string>

#include "platform/user/WindowManager.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
// What WinMain answers when KQ1.DLL or KQ2.DLL cannot be loaded.
constexpr int kMissingResourcesStatus = 3;
// The host's arguments as the program's command line: each joined by a blank,
// a host path (starting with '/', or a relative one that exists) in its
// program form, other text as it is.
std::string ProgramCommandLine(int argc, char** argv);

// True when this process must end (another instance runs and was told).
bool CheckSingleInstance(const std::string& commandLine);
// One round of the protocol: -1 end, 0 retry, 1 first instance, 2 handed over.
int SingleInstanceCheckOnce(const std::string& commandLine);
// Posts the first document path (with "-p " in front when printing) to the
// running frame as a global atom in message 1547; always true.
bool HandCommandLineToInstance(HWND frame, const std::string& commandLine);
// The running frame (a window of the frame class), brought to the front.
HWND ActivateRunningFrame();
// Cuts the text at the first "-Embedding" and sets the embedding flag.
bool TakeEmbeddingFlag(char* text);
// "-t" given as an argument of its own.
bool HasTestModeSwitch(const std::string& commandLine);
void RegisterWindowClasses();
// The document server's class factory made and registered with the object
// model (the server's state afresh), then the program's own clipboard
// format; false only when the object model refused the class factory.
bool RegisterClassFactory();
constexpr const char* kPrivateClipboardFormatName = "Velna Lumicrafter Image";
// The number of that format; 0 before start-up registered it.
UINT PrivateClipboardFormat();
void UpdateSystemColors();
void FreeSharedGdiObjects();
// The light and dark greys of the display and the brush of the first.
COLORREF LightGreyColor();
COLORREF DarkGreyColor();
HBRUSH GreyBackgroundBrush();
// A new solid brush of the UI grey becomes the program's background brush
// (the one before it is deleted); answers it.
HBRUSH MakeUiBackgroundBrush();
