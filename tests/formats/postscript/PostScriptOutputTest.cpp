// The PostScript output's primitives: numbers, literals, hexadecimal lines,
// line ends, comment text, the printer buffer and DCT data in the stream.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "framework/streams/StreamWriter.h"
#include "tests/formats/postscript/PostScriptTestSupport.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/support/FailureTesting.h"

namespace {

// Drives the low-level PostScript writer and compares the exact characters it produces. Most tests
// write to a memory output and read its text back. One replaces the printer services to see how
// the data is cut into buffers, and two send JPEG data through the same stream as the text. Only
// one output can be current at a time, so each memory output is closed or destroyed before the
// next is made, and this helper splits finished text into lines and insists that the last line is
// ended too.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
    lines.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size()) << "text after the last line end";
  return lines;
}

// Each case makes one or a few calls and names the exact text they must give, so a new format rule
// needs only another row.
TEST(PostScriptOutput, PrimitivesWriteTheirText) {
  struct Case {
    const char* what;
    // PostScriptWriteDecimal takes an integer and the number of its digits after the point: 12345
    // with 4 gives 1.2345. The last argument drops trailing zeros, and the point with them. The
    // least 32-bit value is tried because its sign cannot simply be flipped in 32 bits.
    std::function<void(TPostScriptOutput&)> write;
    // Fixed values are 16.16 and are written with at most four decimals: 0x5555 is 21845 / 65536 =
    // 0.33333, written 0.3333, while 1 / 65536 is about 0.000015 and becomes 0. In literals,
    // brackets and backslashes are escaped, and bytes outside printable ASCII become three octal
    // digits, so 0xC8 is \310.
    std::string expected;
  } cases[] = {
      {"decimal trimmed", [](TPostScriptOutput& o) { o.PostScriptWriteDecimal(30000, 4, true); }, "3"},
      {"decimal fraction", [](TPostScriptOutput& o) { o.PostScriptWriteDecimal(12345, 4, true); }, "1.2345"},
      {"decimal small negative", [](TPostScriptOutput& o) { o.PostScriptWriteDecimal(-5, 4, true); }, "-0.0005"},
      {"decimal untrimmed", [](TPostScriptOutput& o) { o.PostScriptWriteDecimal(30000, 4, false); }, "3.0000"},
      {"decimal trailing zeros", [](TPostScriptOutput& o) { o.PostScriptWriteDecimal(15000, 4, true); }, "1.5"},
      {"decimal of the least value",
       [](TPostScriptOutput& o) { o.PostScriptWriteDecimal(INT32_MIN, 2, true); }, "-21474836.48"},
      {"fixed one and a half", [](TPostScriptOutput& o) { o.PostScriptWriteFixed(0x18000); }, "1.5"},
      {"fixed zero", [](TPostScriptOutput& o) { o.PostScriptWriteFixed(0); }, "0"},
      {"fixed negative", [](TPostScriptOutput& o) { o.PostScriptWriteFixed(-0x14000); }, "-1.25"},
      {"fixed rounds half away", [](TPostScriptOutput& o) { o.PostScriptWriteFixed(1); }, "0"},
      {"fixed third", [](TPostScriptOutput& o) { o.PostScriptWriteFixed(0x5555); }, "0.3333"},
      {"real", [](TPostScriptOutput& o) { o.PostScriptWriteReal(2.0); }, "2"},
      {"real rounded", [](TPostScriptOutput& o) { o.PostScriptWriteReal(-8.353937); }, "-8.3539"},
      {"real half away from zero", [](TPostScriptOutput& o) { o.PostScriptWriteReal(0.00005); }, "0.0001"},
      {"integer", [](TPostScriptOutput& o) { o.PostScriptWriteInteger(-2147483647 - 1); }, "-2147483648"},
      {"string literal",
       [](TPostScriptOutput& o) { o.PostScriptWriteStringLiteral(std::string_view("a(b)\\\xC8", 6)); },
       "(a\\(b\\)\\\\\\310)"},
      {"literal control bytes",
       [](TPostScriptOutput& o) { o.PostScriptWriteStringLiteral(std::string_view("\0\n\x7F ~", 5)); },
       "(\\000\\012\\177 ~)"},
      {"counted string and space",
       [](TPostScriptOutput& o) {
         // The counted string is written as bare characters, without its length byte. The
         // separating blank has to be written explicitly.
         o.PostScriptWriteCountedString(CountedString("moveto"));
         o.PostScriptWriteSpace();
         o.PostScriptWriteChar('x');
       },
       "moveto x"},
      {"comment text", [](TPostScriptOutput& o) { o.PostScriptWriteCommentText("My\r\nPhoto\x7F.kqd"); },
       "My??Photo?.kqd"},
  };
  for (const Case& c : cases) {
    // A new output for every case keeps the text of one from running into the next. It is
    // destroyed at the end of the pass, which frees the place for the following one.
    MemoryPostScript memory;
    ASSERT_FALSE(CatchAnyFailure([&] { c.write(memory.Out()); }).raised) << c.what;
    EXPECT_EQ(memory.Text(), c.expected) << c.what;
  }
}

