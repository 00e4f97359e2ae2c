/*
 * Decodes template fields from a stream byte by byte, so the result does not depend on the
 * machine's own byte order or alignment.
 */
#include "framework/views/ViewTemplate.h"

#include "framework/streams/Stream.h"

int16_t ReadTemplateShort(TStreamBase* stream) {
  uint8_t b[2];
  stream->Read(b, 2);
  // Low byte first: bytes 34 12 give 0x1234, and FF FF gives -1 after the signed cast.
  return int16_t(uint16_t(b[0] | (b[1] << 8)));
}

int32_t ReadTemplateLong(TStreamBase* stream) {
  uint8_t b[4];
  stream->Read(b, 4);
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

FourCharCode ReadTemplateCode(TStreamBase* stream) { return FourCharCode(ReadTemplateLong(stream)); }

CountedString ReadTemplateString(TStreamBase* stream) {
  CountedString s;
  uint8_t length = 0;
  stream->Read(&length, 1);
  // The characters start at byte 1 because byte 0 is left for the length.
  if (length > 0) stream->Read(s.Bytes() + 1, length);
  s.SetLength(length);
  return s;
}

ViewRecordHeader ReadViewRecordHeader(TStreamBase* stream) {
  ViewRecordHeader h;
  h.superviewID = ReadTemplateCode(stream);
  h.identifier = ReadTemplateCode(stream);
  h.location.v = ReadTemplateShort(stream);
  h.location.h = ReadTemplateShort(stream);
  h.size.v = ReadTemplateShort(stream);
  h.size.h = ReadTemplateShort(stream);
  // The mask keeps the code between 0 and 7; a stored 12 becomes 4.
  h.verticalSizing = ReadTemplateShort(stream) & 7;
  h.horizontalSizing = ReadTemplateShort(stream) & 7;
  h.shown = (ReadTemplateShort(stream) & 1) != 0;
  h.enabled = (ReadTemplateShort(stream) & 1) != 0;
  h.helpContext = ReadTemplateLong(stream);
  h.signature = ReadTemplateCode(stream);
  h.className = ReadTemplateString(stream);
  return h;
}
