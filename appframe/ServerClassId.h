#pragma once
// The document server's fixed class id, in both of its forms: the braced
// text of the registry (and of the clipboard format named after it) and the
// value the object model compares.
#include "platform/ole/Com.h"

constexpr const char* kServerClassId = "{6C756D69-6372-6166-7465-722E496D6167}";
constexpr CLSID kServerClsid{0x6C756D69, 0x6372, 0x6166, {0x74, 0x65, 0x72, 0x2E, 0x49, 0x6D, 0x61, 0x67}};