// The line end is chosen when the output is made. PostScriptWriteString adds none of its own, so
// "1 " stays on the line that PostScriptWriteLineEnd closes.
TEST(PostScriptOutput, LinesEndWithTheChosenLineEnd) {
  for (bool crlf : {false, true}) {
    MemoryPostScript memory(crlf);
    memory.Out().PostScriptWriteLine("gsave");
    memory.Out().PostScriptWriteString("1 ");
    memory.Out().PostScriptWriteLineEnd();
    EXPECT_EQ(memory.Text(), crlf ? "gsave\r\n1 \r\n" : "gsave\r1 \r");
    EXPECT_TRUE(memory.Out().EndsLinesWithLineFeed() == crlf);
  }
}

TEST(PostScriptOutput, HexDataComesInLinesOf32BytesRestartingEveryChunk) {
  std::vector<uint8_t> bytes(20000);
  // The bytes count up and wrap after 255, so every value can be told from its position: byte 32
  // is 0x20 and byte 256 is 0 again.
  std::iota(bytes.begin(), bytes.end(), uint8_t(0));
  {
    MemoryPostScript memory(true);
    // One byte more than a full line: 64 digits go on the first line, and the remaining two still
    // get a line end.
    memory.Out().PostScriptWriteHex(33, bytes.data(), false);
    const auto lines = SplitLines(memory.Text(), "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 64u);
    EXPECT_EQ(lines[0].substr(0, 8), "00010203");
    EXPECT_EQ(lines[0].substr(56), "1C1D1E1F");
    EXPECT_EQ(lines[1], "20");
  }
  {
    MemoryPostScript memory;
    memory.Out().PostScriptWriteHex(0, bytes.data(), false);
    EXPECT_EQ(memory.Text(), "");
  }
  {
    // 8192 + 8192 + 3616 bytes: 256 + 256 + 113 lines, the last full.
    MemoryPostScript memory;
    memory.Out().PostScriptWriteHex(20000, bytes.data(), false);
    const auto lines = SplitLines(memory.Text(), "\r");
    // 8192 is a multiple of 32, so starting a new line at each chunk leaves no short line in the
    // middle.
    ASSERT_EQ(lines.size(), 625u);
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 64u);
    EXPECT_EQ(lines[256].substr(0, 2), "00") << "the second chunk starts a line at byte 8192";
  }
  {
    // The comment form of the EPS previews, with upper-case digits.
    MemoryPostScript memory;
    const uint8_t some[3] = {0xAB, 0x0F, 0xF0};
    // With the flag set, the line begins with a percent sign, so a PostScript interpreter skips it
    // as a comment.
    memory.Out().PostScriptWriteHex(3, some, true);
    EXPECT_EQ(memory.Text(), "%AB0FF0\r");
  }
}

// The current output is process-wide state. A second one is refused with -50, and the refusal must
// not disturb the first.
TEST(PostScriptOutput, OneOutputAtATime) {
  MemoryPostScript first;
  EXPECT_EQ(CurrentPostScriptOutput(), &first.Out());
  const CaughtFailure second = CatchAnyFailure([] { MemoryPostScript again; });
  EXPECT_TRUE(second.raised);
  EXPECT_EQ(second.error, -50);
  EXPECT_EQ(CurrentPostScriptOutput(), &first.Out());
  // Closing is enough to give up the place as current output. The object itself lives on until the
  // end of the test.
  first.Close();
  EXPECT_EQ(CurrentPostScriptOutput(), nullptr);
}

