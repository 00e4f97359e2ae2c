#pragma once
// Files dropped on a window from outside the program: the dropped-files
// block (the DROPFILES layout, in global memory) and its queries, the
// WM_DROPFILES message that carries it, and the drop itself for tests and
// the display.
#include <string>
#include <vector>

#include "platform/kernel/GlobalMemory.h"
#include "platform/user/WindowTypes.h"

// A global block: a 20-byte header (offset of the names, the drop point,
// whether the point is in the non-client area, whether the names are wide
// characters), then the names, each ended by a zero byte, and one more zero
// byte after the last. The names are in the program's own form (UTF-8).
using HDROP = HANDLE;
constexpr UINT CF_HDROP = 15;

// A new block of the paths dropped at the point (client coordinates of the
// window that takes them); null when there is no memory.
HDROP MakeDropFiles(const std::vector<std::string>& paths, POINT point);
// index 0xFFFFFFFF: the number of files. With a null buffer the length of
// the path; else the path copied (cut to size - 1) and its length. 0 for a
// bad block or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the window that got it.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the block; the window that got WM_DROPFILES calls it.
void DragFinish(HDROP drop);

// Drops the files (paths in the program's own form) at a screen point: the
// window there, or its nearest ancestor that accepts dropped files
// (DragAcceptFiles), is posted WM_DROPFILES with a new block. False when no
// window there accepts them (nothing is posted).
bool InjectFileDrop(POINT screen, const std::vector<std::string>& paths);
// Blocks posted by InjectFileDrop and not yet finished (tests).
int OpenDropRecords();
