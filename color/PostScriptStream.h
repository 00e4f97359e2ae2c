#pragma once
// Where PostScript text goes: the print and EPS output of the file formats
// gives its stream to the colour parts that describe their own settings in
// PostScript (halftone screens and their spot functions).
#include <cstdint>
#include <string_view>

class PostScriptStream {
 public:
  virtual ~PostScriptStream() = default;
  // A decimal integer, no separator.
  virtual void PostScriptWriteInteger(int32_t value) = 0;
  // Text as it stands, no line end.
  virtual void PostScriptWriteString(std::string_view text) = 0;
  // Text and a line end.
  virtual void PostScriptWriteLine(std::string_view text) = 0;
  virtual void PostScriptWriteBytes(int32_t count, const uint8_t* bytes) = 0;
  virtual void PostScriptWriteLineEnd() = 0;
};
