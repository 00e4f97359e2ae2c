/*
 * Converts between drawing calls and metafile bytes, in both directions. For playback,
 * SetMetaFileBitsEx checks the header and copies the bytes, PlayMetaFile walks the records and
 * Play turns each known one into a call. For recording, CreateMetaFile enters a device context in
 * a map, RecordMetafileCall appends to its entry, and CloseMetaFile puts the header in front and
 * removes the entry. That map is the state recording calls share; the table of created objects
 * lasts for one playback.
 */
#include "platform/gdi/Metafile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDib.h"
#include "platform/gdi/Text.h"

struct HMETAFILE__ {
  std::vector<uint8_t> bytes;
};

namespace {

// Nine 16-bit words. Sizes inside the format are counted in words, while offsets in this code are
// in bytes.
constexpr size_t kHeaderBytes = 18;
constexpr size_t kRecordHeaderBytes = 6;

// Put together byte by byte, so neither the alignment of the record nor the byte order of the
// machine matters.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Long(const uint8_t* p) { return uint32_t(Word(p)) | (uint32_t(Word(p + 2)) << 16); }
// Passing through int16_t keeps the sign: 0xFFFF reads as -1, not 65535.
int Signed(const uint8_t* p) { return int(int16_t(Word(p))); }
// Clears the top byte, so a recorded colour is taken as plain RGB and not as a palette index.
COLORREF ColourAt(const uint8_t* p) { return COLORREF(Long(p) & 0xFFFFFF); }

// The objects a metafile makes, by the slot each took (the lowest free one).
class ObjectTable {
 public:
  explicit ObjectTable(size_t count) : objects_(count, nullptr) {}
  // Deletes what the records created but did not delete themselves.
  ~ObjectTable() {
    for (HGDIOBJ object : objects_)
      if (object != nullptr) DeleteObject(object);
  }
  // Records name objects by slot number alone, so the lowest free slot must be taken, just as when
  // the file was made. With slots 0 and 2 in use the next object gets 1. The table grows when the
  // header announced too few.
  void Add(HGDIOBJ object) {
    auto free = std::find(objects_.begin(), objects_.end(), nullptr);
    if (free == objects_.end()) {
      objects_.push_back(object);
      return;
    }
    *free = object;
  }
  // The index comes from the record, so one past the end answers null.
  HGDIOBJ At(size_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
  void Remove(size_t index) {
    if (index >= objects_.size() || objects_[index] == nullptr) return;
    DeleteObject(objects_[index]);
    objects_[index] = nullptr;
  }

 private:
  std::vector<HGDIOBJ> objects_;
};

// The stored count is limited to the points the record has room for: a count of 5 in a record of 7
// parameter words gives (7 - 1) / 2 = 3 points. Here x comes before y, unlike in the other
// records.
std::vector<POINT> Points(const uint8_t* params, size_t words) {
  std::vector<POINT> points;
  // Without this, words - 1 would wrap round to a huge number for an empty record.
  if (words < 1) return points;
  const size_t count = std::min<size_t>(Word(params), (words - 1) / 2);
  for (size_t i = 0; i < count; ++i)
    points.push_back({Signed(params + 2 + 4 * i), Signed(params + 4 + 4 * i)});
  return points;
}

// `words` counts the parameters after the record header. Each case checks it before reading, and a
// record that is too short is skipped while playback goes on.
void Play(HDC dc, uint16_t function, const uint8_t* p, size_t words, ObjectTable& objects) {
  auto need = [&](size_t n) { return words >= n; };
  switch (function) {
    case META_SETBKMODE: if (need(1)) SetBkMode(dc, Signed(p)); break;
    case META_SETMAPMODE: if (need(1)) SetMapMode(dc, Signed(p)); break;
    case META_SETROP2: if (need(1)) SetROP2(dc, Signed(p)); break;
    case META_SETPOLYFILLMODE: if (need(1)) SetPolyFillMode(dc, Signed(p)); break;
    case META_SETBKCOLOR: if (need(2)) SetBkColor(dc, ColourAt(p)); break;
    case META_SETTEXTCOLOR: if (need(2)) SetTextColor(dc, ColourAt(p)); break;
    // Points and sizes come y first.
    case META_SETWINDOWORG: if (need(2)) SetWindowOrgEx(dc, Signed(p + 2), Signed(p), nullptr); break;
    case META_SETWINDOWEXT: if (need(2)) SetWindowExtEx(dc, Signed(p + 2), Signed(p), nullptr); break;
    case META_SETVIEWPORTORG: if (need(2)) SetViewportOrgEx(dc, Signed(p + 2), Signed(p), nullptr); break;
    case META_SETVIEWPORTEXT: if (need(2)) SetViewportExtEx(dc, Signed(p + 2), Signed(p), nullptr); break;
    case META_MOVETO: if (need(2)) MoveToEx(dc, Signed(p + 2), Signed(p), nullptr); break;
    case META_LINETO: if (need(2)) LineTo(dc, Signed(p + 2), Signed(p)); break;
    case META_RECTANGLE:
      // Stored as bottom, right, top, left, hence the offsets counting down.
      if (need(4)) Rectangle(dc, Signed(p + 6), Signed(p + 4), Signed(p + 2), Signed(p));
      break;
    case META_ELLIPSE:
      if (need(4)) Ellipse(dc, Signed(p + 6), Signed(p + 4), Signed(p + 2), Signed(p));
      break;
    case META_POLYGON:
    case META_POLYLINE: {
      const std::vector<POINT> points = Points(p, words);
      if (points.size() < 2) break;
      if (function == META_POLYGON)
        Polygon(dc, points.data(), int(points.size()));
      else
        Polyline(dc, points.data(), int(points.size()));
      break;
    }
    case META_TEXTOUT: {
      if (!need(1)) break;
      const size_t length = Word(p);
      // Text is padded to a whole word: 5 characters take 3 words, and y and x follow them, so the
      // record needs 1 + 3 + 2 = 6 words.
      const size_t textWords = (length + 1) / 2;
      if (!need(1 + textWords + 2)) break;
      const uint8_t* at = p + 2 + 2 * textWords;
      TextOut(dc, Signed(at + 2), Signed(at), reinterpret_cast<const char*>(p + 2), int(length));
      break;
    }
    case META_CREATEPENINDIRECT:
      // The width is stored as a point; its y, at offset 4, is skipped and the colour starts at
      // offset 6.
      if (need(5)) objects.Add(CreatePen(Signed(p), Signed(p + 2), ColourAt(p + 6)));
      break;
    case META_CREATEBRUSHINDIRECT:
      if (need(4)) {
        LOGBRUSH brush{UINT(Word(p)), ColourAt(p + 2), uintptr_t(Word(p + 6))};
        objects.Add(CreateBrushIndirect(&brush));
      }
      break;
    case META_SELECTOBJECT:
      if (need(1))
        if (HGDIOBJ object = objects.At(Word(p))) SelectObject(dc, object);
      break;
    case META_DELETEOBJECT:
      if (need(1)) objects.Remove(Word(p));
      break;
    case META_STRETCHDIB: {
      // The raster operation, the colour use, the source and destination
      // rectangles (y before x, heights before widths), then a packed DIB.
      if (!need(11)) break;
      const size_t dibBytes = (words - 11) * 2;
      const uint8_t* dib = p + 22;
      // The header must be there in full before its size field is read on the lines below.
      if (dibBytes < sizeof(BITMAPINFOHEADER)) break;
      const UINT usage = Word(p + 4);
      DibLayout layout;
      if (Long(dib) > dibBytes || !ReadDibLayout(dib, usage, layout)) break;
      const size_t bitsAt = layout.header.biSize + layout.colorTableBytes;
      // bitsAt is compared first, so the subtraction cannot go below zero; adding the two sizes
      // instead could overflow.
      if (bitsAt > dibBytes || layout.bitsBytes > dibBytes - bitsAt) break;
      // An aligned copy: the record's bytes may lie anywhere.
      std::vector<uint32_t> copy((bitsAt + layout.bitsBytes + 3) / 4);
      std::memcpy(copy.data(), dib, bitsAt + layout.bitsBytes);
      const auto* info = reinterpret_cast<const BITMAPINFO*>(copy.data());
      const uint8_t* bits = reinterpret_cast<const uint8_t*>(copy.data()) + bitsAt;
      // The offsets mirror the word order StretchDIBits uses when it records, from x in the last
      // word back to the operation in the first two.
      StretchDIBits(dc, Signed(p + 20), Signed(p + 18), Signed(p + 16), Signed(p + 14), Signed(p + 12),
                    Signed(p + 10), Signed(p + 8), Signed(p + 6), bits, info, usage, Long(p));
      break;
    }
    default: break;
  }
}

struct Recording {
  std::vector<uint8_t> records;
  // Starts at 3 words, the size of the end record that every metafile carries.
  size_t largestRecord = 3;
};

std::map<HDC, Recording>& Recordings() {
  static std::map<HDC, Recording> recordings;
  return recordings;
}

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

// The type is 1 for memory or 2 for disk. The length test comes first because the header fields
// are read straight after it. The caller owns the result and frees it with DeleteMetaFile.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  if (data == nullptr || size < kHeaderBytes) return nullptr;
  const uint16_t type = Word(data), headerWords = Word(data + 2);
  if ((type != 1 && type != 2) || headerWords != kHeaderBytes / 2) return nullptr;
  auto* metafile = new HMETAFILE__;
  metafile->bytes.assign(data, data + size);
  return metafile;
}

UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* out) {
  if (metafile == nullptr) return 0;
  const UINT total = UINT(metafile->bytes.size());
  if (out == nullptr) return total;
  // A buffer that is too small gets nothing rather than a cut-off picture.
  if (size < total) return 0;
  std::copy(metafile->bytes.begin(), metafile->bytes.end(), static_cast<uint8_t*>(out));
  return total;
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
  if (metafile == nullptr) return FALSE;
  delete metafile;
  return TRUE;
}

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  if (dc == nullptr || metafile == nullptr) return FALSE;
  const std::vector<uint8_t>& bytes = metafile->bytes;
  // What the records change is given back at the end.
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN), brush = GetCurrentObject(dc, OBJ_BRUSH);
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  const COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  const int backMode = GetBkMode(dc), rop2 = GetROP2(dc);
  // The word at offset 10 is the header's object count. The bytes are at least a header long, as
  // both ways of making a metafile see to.
  ObjectTable objects(Word(bytes.data() + 10));
  for (size_t at = kHeaderBytes; at + kRecordHeaderBytes <= bytes.size();) {
    const size_t words = Long(bytes.data() + at);
    const uint16_t function = Word(bytes.data() + at + 4);
    // A size below 3 words would make words - 3 wrap, and a size of 0 would keep the loop in place
    // for ever. Records already played stay drawn when a bad one ends the loop.
    if (function == META_EOF || words < 3 || at + 2 * words > bytes.size()) break;
    Play(dc, function, bytes.data() + at + kRecordHeaderBytes, words - 3, objects);
    at += 2 * words;
  }
  // The earlier objects are selected again before `objects` goes out of scope, so the metafile's
  // own pens and brushes are no longer in use when its destructor deletes them.
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SelectObject(dc, font);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SetBkMode(dc, backMode);
  SetROP2(dc, rop2);
  return TRUE;
}

