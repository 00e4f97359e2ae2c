/*
 * Formats text, numbers, hexadecimal and DCT data and passes them to one stream writer, so bytes
 * land in the order of the calls. The JPEG encoder reaches the same writer through a small sink,
 * and needs BeginJPEG, then the pixels, then FinishJPEG. A global pointer names the open output
 * from its construction to its destruction. The last two functions set up an output for the
 * printer and the route its buffered bytes take to the driver.
 */
#include "formats/postscript/PostScriptOutput.h"

#include "imagedata/MemoryBudget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamWriter.h"
#include "pixels/PrintSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Memory.h"
#include "toolbox/Picture.h"

namespace {

TPostScriptOutput* gCurrent = nullptr;

// The most one hexadecimal chunk becomes: two digits a byte, and per line
// of 32 bytes a percent sign, CR and LF.
constexpr size_t kHexChunkText = size_t(kPostScriptHexChunk) * 2 + size_t(kPostScriptHexChunk / 32 + 1) * 3;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp precedes the cast because
// converting a double outside the int32_t range is undefined.
int32_t RoundToInt32(double value) {
  const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
  return int32_t(std::clamp(rounded, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

// The JPEG encoder's bytes go through the output's own writer, so that they
// land where the text around them does.
class TPostScriptOutput::WriterSink final : public JPEGByteSink {
 public:
  explicit WriterSink(TStreamWriter& writer) : writer_(writer) {}
  void WriteBytes(uint32_t count, const void* bytes) override { writer_.WriteBytes(int32_t(count), bytes); }

 private:
  TStreamWriter& writer_;
};

TPostScriptOutput::TPostScriptOutput(TStreamWriter& writer, bool crlf) : writer_(writer), crlf_(crlf) { Register(); }

// owned_ is declared before writer_ and so is filled first; writer_ then binds to the writer in
// the holder.
TPostScriptOutput::TPostScriptOutput(StreamWriterHolder writer, bool crlf)
    : owned_(std::move(writer)), writer_(*owned_), crlf_(crlf) {
  Register();
}

// A failure here leaves the constructor, so the destructor does not run and gCurrent goes on
// naming the first output.
void TPostScriptOutput::Register() {
  // Producers do not nest: a page or file is written whole by one of them.
  if (gCurrent != nullptr) RaiseFailure(kParamErr, 0);
  gCurrent = this;
}

TPostScriptOutput::~TPostScriptOutput() {
  // The encoder refers to the sink, so it goes while the sink and the writer still exist.
  jpeg_.reset();
  if (gCurrent == this) gCurrent = nullptr;
}

TPostScriptOutput* CurrentPostScriptOutput() { return gCurrent; }

int32_t TPostScriptOutput::GetPosition() { return writer_.GetPosition(); }
void TPostScriptOutput::SetPosition(int32_t position) { writer_.SetPosition(position); }
void TPostScriptOutput::Flush() { writer_.Flush(); }

void TPostScriptOutput::Close() {
  if (!owned_) {
    Flush();
    return;
  }
  // From here on writer_ refers to a freed writer, so an output that owns its writer takes no more
  // text after Close.
  owned_.Close();
}

void TPostScriptOutput::PostScriptWriteBytes(int32_t count, const uint8_t* bytes) {
  if (count > 0) writer_.WriteBytes(count, bytes);
}

void TPostScriptOutput::PostScriptWriteChar(char c) { writer_.WriteByte(uint8_t(c)); }

void TPostScriptOutput::PostScriptWriteLineEnd() {
  static const uint8_t kCRLF[2] = {13, 10};
  writer_.WriteBytes(crlf_ ? 2 : 1, kCRLF);
}

void TPostScriptOutput::PostScriptWriteString(std::string_view text) {
  PostScriptWriteBytes(int32_t(text.size()), reinterpret_cast<const uint8_t*>(text.data()));
}

void TPostScriptOutput::PostScriptWriteLine(std::string_view text) {
  PostScriptWriteString(text);
  PostScriptWriteLineEnd();
}

void TPostScriptOutput::PostScriptWriteInteger(int32_t value) {
  char digits[12];
  int n = 0;
  int64_t v = value;
  const bool negative = v < 0;
  // In 64 bits even -2147483648 can be negated; with its sign it fills 11 of the 12 characters.
  if (negative) v = -v;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) digits[n++] = '-';
  std::reverse(digits, digits + n);
  PostScriptWriteBytes(n, reinterpret_cast<const uint8_t*>(digits));
}

void TPostScriptOutput::PostScriptWriteStringLiteral(std::string_view text) {
  std::string literal = "(";
  for (unsigned char c : text) {
    // The code has three digits even for small values, so that a digit following in the text is
    // not read as part of it. Byte 233 becomes \351.
    if (c < 32 || c >= 127) {
      literal += '\\';
      literal += char('0' + ((c >> 6) & 3));
      literal += char('0' + ((c >> 3) & 7));
      literal += char('0' + (c & 7));
    } else if (c == '(' || c == ')' || c == '\\') {
      literal += '\\';
      literal += char(c);
    } else {
      literal += char(c);
    }
  }
  literal += ')';
  PostScriptWriteString(literal);
}

void TPostScriptOutput::PostScriptWriteDecimal(int32_t value, int16_t decimals, bool trim) {
  int64_t v = value;
  if (v < 0) {
    // The sign goes out by itself: -5000 with 4 decimals has the whole part 0, which could not
    // carry it.
    PostScriptWriteChar('-');
    v = -v;
  }
  int64_t scale = 1;
  for (int16_t i = 0; i < decimals; ++i) scale *= 10;
  const int64_t whole = v / scale;
  PostScriptWriteInteger(int32_t(whole));
  if (decimals <= 0 || (trim && v == whole * scale)) return;
  PostScriptWriteChar('.');
  int64_t fraction = v - whole * scale;
  // Zeros inside the fraction are kept and trailing ones dropped under trim: 10050 with 4 decimals
  // gives 1.005.
  for (int64_t place = scale / 10; place >= 1; place /= 10) {
    if (fraction == 0 && trim) return;
    const int64_t digit = fraction / place;
    PostScriptWriteChar(char('0' + digit));
    fraction -= digit * place;
  }
}

void TPostScriptOutput::PostScriptWriteFixed(Fixed value) {
  // value x 10000 / 65536, halves away from zero.
  const int64_t magnitude = (std::abs(int64_t(value)) * 10000 + 32768) / 65536;
  PostScriptWriteDecimal(int32_t(value < 0 ? -magnitude : magnitude), 4, true);
}

void TPostScriptOutput::PostScriptWriteReal(double value) {
  // The clamp in RoundToInt32 limits what can be written to about 214748.3647 in size.
  PostScriptWriteDecimal(RoundToInt32(value * 10000.0), 4, true);
}

void TPostScriptOutput::PostScriptWriteHex(int32_t count, const uint8_t* bytes, bool percent) {
  if (count <= 0) return;
  // The program's shared row buffer when it is free and large enough, else
  // one buffer of the output's own.
  std::optional<TRowBufferLock> shared;
  uint8_t* text = nullptr;
  if (!IsRowBufferBusy() && RowBufferSize() >= kHexChunkText) {
    // The optional holds the lock until the method returns, past the end of this block.
    shared.emplace();
    text = shared->Buffer();
  }
  if (text == nullptr) {
    if (scratch_.size() < kHexChunkText) scratch_.resize(kHexChunkText);
    text = scratch_.data();
  }
  for (int32_t done = 0; done < count;) {
    // 20,000 bytes go out as chunks of 8,192, 8,192 and 3,616.
    const int32_t chunk = std::min(count - done, kPostScriptHexChunk);
    int32_t written = 0;
    prnt::EncodeHex::Call(bytes + done, text, chunk, &written, uint8_t(percent), uint8_t(crlf_));
    PostScriptWriteBytes(written, text);
    done += chunk;
  }
}

void TPostScriptOutput::PostScriptWriteCommentText(std::string_view text) {
  std::string safe(text);
  for (char& c : safe)
    if (uint8_t(c) < 32 || uint8_t(c) == 127) c = '?';
  PostScriptWriteString(safe);
}

void TPostScriptOutput::BeginJPEG(const JPEGWriteRequest& request, bool ascii85) {
  // The size is checked first, so a refused image leaves the current encoder as it was. The sink
  // is kept for later images.
  CheckJPEGWriteSize(request.width, request.height);
  if (!sink_) sink_ = std::make_unique<WriterSink>(writer_);
  jpeg_ = std::make_unique<TJPEGWriter>(*sink_);
  jpeg_->WriteImage(request, ascii85);
}

void TPostScriptOutput::WriteJPEGPixels(const uint8_t* bytes, size_t count) {
  if (!jpeg_) RaiseFailure(kJPEGWriteErr, 0);
  jpeg_->WritePixels(bytes, count);
}

void TPostScriptOutput::FinishJPEG() {
  if (!jpeg_) RaiseFailure(kJPEGWriteErr, 0);
  jpeg_->Finish();
  // With the encoder gone, further pixels raise kJPEGWriteErr until the next BeginJPEG.
  jpeg_.reset();
}

std::unique_ptr<TPostScriptOutput> NewPrinterPostScriptOutput() {
  StreamWriterHolder writer(new TStreamWriter);
  writer->Attach(nullptr, kPrinterOutputBuffer);
  return std::make_unique<TPostScriptOutput>(std::move(writer), true);
}

void InstallPostScriptPassThrough() {
  PrinterStreamServices services;
  services.addReserve = [](int32_t delta) { VMAdjustReserve(delta); };
  services.passThrough = [](const uint8_t* bytes, int32_t count) {
    // The handle is made for this one call and freed below. Running out of memory raises, unlike a
    // refusal by the driver.
    MemoryHandle data = NewMemoryHandle(count);
    if (data == nullptr) RaiseFailure(kMemFullErr, 0);
    std::memcpy(HandleData(data), bytes, size_t(count));
    // A driver that refuses the text is not reported: the page lacks it.
    HandlePictureComment(kPostScriptDataComment, count, data);
    DisposeMemoryHandle(data);
  };
  SetPrinterStreamServices(services);
}
