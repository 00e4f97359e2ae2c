#pragma once
// The global atom table: strings of under 256 characters, compared without
// regard to case, counted by references.
#include "platform/kernel/Win32Types.h"

using ATOM = WORD;

ATOM GlobalAddAtom(LPCSTR text);
ATOM GlobalFindAtom(LPCSTR text);
ATOM GlobalDeleteAtom(ATOM atom);  // 0 on success, else the atom
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);
