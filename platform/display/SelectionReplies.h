#pragma once
// What another program's replies in the selection protocol hold, read from
// the property values as Xlib hands them over, without a display: the value
// of a property in bytes, the atoms of a TARGETS list or a drop's type list,
// a TIMESTAMP, and an answer put together from its increments (INCR). Every
// value comes from another program and may claim anything: a type, a format
// of 8, 16 or 32 bits (or none of them), any number of items.
#include <cstddef>
#include <cstdint>
#include <vector>

// Atoms as Xlib passes them (an unsigned long, 0 for none).
using SelectionAtom = unsigned long;

// The bytes a property value of count items of the format takes in the
// memory Xlib hands over: 32-bit items come as longs, 16-bit ones as shorts,
// any other format as bytes. False when the size does not fit.
bool PropertyValueSize(int format, unsigned long count, size_t& size);

// The number of 32-bit units to ask for to read a value of which `after`
// bytes are left; false when it is larger than the largest value taken.
bool PropertyReadLength(unsigned long after, size_t largest, long& units);

// The atoms of a list value (TARGETS, a drop's type list) as Xlib hands it:
// only a value of 32-bit items is a list (its items are longs); any other
// gives none. A trailing part shorter than an item is ignored.
std::vector<SelectionAtom> AtomsOfValue(int format, const uint8_t* data, size_t size);
// Whether such a list value names the atom.
bool ValueNamesAtom(int format, const uint8_t* data, size_t size, SelectionAtom atom);

// The time a TIMESTAMP value says (its first 32-bit item); 0 when it has none.
long TimestampOfValue(int format, const uint8_t* data, size_t size);

// An answer read from another program: whole in one value, or in increments
// after a value of the INCR type. Each increment is added as it comes; an
// empty one ends the answer. The type and format of the answer are those of
// the value that ends it, as the increments carry them.
class SelectionAnswer {
 public:
  enum class Step { kMore, kWhole, kTooLarge };

  SelectionAnswer(SelectionAtom incr, size_t largest) : incr_(incr), largest_(largest) {}

  // The first value of the answer: whole, or the announcement of increments.
  Step First(SelectionAtom type, int format, std::vector<uint8_t> value);
  // The next increment.
  Step Next(SelectionAtom type, int format, const std::vector<uint8_t>& value);

  bool Incremental() const { return incremental_; }
  SelectionAtom Type() const { return type_; }
  int Format() const { return format_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  SelectionAtom incr_;
  size_t largest_;
  bool incremental_ = false;
  SelectionAtom type_ = 0;
  int format_ = 0;
  std::vector<uint8_t> bytes_;
};