HDC CreateMetaFile(LPCSTR file) {
  if (file != nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc != nullptr) Recordings()[dc] = Recording{};
  return dc;
}

bool IsRecordingMetafile(HDC dc) { return dc != nullptr && Recordings().count(dc) != 0; }

void DiscardMetafileRecording(HDC dc) { Recordings().erase(dc); }

// The size includes the three header words: 11 parameters and 43 further bytes make 3 + 11 + 22 =
// 36 words. A context that is not recording is ignored.
void RecordMetafileCall(HDC dc, uint16_t function, std::initializer_list<int> words, const void* extra,
                        size_t extraBytes) {
  auto found = Recordings().find(dc);
  if (found == Recordings().end()) return;
  Recording& recording = found->second;
  const size_t size = 3 + words.size() + (extraBytes + 1) / 2;
  std::vector<uint8_t>& out = recording.records;
  PutWord(out, uint16_t(size));
  PutWord(out, uint16_t(size >> 16));
  PutWord(out, function);
  // Keeps the low 16 bits, from which Signed recovers values between -32768 and 32767.
  for (int w : words) PutWord(out, uint16_t(w));
  if (extraBytes > 0) {
    const auto* bytes = static_cast<const uint8_t*>(extra);
    out.insert(out.end(), bytes, bytes + extraBytes);
    if (extraBytes % 2 != 0) out.push_back(0);
  }
  recording.largestRecord = std::max(recording.largestRecord, size);
}

