#pragma once
// Writes 'VIEW' template bytes for tests: records with the common fields and
// the class's own fields, little-endian.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/streams/StreamHandle.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/Memory.h"

class ViewTemplateWriter {
 public:
  struct Record {
    FourCharCode superview = kNoFourCC;
    FourCharCode id = kNoFourCC;
    int16_t v = 0, h = 0, height = 10, width = 10;
    int16_t vSizing = 4, hSizing = 4;
    bool shown = true, enabled = true;
    int32_t help = 0;
    FourCharCode signature = FourCC("view");
    std::string className;
  };

  ViewTemplateWriter& Add(const Record& r) {
    ++count_;
    Long(r.superview);
    Long(r.id);
    Short(r.v), Short(r.h), Short(r.height), Short(r.width);
    Short(r.vSizing), Short(r.hSizing), Short(r.shown), Short(r.enabled);
    Long(uint32_t(r.help));
    Long(r.signature);
    String(r.className);
    return *this;
  }
  // A scroller's own fields.
  ViewTemplateWriter& ScrollerFields(bool vertical, bool horizontal, int16_t unitV, int16_t unitH) {
    Short(vertical), Short(horizontal), Long(0), Long(0), Short(unitV), Short(unitH), Short(0), Short(0);
    body_.append(8, '\0');
    return *this;
  }
  // A window's own fields.
  ViewTemplateWriter& WindowFields(int16_t kind, uint16_t options, FourCharCode target, const std::string& title) {
    Short(int16_t(kind)), Short(int16_t(options)), Long(target), String(title);
    return *this;
  }

  // A control's own fields: frame sides, the four flags (bits 0-3), the
  // inset, face, size, colour and font name.
  struct Control {
    int16_t sides = 0;
    uint8_t flags = 0;
    int16_t insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
    int16_t face = 0, size = 12;
    uint16_t red = 0, green = 0, blue = 0;
    std::string font;
  };
  ViewTemplateWriter& ControlFields(const Control& c) {
    Short(c.sides), Long(0);
    for (int bit = 0; bit < 4; ++bit) Short(int16_t((c.flags >> bit) & 1));
    Short(c.insetTop), Short(c.insetLeft), Short(c.insetBottom), Short(c.insetRight);
    Short(c.face), Short(c.size), Short(int16_t(c.red)), Short(int16_t(c.green)), Short(int16_t(c.blue));
    String(c.font);
    return *this;
  }
  // A 16-bit value or a length-prefixed text of a class's own fields.
  ViewTemplateWriter& Value(int16_t v) {
    Short(v);
    return *this;
  }
  ViewTemplateWriter& Text(const std::string& s) {
    String(s);
    return *this;
  }

  std::string Bytes() const {
    std::string out;
    out += char(count_ & 0xFF);
    out += char((count_ >> 8) & 0xFF);
    return out + body_;
  }
  // A handle stream over the bytes (the handle is the caller's to dispose).
  THandleStreamObject* Stream(MemoryHandle& handle) const {
    const std::string bytes = Bytes();
    handle = NewMemoryHandle(int32_t(bytes.size()));
    std::memcpy(HandleData(handle), bytes.data(), bytes.size());
    auto* stream = new THandleStreamObject;
    stream->OpenOn(handle, 0);
    return stream;
  }

 private:
  void Short(int16_t v) {
    body_ += char(v & 0xFF);
    body_ += char((v >> 8) & 0xFF);
  }
  void Long(uint32_t v) {
    for (int i = 0; i < 4; ++i) body_ += char((v >> (8 * i)) & 0xFF);
  }
  void String(const std::string& s) {
    body_ += char(s.size());
    body_ += s;
  }
  int count_ = 0;
  std::string body_;
};
