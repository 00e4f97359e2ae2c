/*
 * Keeps one process-wide version number, which SetReportedVersion replaces and GetVersion returns.
 */
#include "platform/kernel/WindowsVersion.h"

namespace {
// Windows NT 4.0, build 1381.
DWORD gVersion = 0x00000004u | (1381u << 16);
}  // namespace

DWORD GetVersion() { return gVersion; }
void SetReportedVersion(DWORD version) { gVersion = version; }
