// The "\1CompObj" stream: an object's class, user type and clipboard format.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/ole/CompoundFileLayout.h"
#include "platform/ole/Storage.h"
#include "platform/user/Clipboard.h"

using namespace compound_layout;

namespace {

constexpr const OLECHAR* kCompObjName = u"\1CompObj";
// Stands between the byte-text half and the UTF-16 half; the reader uses the second half only
// after finding it.
constexpr uint32_t kUnicodeMarker = 0x71B239F4;
// Written where a name's byte count would stand, to say that a format number follows instead.
constexpr uint32_t kStandardFormat = 0xFFFFFFFF;
// Accepted when reading, never written here.
constexpr uint32_t kStandardFormatToo = 0xFFFFFFFE;
// A CompObj stream is a few hundred bytes; more is not read.
constexpr uint64_t kLongestCompObj = 1 << 16;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  Write32(b, v);
  out.insert(out.end(), b, b + 4);
}

// The count includes the terminator: "abc" is written as 4, three letters and a zero. An empty
// text is a bare count of 0 with no terminator.
void PutAnsi(std::vector<uint8_t>& out, const std::string& text) {
  if (text.empty()) {
    Put32(out, 0);
    return;
  }
  Put32(out, uint32_t(text.size() + 1));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void PutWide(std::vector<uint8_t>& out, const std::u16string& text) {
  if (text.empty()) {
    Put32(out, 0);
    return;
  }
  // Counts UTF-16 units, not bytes: "abc" gives 4, followed by 8 bytes.
  Put32(out, uint32_t(text.size() + 1));
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

std::string FormatName(CLIPFORMAT format) {
  char name[256] = {};
  return GetClipboardFormatName(format, name, sizeof name) > 0 ? std::string(name) : std::string();
}

// Takes one of three shapes: 0 for no format, the marker and a number for a format without a
// registered name, or the counted name itself. Names are stored because a registered format's
// number is not fixed across systems.
void PutFormat(std::vector<uint8_t>& out, CLIPFORMAT format, bool wide) {
  if (format == 0) {
    Put32(out, 0);
    return;
  }
  const std::string name = FormatName(format);
  if (name.empty()) {
    Put32(out, kStandardFormat);
    Put32(out, format);
  } else if (wide) {
    PutWide(out, ProgramTextToWide(name));
  } else {
    PutAnsi(out, name);
  }
}

// Reads the stream's fields in order; any field past the end fails.
class Fields {
 public:
  // Only a reference is kept, so the vector must outlive this object and keep its size.
  explicit Fields(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::optional<uint32_t> U32() {
    // `at_` moves only after such a check and so never passes the end; the unsigned subtraction
    // cannot wrap.
    if (bytes_.size() - at_ < 4) return std::nullopt;
    const uint32_t v = Read32(bytes_.data() + at_);
    at_ += 4;
    return v;
  }
  bool Skip(size_t n) {
    if (bytes_.size() - at_ < n) return false;
    at_ += n;
    return true;
  }
  // A counted text (count with its terminator), as bytes or UTF-16.
  std::optional<std::u16string> Text(bool wide) {
    const auto count = U32();
    if (!count) return std::nullopt;
    const size_t unit = wide ? 2 : 1;
    // Dividing what is left, rather than multiplying the count, keeps a huge count from
    // overflowing. With 10 bytes left, a wide text may have at most 5 units.
    if (*count > (bytes_.size() - at_) / unit) return std::nullopt;
    std::u16string text;
    if (wide) {
      for (uint32_t i = 0; i < *count; ++i) text.push_back(char16_t(Read16(bytes_.data() + at_ + 2 * i)));
    } else {
      text = ProgramTextToWide(std::string(reinterpret_cast<const char*>(bytes_.data() + at_), *count));
    }
    at_ += size_t(*count) * unit;
    while (!text.empty() && text.back() == 0) text.pop_back();
    // Whatever follows an embedded zero is dropped, so the text matches what a zero-terminated
    // copy would show.
    if (const size_t zero = text.find(char16_t(0)); zero != std::u16string::npos) text.resize(zero);
    return text;
  }
  // A format: none, a standard number or a registered name.
  std::optional<CLIPFORMAT> Format(bool wide) {
    const size_t start = at_;
    const auto marker = U32();
    if (!marker) return std::nullopt;
    if (*marker == 0) return CLIPFORMAT(0);
    if (*marker == kStandardFormat || *marker == kStandardFormatToo) {
      const auto number = U32();
      if (!number) return std::nullopt;
      return CLIPFORMAT(*number);
    }
    // The word just read was no marker but the name's count, so the position goes back for Text to
    // read it again.
    at_ = start;
    const auto name = Text(wide);
    if (!name) return std::nullopt;
    if (name->empty()) return CLIPFORMAT(0);
    return CLIPFORMAT(RegisterClipboardFormat(WideToProgramText(*name).c_str()));
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

}  // namespace

// The class id comes from the storage, so it has to be set there before this call. The whole
// stream is assembled in memory first, in the order ReadFmtUserTypeStg expects.
HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, LPCOLESTR userType) {
  if (storage == nullptr) return E_INVALIDARG;
  CLSID clsid;
  if (const HRESULT read = ReadClassStg(storage, &clsid); FAILED(read)) return read;
  const std::u16string type = userType != nullptr ? std::u16string(userType) : std::u16string();
  std::vector<uint8_t> bytes;
  // These three words and the 16-byte class id make the 28 bytes the reader skips.
  Put32(bytes, 0xFFFE0001);
  Put32(bytes, 0x00000A03);
  Put32(bytes, 0xFFFFFFFF);
  uint8_t id[16];
  WriteGuid(id, clsid);
  bytes.insert(bytes.end(), id, id + 16);
  PutAnsi(bytes, WideToProgramText(type));
  PutFormat(bytes, format, false);
  PutAnsi(bytes, std::string());  // no program id
  Put32(bytes, kUnicodeMarker);
  PutWide(bytes, type);
  PutFormat(bytes, format, true);
  PutWide(bytes, std::u16string());
  IStream* stream = nullptr;
  HRESULT result =
      storage->CreateStream(kCompObjName, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (FAILED(result)) return result;
  ULONG written = 0;
  result = stream->Write(bytes.data(), ULONG(bytes.size()), &written);
  // A write that succeeds but falls short would leave a cut stream, so it counts as a failure.
  if (SUCCEEDED(result) && written < bytes.size()) result = STG_E_MEDIUMFULL;
  stream->Release();
  return result;
}

HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, LPOLESTR* userType) {
  if (format != nullptr) *format = 0;
  if (userType != nullptr) *userType = nullptr;
  if (storage == nullptr) return E_INVALIDARG;
  IStream* stream = nullptr;
  HRESULT result = storage->OpenStream(kCompObjName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (FAILED(result)) return result;
  // Read allocates the limit at once, and the vector is then cut to the bytes received; a longer
  // stream is read only up to the limit.
  std::vector<uint8_t> bytes(kLongestCompObj);
  ULONG read = 0;
  result = stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  stream->Release();
  if (FAILED(result)) return result;
  bytes.resize(read);
  Fields fields(bytes);
  if (!fields.Skip(28)) return STG_E_READFAULT;
  auto type = fields.Text(false);
  auto kind = type ? fields.Format(false) : std::nullopt;
  // The third text is parsed only to prove that the first half is complete; its value is not used.
  if (!kind || !fields.Text(false)) return STG_E_READFAULT;
  // The UTF-16 half, when the stream has one, says it better.
  if (!fields.AtEnd()) {
    const auto marker = fields.U32();
    if (marker && *marker == kUnicodeMarker) {
      // Kept apart from the first half's values and taken over only when both fields read well, so
      // a damaged second half leaves the earlier answer standing.
      auto wideType = fields.Text(true);
      auto wideKind = wideType ? fields.Format(true) : std::nullopt;
      if (wideType && wideKind) {
        type = wideType;
        kind = wideKind;
      }
    }
  }
  if (format != nullptr) *format = *kind;
  if (userType != nullptr) {
    // The caller owns this copy and releases it with CoTaskMemFree.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((type->size() + 1) * sizeof(OLECHAR)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::copy(type->begin(), type->end(), copy);
    copy[type->size()] = 0;
    *userType = copy;
  }
  return S_OK;
}
