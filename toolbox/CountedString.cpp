/*
 * Edits length-prefixed, zero-terminated text in fixed storage. The editing methods finish through
 * SetLength, which keeps the length byte and the terminator in step, and they cut their input
 * before moving bytes, so nothing is written past the storage. Terminated input is measured first
 * and then handled as a view, with null counting as empty. The free functions build on these
 * methods: FindMarkedToken yields the start and tail that ReplaceCountedSubstring takes.
 */
#include "toolbox/CountedString.h"

#include <algorithm>
#include <cstring>

#include "toolbox/CountedStringServices.h"

namespace {

std::size_t TerminatedLength(const char* text) { return text ? std::strlen(text) : 0; }

// Windows-1252 upper case, as the system's upper-casing gives it.
uint8_t UpperCase1252(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 0x20);
  // Lower-case letters here lie 0x20 above their capitals. 0xF7 is the division sign and has no
  // capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return uint8_t(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

}  // namespace

CountedString::CountedString(std::string_view text) : CountedString() { Append(text); }

void CountedString::SetLength(int length) {
  length = std::clamp(length, 0, kMaxLength);
  bytes_[0] = uint8_t(length);
  // At length 255 the terminator lands at index 256, the last byte of the storage.
  bytes_[length + 1] = 0;
}

void CountedString::SetFromTerminated(const char* text) {
  // Zeroes character 1 before the text is measured, so passing this string's own Text() would give
  // an empty string.
  SetLength(0);
  Append(std::string_view(text, TerminatedLength(text)));
}

void CountedString::SetFromTerminatedOrEmpty(const char* text) {
  if (text == nullptr) {
    SetLength(0);
    return;
  }
  SetFromTerminated(text);
}

CountedString CountedString::FromFourCharCode(FourCharCode code) {
  return CountedString(FourCCText(code));
}

void CountedString::FromTerminatedInPlace() {
  const uint8_t* start = bytes_.data();
  // Without a zero in the first 255 bytes, all 255 are taken as text.
  const void* end = std::memchr(start, 0, kMaxLength);
  int length = end ? int(static_cast<const uint8_t*>(end) - start) : kMaxLength;
  // The text moves up one byte before SetLength writes the length over byte 0; the other order
  // would destroy the first character.
  std::memmove(bytes_.data() + 1, bytes_.data(), std::size_t(length));
  SetLength(length);
}

CountedString CountedString::FromBytes(std::span<const uint8_t> buffer, std::size_t offset,
                                       std::size_t count) {
  CountedString result;
  // Also keeps the subtraction below from wrapping round.
  if (offset >= buffer.size()) return result;
  count = std::min({count, buffer.size() - offset, std::size_t(kMaxLength)});
  result.Append(std::string_view(reinterpret_cast<const char*>(buffer.data() + offset), count));
  return result;
}

void CountedString::CopyTerminated(std::span<char> destination) const {
  if (destination.empty()) return;
  // One byte is held back for the terminator: "Hello" into 4 bytes gives "Hel".
  std::size_t n = std::min(std::size_t(Length()), destination.size() - 1);
  std::memcpy(destination.data(), Text(), n);
  destination[n] = 0;
}

CountedString CountedString::Concat(const CountedString& a, const CountedString& b) {
  CountedString result = a;
  result.Append(b);
  return result;
}

CountedString CountedString::PlusTerminated(const CountedString& a, const char* b) {
  CountedString result = a;
  result.AppendTerminated(b);
  return result;
}

CountedString CountedString::TerminatedPlusCounted(const char* a, const CountedString& b) {
  CountedString result;
  result.SetFromTerminated(a);
  result.Append(b);
  return result;
}

void CountedString::Append(std::string_view text) {
  int length = Length();
  // With 250 characters present, 5 of a 10-character text are added. The move tolerates overlap,
  // so a string can be appended to itself.
  int n = std::min(int(text.size()), kMaxLength - length);
  std::memmove(bytes_.data() + 1 + length, text.data(), std::size_t(n));
  SetLength(length + n);
}

void CountedString::AppendTerminated(const char* text) {
  Append(std::string_view(text, TerminatedLength(text)));
}

void CountedString::AppendChar(char c) { Append(std::string_view(&c, 1)); }

void CountedString::Delete(int position, int count) {
  int length = Length();
  if (position <= 0 || count <= 0 || position > length) return;
  // Comparing with the remaining length avoids overflow for a huge count. In a string of 5,
  // position 3 with count 3 cuts to 2 characters, while count 2 moves the last one down.
  if (count > length - position) {
    SetLength(position - 1);
    return;
  }
  std::memmove(&bytes_[position], &bytes_[position + count], std::size_t(length - position - count + 1));
  SetLength(length - count);
}

