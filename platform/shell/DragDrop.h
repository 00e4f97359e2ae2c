#pragma once
// Files dropped on a window from outside the program: the WM_DROPFILES
// record and its queries, and the drop itself for tests and the display.
#include <string>
#include <vector>

#include "platform/user/WindowTypes.h"

struct DropRecord;
using HDROP = DropRecord*;

// index 0xFFFFFFFF: the number of files. With a null buffer the length of
// the path; else the path copied (cut to size - 1) and its length. 0 for a
// bad record or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the window that got it.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the record; the window that got WM_DROPFILES calls it.
void DragFinish(HDROP drop);

// Drops the files (paths in the program's own form) at a screen point: the
// window there, or its nearest ancestor that accepts dropped files
// (DragAcceptFiles), is posted WM_DROPFILES with a new record. False when no
// window there accepts them (nothing is posted).
bool InjectFileDrop(POINT screen, const std::vector<std::string>& paths);
// Records not yet finished (tests).
int OpenDropRecords();
