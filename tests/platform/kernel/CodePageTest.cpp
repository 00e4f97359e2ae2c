// The program's code page: UTF-8 sequences are characters, every other byte
// a Windows-1252 character of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"

namespace {

std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t at = 0; at < text.size();) out.push_back(NextCodePoint(text, at));
  return out;
}

TEST(CodePage, SequencesAreCharactersAndOtherBytesWindows1252) {
  EXPECT_EQ(GetACP(), CP_UTF8);
  const struct {
    const char* text;
    std::vector<char32_t> characters;
  } cases[] = {
      {"a\xD1\x84z", {U'a', 0x444, U'z'}},                     // Cyrillic ef
      {"\xE4\xB8\xAD\xF0\x9F\x93\xB7", {0x4E2D, 0x1F4F7}},      // three and four bytes
      {"caf\xE9", {U'c', U'a', U'f', 0xE9}},                    // Windows-1252 e acute
      {"\x80\x96\xAA", {0x20AC, 0x2013, 0xAA}},                 // resource texts' bytes
      {"\xC0\xAF", {0xC0, 0xAF}},                               // an overlong '/' is two bytes
      {"\xED\xA0\x80", {0xED, 0xA0, 0x20AC}},                   // a surrogate
      {"\xD1", {0xD1}},                                         // cut short
      {"\x81", {0}},                                            // unused in Windows-1252
  };
  for (const auto& c : cases) EXPECT_EQ(CodePoints(c.text), c.characters) << c.text;
}

TEST(CodePage, BoundariesNeverFallInsideASequence) {
  const std::string text = "a\xD1\x84\xE4\xB8\xAD\xE9";
  std::vector<size_t> boundaries;
  for (size_t i = 0; i <= text.size(); ++i)
    if (IsCharacterBoundary(text, i)) boundaries.push_back(i);
  EXPECT_EQ(boundaries, (std::vector<size_t>{0, 1, 3, 6, 7}));
  std::vector<size_t> back;
  for (size_t at = text.size(); at > 0; at = PreviousCharacterStart(text, at)) back.push_back(at);
  EXPECT_EQ(back, (std::vector<size_t>{7, 6, 3, 1}));
  EXPECT_EQ(CharacterLength(text, 3), 3u);
  EXPECT_EQ(CharacterLength(text, 6), 1u);
  EXPECT_EQ(CharacterLength(text, 7), 0u);
}

TEST(CodePage, TextForTheHostIsValidUtf8) {
  EXPECT_EQ(ProgramTextToUtf8("\xD1\x84 caf\xE9 \x80\x81"), "\xD1\x84 caf\xC3\xA9 \xE2\x82\xAC\xC2\x81");
}

}  // namespace
