/*
 * Keeps a last-error code for each thread separately, starting at zero.
 */
#include "platform/kernel/Win32Types.h"

namespace {
thread_local DWORD gLastError = 0;
}

DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD error) { gLastError = error; }
