/*
 * Holds at most 4096 colours with 1-based access and moves them to and from streams. The list
 * readers append to what is there, while ReadColorTableFromStream fills a fixed table. Stored
 * colours go through ReadOneColor, which turns two known failures into a skip, so fewer colours
 * may arrive than the stored count says.
 */
#include "color/SwatchList.h"

#include <algorithm>
#include <cstring>

#include "color/ColorErrors.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int kCancelPollEvery = 64;

void CheckVersion(TStreamReader& reader) {
  if (uint16_t(reader.ReadShort()) != kSwatchStreamVersion) RaiseFailure(kDamagedSettingsError, 0);
}

// Reads one stored colour; false when it is one of the colours the colour
// subsystem refuses, which the lists skip.
bool ReadOneColor(TStreamReader& reader, TColorValue& colour) {
  FailureFrame frame;
  bool read = frame.Try([&] { colour.Read(reader); });
  // Only these two codes count as handled; with any other the failure goes on to the caller.
  if (!read) frame.Catch(frame.Error() == kBadColorSpaceError || frame.Error() == kBadStoredColorError);
  frame.Pop();
  return read;
}

}  // namespace

void TSwatchList::Reserve(int32_t count) { colours_.reserve(size_t(std::clamp(count, 0, kMaxSwatches))); }

bool TSwatchList::Insert(int32_t index, const TColorValue& colour) {
  if (IsFull()) return false;
  if (index <= 0 || index > Count()) {
    colours_.push_back(colour);
  } else {
    colours_.insert(colours_.begin() + (index - 1), colour);
  }
  return true;
}

void TSwatchList::Replace(int32_t index, const TColorValue& colour) {
  if (index >= 1 && index <= Count()) colours_[size_t(index - 1)] = colour;
}

void TSwatchList::Delete(int32_t index) {
  if (index >= 1 && index <= Count()) colours_.erase(colours_.begin() + (index - 1));
}

TColorValue TSwatchList::Get(int32_t index) const {
  if (index < 1 || index > Count()) return TColorValue{};
  return colours_[size_t(index - 1)];
}

void ReadSwatchList(TStreamReader& reader, TSwatchList& list, bool withVersion) {
  if (withVersion) CheckVersion(reader);
  // The cast reads the count as unsigned: 0xFFFF means 65535, not -1.
  const int32_t count = uint16_t(reader.ReadShort());
  list.Reserve(list.Count() + count);
  // k stays one past the last entry, which makes Insert append. Once the list is full Insert
  // refuses, but the loop still reads the remaining colours, so the stream ends up behind the last
  // one.
  int32_t k = list.Count() + 1;
  for (int32_t i = 1; i <= count; ++i) {
    TColorValue colour;
    if (ReadOneColor(reader, colour) && list.Insert(k, colour)) ++k;
    if (i % kCancelPollEvery == 0) PollEventsAndCheckCancel(false);
  }
}

void WriteSwatchList(TStreamWriter& writer, const TSwatchList& list, bool withVersion) {
  if (withVersion) writer.WriteShort(int16_t(kSwatchStreamVersion));
  writer.WriteShort(int16_t(uint16_t(list.Count())));
  for (int32_t i = 1; i <= list.Count(); ++i) list.Get(i).Write(writer);
}

void ReadRawColorTable(TStreamReader& reader, TSwatchList& list) {
  const int32_t length = reader.GetLength() - reader.GetPosition();
  if (length < 3) RaiseFailure(kEofErr, 0);
  const int32_t n = std::min(length, kRawColorTableLimit);
  std::vector<uint8_t> bytes(size_t(n), 0);
  reader.ReadBytes(n, bytes.data());
  list.Reserve(n / 3);
  // A stream of 20 bytes gives six colours; the last two bytes are read and ignored.
  for (int32_t i = 0; i + 3 <= n; i += 3)
    list.Insert(0, TColorValue::RGB8(bytes[size_t(i)], bytes[size_t(i) + 1], bytes[size_t(i) + 2]));
}

void ReadColorTableFromStream(TStreamReader& reader, uint8_t table[768]) {
  CheckVersion(reader);
  std::memset(table, 0, 768);
  // Colours after the 256th stay unread in the stream.
  const int32_t count = std::min<int32_t>(uint16_t(reader.ReadShort()), 256);
  int32_t position = 0;
  for (int32_t i = 1; i <= count; ++i) {
    TColorValue colour;
    if (ReadOneColor(reader, colour)) {
      const Levels8 rgb = colour.GetRGB8();
      table[position] = rgb.r;
      table[256 + position] = rgb.g;
      table[512 + position] = rgb.b;
      // Moves on only after a colour that was read, so skipped ones leave no gap in the table.
      ++position;
    }
    if (i % kCancelPollEvery == 0) PollEventsAndCheckCancel(false);
  }
}
