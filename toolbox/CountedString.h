#pragma once
// The engine's text: a length byte (0-255), the characters (8-bit
// Windows-1252) and a terminating zero, so that system calls can take the
// text directly. Positions are 1-based: character 1 follows the length byte.
//
// Everything that would make a string longer than 255 characters keeps the
// first 255.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolbox/FourCharCode.h"

class CountedString {
 public:
  static constexpr int kMaxLength = 255;

  CountedString() { bytes_.fill(0); }
  explicit CountedString(std::string_view text);

  int Length() const { return bytes_[0]; }
  bool IsEmpty() const { return bytes_[0] == 0; }
  // Sets the length and writes the terminator; the characters stay.
  void SetLength(int length);
  // The address of character 1; the text is zero-terminated.
  const char* Text() const { return reinterpret_cast<const char*>(&bytes_[1]); }
  char* Text() { return reinterpret_cast<char*>(&bytes_[1]); }
  std::string_view View() const { return {Text(), std::size_t(Length())}; }
  std::string ToString() const { return std::string(View()); }
  // Character at a 1-based position (1..Length()).
  uint8_t At(int position) const { return bytes_[position]; }
  // The whole storage, length byte first: 257 bytes.
  uint8_t* Bytes() { return bytes_.data(); }
  const uint8_t* Bytes() const { return bytes_.data(); }

  bool operator==(const CountedString& other) const { return View() == other.View(); }
  bool operator==(std::string_view other) const { return View() == other; }

  void SetFromTerminated(const char* text);
  // A null text gives the empty string.
  void SetFromTerminatedOrEmpty(const char* text);
  // Four characters, high byte first.
  static CountedString FromFourCharCode(FourCharCode code);
  // The storage holds a zero-terminated text from its first byte (as a
  // system call left it): it becomes this counted string in place.
  void FromTerminatedInPlace();
  // count bytes of the buffer from the offset (as far as the buffer reaches).
  static CountedString FromBytes(std::span<const uint8_t> buffer, std::size_t offset,
                                 std::size_t count);

  void CopyTo(CountedString& destination) const { destination = *this; }
  void CopyToAlt(CountedString& destination) const { destination = *this; }
  // The text with its terminator into a buffer, cut to fit.
  void CopyTerminated(std::span<char> destination) const;

  static CountedString Concat(const CountedString& a, const CountedString& b);
  static CountedString PlusTerminated(const CountedString& a, const char* b);
  static CountedString TerminatedPlusCounted(const char* a, const CountedString& b);
  static CountedString FromTerminatedPlus(const char* a, const CountedString& b) {
    return TerminatedPlusCounted(a, b);
  }

  void Append(const CountedString& text) { Append(text.View()); }
  void Append(std::string_view text);
  void AppendTerminated(const char* text);
  void AppendChar(char c);

  // Position or count 0 or less, or a position beyond the length: nothing.
  // A range reaching past the end cuts the string before the position.
  void Delete(int position, int count);
  // Inserts at position; nothing passes position limit (at most 255). A
  // position beyond the end appends when the limit leaves room.
  void Insert(const CountedString& text, int position, int limit) {
    Insert(text.View(), position, limit);
  }
  void Insert(std::string_view text, int position, int limit);
  void InsertTerminated(const char* text, int position, int limit);
  // 1-based position of the first occurrence at or after start; 0 when
  // absent or when the needle is empty.
  int Find(const CountedString& needle, int start = 1) const { return Find(needle.View(), start); }
  int Find(std::string_view needle, int start = 1) const;
  int FindTerminated(const char* needle, int start = 1) const;
  // As the system upper-cases Windows-1252 text.
  void Uppercase();

 private:
  std::array<uint8_t, 1 + kMaxLength + 1> bytes_;
};

// With tail 0, s becomes a copy of r. Otherwise Length() - tail characters are
// deleted at position (the marked part of a template) and r is inserted there.
// A position below 1 answers false.
bool ReplaceCountedSubstring(CountedString& s, const CountedString& r, int position, int tail);

// Removes the first "<<<" and the first ">>>" after it. start is where the
// marked part begins; tail counts the characters outside it. An empty string
// answers start 1, tail 0, found; a string without "<<<" not found.
bool FindMarkedToken(CountedString& s, int& start, int& tail);

// Removes trailing blanks, then leading blanks.
void TrimCountedStringBlanks(CountedString& s);

// Cuts to n bytes, or to n - 1 where n would split a double-byte character.
void TruncateCountedString(CountedString& s, int n);

// Prefixes the name with the folder of a document's file: the file name up to
// and including its last '\'. A file name without '\' leaves the name alone.
// Used to place companion files next to a document.
void PathBesideDocumentFile(const CountedString& documentFileName, CountedString& name);