void CountedString::Insert(std::string_view text, int position, int limit) {
  int length = Length();
  limit = std::min(limit, kMaxLength);
  position = std::max(position, 1);
  if (position > length + 1) {
    if (limit <= length) return;
    position = length + 1;
  }
  // Past this point the limit applies to the whole result, so even an empty insertion shortens a
  // string that is longer than the limit.
  if (position > limit) return;
  int inserted = std::min(int(text.size()), limit - position + 1);
  int tail = length - position + 1;
  // Inserting "XY" at 3 in "abcdef" with limit 6 keeps 2 of the 4 tail characters and gives
  // "abXYcd".
  int keptTail = std::max(0, std::min(tail, limit - (position + inserted) + 1));
  // The text may lie inside this string: keep a copy before moving.
  std::string copy(text.substr(0, std::size_t(inserted)));
  // The tail must move before the new text is written over its old place.
  std::memmove(&bytes_[position + inserted], &bytes_[position], std::size_t(keptTail));
  std::memcpy(&bytes_[position], copy.data(), std::size_t(inserted));
  SetLength(position - 1 + inserted + keptTail);
}

void CountedString::InsertTerminated(const char* text, int position, int limit) {
  Insert(std::string_view(text, TerminatedLength(text)), position, limit);
}

int CountedString::Find(std::string_view needle, int start) const {
  if (needle.empty()) return 0;
  start = std::max(start, 1);
  if (start > Length()) return 0;
  std::size_t found = View().find(needle, std::size_t(start - 1));
  return found == std::string_view::npos ? 0 : int(found) + 1;
}

int CountedString::FindTerminated(const char* needle, int start) const {
  return Find(std::string_view(needle, TerminatedLength(needle)), start);
}

void CountedString::Uppercase() {
  for (int i = 1; i <= Length(); ++i) bytes_[i] = UpperCase1252(bytes_[i]);
}

bool ReplaceCountedSubstring(CountedString& s, const CountedString& r, int position, int tail) {
  if (position < 1) return false;
  // Nothing lies outside the marked part, so the replacement is the whole result.
  if (tail == 0) {
    s = r;
    return true;
  }
  s.Delete(position, s.Length() - tail);
  s.Insert(r, position, CountedString::kMaxLength);
  return true;
}

bool FindMarkedToken(CountedString& s, int& start, int& tail) {
  if (s.IsEmpty()) {
    start = 1;
    tail = 0;
    return true;
  }
  int open = s.Find("<<<");
  if (open == 0) return false;
  // Removing the marker puts the marked text at the marker's own position, so open serves as
  // start.
  s.Delete(open, 3);
  start = open;
  int close = s.Find(">>>");
  if (close != 0) {
    s.Delete(close, 3);
    // "Save <<<x>>> now" becomes "Save x now" with start 6, close 7 and tail 10 + 6 - 7 = 9, so
    // the replacement deletes 10 - 9 = 1 character.
    tail = s.Length() + start - close;
  } else {
    // Without a closing marker the marked part runs to the end, and just the characters before it
    // count as tail.
    tail = start - 1;
  }
  return true;
}

void TrimCountedStringBlanks(CountedString& s) {
  int length = s.Length();
  while (length > 0 && s.At(length) == ' ') --length;
  s.SetLength(length);
  int leading = 0;
  while (leading < length && s.At(leading + 1) == ' ') ++leading;
  // A string of blanks is already empty here, and deleting 0 characters does nothing.
  s.Delete(1, leading);
}

void TruncateCountedString(CountedString& s, int n) {
  if (n < 0) n = 0;
  if (n >= s.Length()) return;
  // A lead byte as the last kept character would lose its second half, so it goes too.
  if (n > 0 && IsLeadByteAt(s, n)) --n;
  s.SetLength(n);
}

void PathBesideDocumentFile(const CountedString& documentFileName, CountedString& name) {
  std::size_t slash = documentFileName.View().rfind('\\');
  if (slash == std::string_view::npos) return;
  // "C:\Docs\a.doc" and "b.tmp" give "C:\Docs\b.tmp". If the result would pass 255 characters, the
  // end of the name is lost.
  CountedString path(documentFileName.View().substr(0, slash + 1));
  path.Append(name);
  name = path;
}
