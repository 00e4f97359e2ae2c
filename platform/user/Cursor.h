#pragma once
// Mouse cursors: the system's shapes and cursor resources of modules. The
// cursor shown is kept as a handle that tests can read back, with the name
// of its shape.
#include <string>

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

// What a cursor handle shows: "arrow", "wait", "ibeam", "cross" ... for the
// system shapes, "resource <id>" for a cursor resource, "" for none.
std::string CursorShapeName(HCURSOR cursor);
// How many times SetCursor has been called (tests see a refresh).
int CursorChangeCount();