// Output to the printer is collected and passed on in full buffers of 16384 bytes, whatever the
// sizes of the single writes.
TEST(PostScriptOutput, PrinterOutputGoesOutInBuffersOf16K) {
  std::vector<int32_t> sent;
  std::string bytes;
  PrinterStreamServices services;
  // Static, so the pass-through function below can reach it without capturing anything.
  static std::function<void(const uint8_t*, int32_t)> record;
  record = [&](const uint8_t* data, int32_t count) {
    sent.push_back(count);
    bytes.append(reinterpret_cast<const char*>(data), size_t(count));
  };
  services.passThrough = [](const uint8_t* data, int32_t count) { record(data, count); };
  // The services have to be in place before the printer output is created and used.
  SetPrinterStreamServices(services);
  {
    std::unique_ptr<TPostScriptOutput> out;
    ASSERT_FALSE(CatchAnyFailure([&] { out = NewPrinterPostScriptOutput(); }).raised);
    EXPECT_TRUE(out->EndsLinesWithLineFeed());
    std::vector<uint8_t> data(40000, 'x');
    ASSERT_FALSE(CatchAnyFailure([&] {
                   out->PostScriptWriteLine("gsave");
                   out->PostScriptWriteBytes(int32_t(data.size()), data.data());
                   // Close sends the last, partly filled buffer, so nothing after the final full
                   // one arrives without it.
                   out->Close();
                 }).raised);
  }
  // Removes the recording function again, so later printer output does not reach this test's
  // variables.
  SetPrinterStreamServices(PrinterStreamServices{});
  // "gsave" and its CR LF are 7 bytes, so 40007 are sent in total: two full buffers and a rest of
  // 7239.
  EXPECT_EQ(sent, (std::vector<int32_t>{16384, 16384, 40007 - 32768}));
  EXPECT_EQ(bytes.substr(0, 7), "gsave\r\n");
  EXPECT_EQ(bytes.size(), 40007u);
}

// The JPEG encoder writes into the same stream as the text. The calls must run BeginJPEG,
// WriteJPEGPixels, FinishJPEG, with the text written before and after them, or the parts would
// land in the wrong order.
TEST(PostScriptOutput, DCTDataLandsBetweenTheText) {
  const int width = 40, height = 24;
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 / 5);
  MemoryPostScript memory;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 memory.Out().PostScriptWriteLine("beginimage");
                 JPEGWriteRequest request;
                 request.qualityIndex = 6;
                 request.width = width;
                 request.height = height;
                 memory.Out().BeginJPEG(request, true);
                 memory.Out().WriteJPEGPixels(pixels.data(), pixels.size());
                 memory.Out().FinishJPEG();
                 // FinishJPEG ends with "~>" and adds no line end, so the caller supplies it.
                 memory.Out().PostScriptWriteLineEnd();
                 memory.Out().PostScriptWriteLine("grestore");
               }).raised);
  const std::string text = memory.Text();
  ASSERT_EQ(text.substr(0, 11), "beginimage\r");
  // The tilde is not an ASCII85 digit, so the first "~>" is certain to be the end of the data.
  const size_t end = text.find("~>");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.substr(end), "~>\rgrestore\r");
  // 11 skips "beginimage" and its CR, and the 2 keeps the end mark in the data given to the
  // decoder.
  const std::string data = text.substr(11, end + 2 - 11);
  const DecodedImage decoded = DecodeJPEG(std::vector<uint8_t>(data.begin(), data.end()), true);
  ASSERT_FALSE(decoded.failure.raised) << decoded.text;
  EXPECT_EQ(decoded.info.width, width);
  EXPECT_GE(PSNR(decoded.pixels, pixels), 35.0);
}

// Pixels and the finishing call are valid only after BeginJPEG. Without it, each raises
// kJPEGWriteErr rather than being ignored.
TEST(PostScriptOutput, DCTDataOutsideAnImageIsRefused) {
  MemoryPostScript memory;
  const uint8_t byte = 0;
  EXPECT_EQ(CatchAnyFailure([&] { memory.Out().WriteJPEGPixels(&byte, 1); }).error, kJPEGWriteErr);
  EXPECT_EQ(CatchAnyFailure([&] { memory.Out().FinishJPEG(); }).error, kJPEGWriteErr);
}

}  // namespace
