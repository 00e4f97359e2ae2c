/*
 * Checks the counted string, which keeps a length byte in front and a terminating zero behind and
 * holds at most 255 characters, together with the helpers built on it. Positions in its searches
 * and edits count from 1, which leaves 0 free to mean not found. Truncation and size texts depend
 * on a shared table of string services and on built resources that hold the marks and units. Tests
 * that change the table reset it afterwards, since later tests read the same one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "toolbox/CountedString.h"
#include "tests/support/BuiltResources.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/SizeText.h"

// Readable failure messages.
inline void PrintTo(const CountedString& s, std::ostream* os) { *os << '"' << s.View() << '"'; }

namespace {

using CS = CountedString;

TEST(CountedStringTest, KeepsLengthByteAndTerminator) {
  CS s("abc");
  EXPECT_EQ(s.Bytes()[0], 3);
  EXPECT_STREQ(s.Text(), "abc");
  s.SetFromTerminated(std::string(300, 'x').c_str());  // longer texts keep 255
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(s.Text()[255], 0);
  s.SetFromTerminatedOrEmpty(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(CS::FromFourCharCode(FourCC("8RUZ")), "8RUZ");
  const uint8_t bytes[] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(CS::FromBytes(bytes, 1, 3), "ell");
  // The offset counts from 0 here, unlike positions elsewhere in the class. A count past the end
  // is cut: offset 3 of 5 bytes leaves two.
  EXPECT_EQ(CS::FromBytes(bytes, 3, 10), "lo");
  // This writes the first character where the length byte belongs; the next call turns the plain
  // text into a counted one within the same storage.
  std::strcpy(reinterpret_cast<char*>(s.Bytes()), "in place");
  s.FromTerminatedInPlace();
  EXPECT_EQ(s, "in place");
  // The size of the array sets the limit: three characters and the terminating zero.
  char buffer[4];
  CS("truncated").CopyTerminated(buffer);
  EXPECT_STREQ(buffer, "tru");
}

TEST(CountedStringTest, JoinsStopAt255Characters) {
  EXPECT_EQ(CS::Concat(CS("ab"), CS("cd")), "abcd");
  EXPECT_EQ(CS::PlusTerminated(CS("ab"), "cd"), "abcd");
  EXPECT_EQ(CS::TerminatedPlusCounted("ab", CS("cd")), "abcd");
  CS s(std::string(250, 'a'));
  s.AppendTerminated("0123456789");
  EXPECT_EQ(s.Length(), 255);
  // 250 + 10 would pass the limit, so the first five of the added characters are kept.
  EXPECT_EQ(s.View().substr(250), "01234");
  s.AppendChar('z');
  EXPECT_EQ(s.Length(), 255);
}

TEST(CountedStringTest, Delete) {
  // A count past the end deletes to the end. Position 0, a position beyond the length (8 of 7) or
  // a count of 0 changes nothing.
  struct Case {
    int position, count;
    const char* expected;
  } cases[] = {
      {5, 100, "abcd"}, {3, 2, "abefg"}, {0, 2, "abcdefg"}, {2, 0, "abcdefg"},
      {8, 1, "abcdefg"}, {7, 1, "abcdef"}, {1, 7, ""},
  };
  for (const Case& c : cases) {
    CS s("abcdefg");
    s.Delete(c.position, c.count);
    EXPECT_EQ(s, c.expected) << c.position << "," << c.count;
    // The terminator has to move with the length, or Text() would still show the old tail.
    EXPECT_EQ(s.Text()[s.Length()], 0);
  }
}

TEST(CountedStringTest, InsertRespectsTheLimit) {
  // The limit bounds the whole result. With limit 7, "abc" and "XY" leave room for two characters
  // of the tail "def"; with limit 6 at position 5, four characters stay, two of "XYZ" fit and the
  // tail is lost.
  struct Case {
    const char* base;
    const char* text;
    int position, limit;
    const char* expected;
  } cases[] = {
      {"0123456789", "XY", 300, 255, "0123456789XY"},  // beyond the end: appends
      {"abcdef", "XY", 3, 255, "abXYcdef"},
      {"abcdef", "XY", 3, 7, "abXYcde"},    // the moved tail is cut at the limit
      {"abcdef", "XYZ", 5, 6, "abcdXY"},    // so is the inserted text
      {"abc", "XY", 9, 3, "abc"},           // no room beyond the end
      {"", "XY", 1, 255, "XY"},
  };
  for (const Case& c : cases) {
    CS s(c.base);
    s.InsertTerminated(c.text, c.position, c.limit);
    EXPECT_EQ(s, c.expected) << c.base << " + " << c.text << " at " << c.position;
  }
  CS full(std::string(255, 'a'));
  // A full string takes the new first character and drops its last one.
  full.Insert(CS("b"), 1, 255);
  EXPECT_EQ(full.Length(), 255);
  EXPECT_EQ(full.At(1), 'b');
  CS self("abc");
  // The source is also the target, so the text inserted must be the one from before the edit: "a"
  // + "abc" + "bc".
  self.Insert(self, 2, 255);
  EXPECT_EQ(self, "aabcbc");
}

TEST(CountedStringTest, FindAndUppercase) {
  CS s("abcabc");
  EXPECT_EQ(s.Find(CS("")), 0);
  EXPECT_EQ(s.FindTerminated("bc"), 2);
  // The match at 2 lies before the start position, so the next one, at 5, is found.
  EXPECT_EQ(s.FindTerminated("bc", 3), 5);
  EXPECT_EQ(s.FindTerminated("bc", 6), 0);
  EXPECT_EQ(s.FindTerminated("x"), 0);
  // Code page 1252 has no single offset between cases: 0xE9 goes to 0xC9, but 0x9C to 0x8C and
  // 0xFF to 0x9F. 0xF7 is the division sign and must stay.
  CS text("caf\xE9 \x9C\xFF \xF7 z");
  text.Uppercase();
  EXPECT_EQ(text, "CAF\xC9 \x8C\x9F \xF7 Z");
}

TEST(CountedStringTest, MarkedTokensAndReplacement) {
  CS s("Layer <<<1>>> copy");
  int start = 0, tail = 0;
  ASSERT_TRUE(FindMarkedToken(s, start, tail));
  EXPECT_EQ(s, "Layer 1 copy");
  EXPECT_EQ(start, 7);
  EXPECT_EQ(tail, 11);  // characters outside the marked part
  // The part to replace is described by its start and by the number of characters outside it: 6
  // before and 5 after make 11 of 12, so one character is replaced.
  ASSERT_TRUE(ReplaceCountedSubstring(s, CS("12"), start, tail));
  EXPECT_EQ(s, "Layer 12 copy");
  EXPECT_FALSE(ReplaceCountedSubstring(s, CS("x"), 0, 1));

  CS open("Name <<<rest");
  ASSERT_TRUE(FindMarkedToken(open, start, tail));
  EXPECT_EQ(open, "Name rest");
  EXPECT_EQ(tail, start - 1);  // marked to the end
  CS none("plain");
  EXPECT_FALSE(FindMarkedToken(none, start, tail));
  // An empty text counts as marked throughout, with nothing outside the mark.
  CS empty;
  ASSERT_TRUE(FindMarkedToken(empty, start, tail));
  EXPECT_EQ(start, 1);
  EXPECT_EQ(tail, 0);
}

TEST(CountedStringTest, TrimAndPathBesideDocument) {
  CS s("  two words   ");
  TrimCountedStringBlanks(s);
  EXPECT_EQ(s, "two words");
  CS blanks("   ");
  TrimCountedStringBlanks(blanks);
  EXPECT_TRUE(blanks.IsEmpty());
  CS name("notes.txt");
  PathBesideDocumentFile(CS("C:\\photos\\beach.kqd"), name);
  EXPECT_EQ(name, "C:\\photos\\notes.txt");
  // A document path without a folder leaves the name as it is.
  CS bare("notes.txt");
  PathBesideDocumentFile(CS("beach.kqd"), bare);
  EXPECT_EQ(bare, "notes.txt");
}

// A Japanese system: lead bytes 0x81-0x9F and 0xE0-0xFC, every character 6
// pixels wide, 12 for a double-byte one.
class DoubleByteTest : public testing::Test {
 protected:
  static bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
  void SetUp() override {
    auto& services = StringServices();
    services.isDoubleByteSystem = [] { return true; };
    services.isLeadByteAt = [](const CS& text, int position) {
      if (position < 1 || position > text.Length() || !IsLead(text.At(position))) return false;
      // A byte in the lead range may also be the second half of a character, so the run of such
      // bytes before it decides. d stops at the last byte outside the range, and an odd distance
      // means a character starts here. For a run starting at position 5, d is 4: position 5 is a
      // lead byte, position 6 is not.
      int d = position - 1;
      while (d > 0 && IsLead(text.At(d))) --d;
      return (position - d) % 2 == 1;
    };
    services.measureCharacter = [](uint16_t code) {
      return IntToFixed(IsLead(uint8_t(code & 0xFF)) ? 12 : 6);
    };
    services.measureString = [](const CS& text) {
      int width = 0;
      // The lead byte carries the full 12 pixels of its pair, so the byte after it adds 0.
      for (int i = 1; i <= text.Length(); ++i) width += IsLead(text.At(i)) ? 12 : (i > 1 && IsLead(text.At(i - 1)) ? 0 : 6);
      return int16_t(width);
    };
  }
  void TearDown() override { StringServices() = {}; }
  BuiltResources resources_;  // the marks of list 1002
};

TEST_F(DoubleByteTest, TruncationNeverSplitsACharacter) {
  CS s("abcd\x82\xA0xyz");
  // The fifth byte is the first half of a character, so keeping it would split the pair; a limit
  // of 6 below keeps both halves.
  TruncateCountedString(s, 5);
  EXPECT_EQ(s, "abcd");
  CS t("abcd\x82\xA0xyz");
  TruncateCountedString(t, 6);
  EXPECT_EQ(t, "abcd\x82\xA0");
  // Width 40: the double-byte mark ".." takes 12, then a, b, c (18) and the
  // double-byte character would pass it.
  CS wide("abc\x82\xA0xyz");
  TruncateStringToWidth(wide, 40);
  EXPECT_EQ(wide, "abc..");
  CS ending("ab\x82..");  // ".." here is the second byte of a character, then '.'
  StripKnownSuffix(ending);
  EXPECT_EQ(ending, "ab\x82..");
}

TEST(CountedStringTruncationTest, FitsTextsWithThePlainMark) {
  BuiltResources resources;
  ASSERT_TRUE(resources.Loaded());
  CS s("abcdefghij");  // 60 pixels at the plain width
  TruncateStringToWidth(s, 60);
  EXPECT_EQ(s, "abcdefghij");
  // That leaves 22 pixels: three characters take 18, and a fourth would need 24.
  TruncateStringToWidth(s, 40);  // the mark takes 18 pixels
  EXPECT_EQ(s, "abc...");
  StripKnownSuffix(s);
  EXPECT_EQ(s, "abc");
  AppendTruncationMark(s);
  EXPECT_EQ(s, "abc...");
}

TEST(SizeTextTest, KilobytesThenMegabytes) {
  // Kilobytes round up, so 1025 bytes are 2K. 1048575 would round up to 1024K and is shown in
  // megabytes instead. Below 10 megabytes there are two decimals, from there one, and megabytes
  // remain the largest unit.
  struct Case {
    uint64_t bytes;
    const char* expected;
  } cases[] = {
      // The units are items 1 and 2 of list 1002.
      {0, "0K"},         {1, "1K"},           {1024, "1K"},          {1025, "2K"},
      {1047552, "1023K"}, {1048575, "1.00M"}, {15728640, "15.0M"},   {10433331, "9.95M"},
      {uint64_t(5) << 30, "5120.0M"},
  };
  BuiltResources resources;
  ASSERT_TRUE(resources.Loaded());
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.expected) << c.bytes;
  StringServices().decimalSeparator = [] { return ','; };
  EXPECT_EQ(FormatByteSize(15728640), "15,0M");
  // Puts the default services back, so the comma does not reach later tests.
  StringServices() = {};
}

}  // namespace