HMETAFILE CloseMetaFile(HDC dc) {
  auto found = Recordings().find(dc);
  if (found == Recordings().end()) return nullptr;
  // Taken out of the map before DeleteDC, because deleting a recording context drops what it
  // recorded.
  Recording recording = std::move(found->second);
  Recordings().erase(found);
  DeleteDC(dc);
  // The end record, then the header before everything.
  PutWord(recording.records, 3);
  PutWord(recording.records, 0);
  PutWord(recording.records, META_EOF);
  std::vector<uint8_t> bytes;
  PutWord(bytes, 1);  // in memory
  PutWord(bytes, kHeaderBytes / 2);
  PutWord(bytes, 0x0300);
  // The total counts the header too: an empty recording has 18 + 6 bytes, which is 12 words.
  const size_t words = (kHeaderBytes + recording.records.size()) / 2;
  PutWord(bytes, uint16_t(words));
  PutWord(bytes, uint16_t(words >> 16));
  PutWord(bytes, 0);  // no objects
  PutWord(bytes, uint16_t(recording.largestRecord));
  PutWord(bytes, uint16_t(recording.largestRecord >> 16));
  PutWord(bytes, 0);
  bytes.insert(bytes.end(), recording.records.begin(), recording.records.end());
  auto* metafile = new HMETAFILE__;
  metafile->bytes = std::move(bytes);
  return metafile;
}
