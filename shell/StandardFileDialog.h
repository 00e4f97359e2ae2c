#pragma once
// The one routine behind every open and save dialog of the program, over the
// platform's common dialogs, and the small helpers around it.
#include <cstddef>
#include <cstdint>

#include "platform/Menu.h"

// Dialog types: 0, 1, 2, 3 open; 4, 5, 8, 15 (and any other) save.
// `fileTypeMenu` holds one item per file type, "Name (*.ext;*.ex2)".
// `position` is the 0-based item of the menu in and out; `path` (of
// `pathSize` bytes, 4,096 for documents) holds the initial path and receives
// the chosen one. Answers the number of files chosen (0 when cancelled);
// several paths follow each other in `path`, each ended by a zero byte.
int RunStandardFileDialog(int16_t type, HMENU fileTypeMenu, int16_t* position, const char* title,
                          char* path, size_t pathSize);
