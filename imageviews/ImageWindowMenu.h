#pragma once
// The open image windows listed at the end of the View menu (menu 8), and
// the same list that the size dialogs show to copy a document's size.
#include <cstdint>

class TImageDocument;

constexpr int16_t kViewMenuId = 8;
constexpr int32_t kZoomInCommand = 10057;
constexpr int32_t kZoomOutCommand = 10058;

// The application's set-up of the View menu: the window list, and Zoom In
// and Zoom Out enabled while the active image view can zoom further.
void SetupViewMenu();
// The View menu's commands for the active image view: a listed window comes
// forward, zoom in and out go one step keeping the centre. False for others.
bool DoViewMenuCommand(int32_t command);

// The application's menu set-up: "&1 title", "&2 title" ... after a
// separator, the active view's item checked; with no window listed the
// stagger of new windows starts again.
void BuildImageWindowList();
// A listed item was chosen: its window comes forward. False for other commands.
bool SelectImageWindowByCommand(int32_t command);
// The list with the documents' titles, the front document's item checked.
void BuildWindowMenu(TImageDocument* frontDocument);
// The document whose first view carries the command (null for 0 and above).
TImageDocument* FindDocumentByWindowId(int32_t command);
