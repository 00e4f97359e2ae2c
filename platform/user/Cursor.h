#pragma once
// Mouse cursors: the system's shapes and cursor resources of modules. The
// cursor shown is kept as a handle that tests can read back, with the name
// of its shape.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "platform/kernel/Module.h"

struct HICON__;
using HCURSOR = HICON__*;  // the same type as the window system's HCURSOR

// instance null: a system cursor (IDC_ARROW, IDC_WAIT ...); otherwise a
// cursor resource of the module. Loading the same cursor twice answers the
// same handle. Null when there is no such cursor.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// Shows the cursor (null: none); answers the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The shown cursor's display count; the cursor is visible while it is 0 or more.
int ShowCursor(BOOL show);
int GetCursorDisplayCount();

// What a cursor handle shows: "arrow", "wait", "ibeam", "cross" ... for the
// system shapes, "resource <id>" for a cursor resource, "" for none.
std::string CursorShapeName(HCURSOR cursor);
// How many times SetCursor has been called (tests see a refresh).
int CursorChangeCount();

// The picture of a cursor resource, rows from the top, one value a pixel:
// 0 black, 1 white, 2 transparent, 3 the screen inverted.
struct CursorPicture {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<uint8_t> pixels;
};
// False for a system cursor or a resource that is not a 1-bit cursor.
bool GetCursorPicture(HCURSOR cursor, CursorPicture& picture);
