#pragma once
// The 'VIEW' template resource: an int16 record count, then one record per
// view in creation order. Integers are little-endian; a four-character code
// is a 32-bit little-endian integer (first character in the high byte).
//
// The common part of a record (the class's own fields follow it):
//   0  superview identifier (four blanks: the parent given to the builder)
//   4  identifier
//   8  location v, h      12  size v, h             (int16 each)
//  16  vertical sizing    18  horizontal sizing     (low 3 bits)
//  20  shown (bit 0)      22  enabled (bit 0)
//  24  help context id (int32)
//  28  class signature
//  32  class name: length byte k, then k characters (k = 0: by signature)
#include <cstdint>

#include "toolbox/CountedString.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/ShortRect.h"

class TStreamBase;

constexpr FourCharCode kViewResourceType = FourCC("VIEW");
constexpr int32_t kViewRecordSignatureOffset = 28;

struct ViewRecordHeader {
  FourCharCode superviewID = kNoFourCC;
  FourCharCode identifier = kNoFourCC;
  ShortPoint location;
  ShortPoint size;
  int32_t verticalSizing = 0;
  int32_t horizontalSizing = 0;
  bool shown = false;
  bool enabled = false;
  int32_t helpContext = 0;
  FourCharCode signature = kNoFourCC;
  CountedString className;
};

// Little-endian fields of a template stream.
int16_t ReadTemplateShort(TStreamBase* stream);
int32_t ReadTemplateLong(TStreamBase* stream);
FourCharCode ReadTemplateCode(TStreamBase* stream);
CountedString ReadTemplateString(TStreamBase* stream);

// The whole common part of a record, from the stream's position.
ViewRecordHeader ReadViewRecordHeader(TStreamBase* stream);
