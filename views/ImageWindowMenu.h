#pragma once
// The open image windows listed at the end of the View menu (menu 8), and
// the same list that the size dialogs show to copy a document's size.
#include <cstdint>

class TImageDocument;

constexpr int16_t kViewMenuId = 8;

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
