#include "platform/kernel/WindowsVersion.h"

namespace {
DWORD gVersion = 0x80000004u | (950u << 16);
}  // namespace

DWORD GetVersion() { return gVersion; }
void SetReportedVersion(DWORD version) { gVersion = version; }
