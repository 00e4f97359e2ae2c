#pragma once
// The program's one PostScript output: the text primitives every PostScript
// producer writes through (the printed page, the image procsets, the EPS
// writer and the PDF export), over a stream writer that sits on a file or,
// when printing, on a buffer whose bytes go to the printer's pass-through
// escape each time it fills. The same output runs the JPEG encoder (through
// the ASCII85 filter when asked) for image data written as DCT.
//
// Lines end with CR alone, or CR LF when asked (printing). Only one output
// exists at a time: making a second while one is open raises -50.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "color/PostScriptStream.h"
#include "framework/streams/StreamHolders.h"
#include "jpeg/JPEGWriter.h"
#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"

class TStreamWriter;

// The bytes of one hexadecimal call are cut into chunks of this many, each
// encoded whole into the scratch buffer.
inline constexpr int32_t kPostScriptHexChunk = 8192;
// The printer buffer, and what it falls back to when that cannot be had.
inline constexpr int32_t kPrinterOutputBuffer = 16384;

class TPostScriptOutput final : public PostScriptStream {
 public:
  // Over the caller's writer.
  TPostScriptOutput(TStreamWriter& writer, bool crlf);
  // Over a writer of its own (freed, unflushed, with the output; Close
  // flushes it first).
  TPostScriptOutput(StreamWriterHolder writer, bool crlf);
  ~TPostScriptOutput() override;
  TPostScriptOutput(const TPostScriptOutput&) = delete;
  TPostScriptOutput& operator=(const TPostScriptOutput&) = delete;

  bool EndsLinesWithLineFeed() const { return crlf_; }
  void SetLineEnd(bool crlf) { crlf_ = crlf; }
  TStreamWriter& Writer() { return writer_; }
  int32_t GetPosition();
  void SetPosition(int32_t position);
  // Flushes the writer (the printer buffer goes to the printer).
  void Flush();
  // Flushes and frees a writer of its own; a failure of the flush passes on.
  void Close();

  // ---- text
  // The bytes unchanged; nothing for count 0.
  void PostScriptWriteBytes(int32_t count, const uint8_t* bytes) override;
  void PostScriptWriteChar(char c);
  void PostScriptWriteSpace() { PostScriptWriteChar(' '); }
  // CR, then LF with CR LF line ends.
  void PostScriptWriteLineEnd() override;
  void PostScriptWriteCountedString(const CountedString& text) { PostScriptWriteString(text.View()); }
  void PostScriptWriteString(std::string_view text) override;
  void PostScriptWriteLine(std::string_view text) override;
  // Decimal digits, "-" first when negative.
  void PostScriptWriteInteger(int32_t value) override;
  // "(" text ")": bytes 0-31 and 127-255 as a backslash and three octal
  // digits, "(", ")" and the backslash behind a backslash.
  void PostScriptWriteStringLiteral(std::string_view text);
  void PostScriptWriteStringLiteral(const CountedString& text) { PostScriptWriteStringLiteral(text.View()); }
  // value / 10^decimals; with trim, no trailing zeros and no point for a
  // whole number.
  void PostScriptWriteDecimal(int32_t value, int16_t decimals, bool trim);
  // Up to 4 decimals, trailing zeros trimmed, rounded half away from zero.
  void PostScriptWriteFixed(Fixed value);
  void PostScriptWriteReal(double value);
  // Lines of 32 bytes as upper-case hexadecimal digits (each after "%" with
  // the percent flag), each ended by the line end; lines restart at every
  // 8,192 bytes.
  void PostScriptWriteHex(int32_t count, const uint8_t* bytes, bool percent);
  // Text of a comment line (a title, a file name): control characters and
  // DEL become "?" so that a name cannot end the comment.
  void PostScriptWriteCommentText(std::string_view text);

  // ---- DCT image data into the same output
  void BeginJPEG(const JPEGWriteRequest& request, bool ascii85);
  // Interleaved 8-bit pixel rows, top row first.
  void WriteJPEGPixels(const uint8_t* bytes, size_t count);
  // Ends the encoder; its last bytes are in the output when it answers.
  void FinishJPEG();

 private:
  class WriterSink;
  void Register();

  StreamWriterHolder owned_;
  TStreamWriter& writer_;
  bool crlf_ = false;
  std::unique_ptr<WriterSink> sink_;
  std::unique_ptr<TJPEGWriter> jpeg_;
  std::vector<uint8_t> scratch_;  // when the shared row buffer cannot serve
};

// The open output, none between jobs.
TPostScriptOutput* CurrentPostScriptOutput();

// For a printed page: an output over a writer without a file whose buffer
// of 16,384 bytes (1,024 when that cannot be had; -108 when not even that)
// goes to the printer at each flush; CR LF line ends.
std::unique_ptr<TPostScriptOutput> NewPrinterPostScriptOutput();

// The printer buffer's bytes go out as PostScript data comments (192)
// through the current printer's pass-through escape.
void InstallPostScriptPassThrough();
