#pragma once
// An enumerator over a fixed list of formats, for the data objects of the
// object model itself (the clipboard's, a drop's).
#include <vector>

#include "platform/ole/DataObject.h"

// With one reference for the caller; null when there is no memory.
IEnumFORMATETC* CreateFormatList(std::vector<FORMATETC> formats);
