// The file-information record and its IPTC record 2 datasets.
#include "imagedata/document/FileInfo.h"

#include <algorithm>
#include <new>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"

namespace {

// Each dataset begins with this byte; ReadIPTC stops at the first other byte found in its place.
constexpr uint8_t kTagMarker = 0x1C;
constexpr uint8_t kApplicationRecord = 2;

enum Dataset : uint8_t {
  kRecordVersion = 0,
  kObjectName = 5,
  kUrgency = 10,
  kCategory = 15,
  kSupplementalCategory = 20,
  kKeywords = 25,
  kSpecialInstructions = 40,
  kDateCreated = 55,
  kByline = 80,
  kBylineTitle = 85,
  kCity = 90,
  kProvinceState = 95,
  kCountry = 101,
  kTransmissionReference = 103,
  kHeadline = 105,
  kCredit = 110,
  kSource = 115,
  kCaption = 120,
  kCaptionWriter = 122,
};

constexpr uint16_t kRecordVersionValue = 2;
// Serves as both the room for a date and its least length, so a kept date has exactly eight
// characters.
constexpr int kDateLength = 8;
constexpr int kSupplementalCategoryRoom = 32;
constexpr int kKeywordRoom = 31;

// Ties a dataset number to a member of the record, so that one table drives writing, reading and
// comparing. A new plain text field needs only its member, its dataset number and a row here.
struct TextField {
  uint8_t dataset;
  CountedString TFileInfo::*field;
  int kept;  // characters kept on reading
};

// In the order they are written.
constexpr TextField kTextFields[] = {
    {kCaptionWriter, &TFileInfo::captionWriter, 32},
    {kHeadline, &TFileInfo::headline, 255},
    {kSpecialInstructions, &TFileInfo::specialInstructions, 255},
    {kByline, &TFileInfo::author, 32},
    {kBylineTitle, &TFileInfo::authorTitle, 32},
    {kCredit, &TFileInfo::credit, 32},
    {kSource, &TFileInfo::source, 32},
    {kObjectName, &TFileInfo::objectName, 64},
    {kDateCreated, &TFileInfo::dateCreated, kDateLength},
    {kCity, &TFileInfo::city, 32},
    {kProvinceState, &TFileInfo::provinceState, 32},
    {kCountry, &TFileInfo::country, 64},
    {kTransmissionReference, &TFileInfo::transmissionReference, 32},
    {kCategory, &TFileInfo::category, 3},
};

// Null means that the dataset is not a plain text; ReadIPTC then tries the urgency, the lists and
// the caption before keeping it as unknown.
const TextField* FindTextField(uint8_t dataset) {
  for (const TextField& field : kTextFields)
    if (field.dataset == dataset) return &field;
  return nullptr;
}

// The length must stay below 0x8000, as the top bit marks the extended form on reading. WriteShort
// follows the writer's byte order, which WriteIPTC sets to big-endian beforehand. The headline
// "Sky" becomes 1C 02 69 00 03 53 6B 79.
void WriteDataset(TStreamWriter& writer, uint8_t dataset, const void* data, int32_t length) {
  writer.WriteByte(kTagMarker);
  writer.WriteByte(kApplicationRecord);
  writer.WriteByte(dataset);
  writer.WriteShort(int16_t(uint16_t(length)));
  if (length > 0) writer.WriteBytes(length, data);
}

// An empty text gives no dataset at all, not one of length zero.
void WriteText(TStreamWriter& writer, uint8_t dataset, const CountedString& text) {
  if (!text.IsEmpty()) WriteDataset(writer, dataset, text.Text(), text.Length());
}

// Reading within the bytes the stream holds.
class DatasetReader {
 public:
  explicit DatasetReader(TStreamReader& reader) : reader_(reader) {}

  int64_t Left() { return int64_t(reader_.GetLength()) - reader_.GetPosition(); }
  uint8_t Byte() { return reader_.ReadByte(); }
  uint16_t Length() { return uint16_t(reader_.ReadShort()); }
  void Skip(int64_t count) { reader_.Skip(int32_t(count)); }
  void Bytes(int64_t count, void* out) {
    if (count > 0) reader_.ReadBytes(int32_t(count), out);
  }
  // The data of a dataset whose length field was just read: the length of
  // its data, or none when the data does not lie inside the stream. An
  // extended length (top bit set: the low bits count the bytes of the real
  // length that follow) is read so that the data can be passed over.
  std::optional<int64_t> DataLength(uint16_t length, bool& extended) {
    // A length field of 0x8004 followed by 00 01 00 00 means four length bytes and 65536 bytes of
    // data. More than four length bytes are refused.
    extended = (length & 0x8000) != 0;
    int64_t size = length;
    if (extended) {
      const int count = length & 0x7FFF;
      if (count < 1 || count > 4 || Left() < count) return std::nullopt;
      size = 0;
      for (int i = 0; i < count; ++i) size = (size << 8) | Byte();
    }
    // This check comes before any buffer is sized from the length, so a false length cannot ask
    // for more memory than the stream has bytes.
    if (size > Left()) return std::nullopt;
    return size;
  }

 private:
  TStreamReader& reader_;
};

// Consumes the whole dataset even when the text is cut: of 40 bytes with room for 32, 32 are kept
// and 8 skipped. The reader must end exactly at the next marker, or ReadIPTC would stop there.
CountedString ReadText(DatasetReader& in, int64_t length, int kept) {
  const int64_t n = std::min<int64_t>(length, kept);
  CountedString text;
  in.Bytes(n, text.Text());
  text.SetLength(int(n));
  in.Skip(length - n);
  return text;
}

bool ListsEqual(const std::optional<TFileInfo::TextList>& a, const std::optional<TFileInfo::TextList>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || *a == *b;
}

}  // namespace

std::unique_ptr<TFileInfo> TFileInfo::Clone() const {
  try {
    return std::make_unique<TFileInfo>(*this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void TFileInfo::WriteIPTC(TStreamWriter& writer) const {
  const uint8_t order = writer.SetByteOrder(kBigEndian);
  // Split by hand because WriteDataset takes raw bytes, which the writer's byte order does not
  // touch; the data is 00 02.
  const uint8_t version[2] = {uint8_t(kRecordVersionValue >> 8), uint8_t(kRecordVersionValue & 0xFF)};
  WriteDataset(writer, kRecordVersion, version, 2);
  // A longer caption would need the extended length form, which readers of
  // this record do not take: the caption is written as far as it is kept.
  if (caption.has_value())
    WriteDataset(writer, kCaption, caption->data(),
                 int32_t(std::min<size_t>(caption->size(), size_t(kMaxCaptionBytes))));
  for (const TextField& field : kTextFields) WriteText(writer, field.dataset, this->*field.field);
  if (supplementalCategories)
    for (const CountedString& text : *supplementalCategories) WriteText(writer, kSupplementalCategory, text);
  // The urgency is stored as a character: 5 is written as '5', the byte 0x35.
  if (urgency != kNoUrgency) {
    const uint8_t digit = uint8_t('0' + urgency);
    WriteDataset(writer, kUrgency, &digit, 1);
  }
  if (keywords)
    for (const CountedString& text : *keywords) WriteText(writer, kKeywords, text);
  // These bytes already hold complete datasets with marker and length, so they go out as they are.
  if (!otherDatasets.empty()) writer.WriteBytes(int32_t(otherDatasets.size()), otherDatasets.data());
  writer.SetByteOrder(order);
}

// The record is not cleared first. Fields without a dataset in the stream keep their values and
// list entries are added to those present, while otherDatasets is replaced as a whole. Start from
// a new record to get only what the stream holds.
void TFileInfo::ReadIPTC(TStreamReader& reader) {
  const uint8_t order = reader.SetByteOrder(kBigEndian);
  DatasetReader in(reader);
  std::vector<uint8_t> others;
  try {
    // The test consumes the marker, so after a foreign byte the reader stands just past it.
    while (in.Left() >= 1 && in.Byte() == kTagMarker) {
      // Record number, dataset number and the two length bytes must all be there before they are
      // read.
      if (in.Left() < 4) break;
      const uint8_t record = in.Byte();
      const uint8_t dataset = in.Byte();
      bool extended = false;
      const std::optional<int64_t> length = in.DataLength(in.Length(), extended);
      if (!length) break;
      // Datasets of other records, and data in the extended form that no
      // field takes, are passed over.
      if (record != kApplicationRecord || extended) {
        // DataLength has already consumed any extended length bytes, so only the data is left to
        // pass.
        in.Skip(*length);
        continue;
      }
      // Dropped because WriteIPTC writes its own version; kept among the other datasets, it would
      // be written twice.
      if (dataset == kRecordVersion) {
        in.Skip(*length);
      } else if (const TextField* field = FindTextField(dataset)) {
        CountedString text = ReadText(in, *length, field->kept);
        // ReadText has cut longer dates to eight characters, so only short ones are left to
        // refuse: "1998" leaves the field empty.
        if (dataset == kDateCreated && text.Length() < kDateLength) text = CountedString();
        this->*field->field = text;
      } else if (dataset == kUrgency) {
        // Turns the character back into its number, '5' into 5. Data of another length is skipped
        // and the urgency stays as it was.
        if (*length == 1) urgency = int32_t(in.Byte()) - '0';
        else in.Skip(*length);
      } else if (dataset == kSupplementalCategory || dataset == kKeywords) {
        const bool isKeyword = dataset == kKeywords;
        std::optional<TextList>& list = isKeyword ? keywords : supplementalCategories;
        CountedString text = ReadText(in, *length, isKeyword ? kKeywordRoom : kSupplementalCategoryRoom);
        // The list comes into being with its first entry, so a record without such datasets keeps
        // an absent list and not an empty one.
        if (!list) list.emplace();
        list->push_back(text);
      } else if (dataset == kCaption) {
        // A caption without data leaves the field as it was, and does not make an empty caption.
        if (*length >= 1) {
          std::vector<uint8_t> bytes(static_cast<size_t>(*length));
          in.Bytes(*length, bytes.data());
          caption = std::move(bytes);
        }
      } else {
        // Builds the dataset again, header included, ready for WriteIPTC to copy out. Two length
        // bytes are enough because extended datasets were passed over above: a length of 300 is
        // stored as 01 2C.
        const size_t at = others.size();
        others.resize(at + 5 + size_t(*length));
        others[at] = kTagMarker;
        others[at + 1] = kApplicationRecord;
        others[at + 2] = dataset;
        others[at + 3] = uint8_t(*length >> 8);
        others[at + 4] = uint8_t(*length);
        in.Bytes(*length, others.data() + at + 5);
      }
    }
  } catch (...) {
    // Unknown datasets gathered before the failure are kept, like the fields already set, and the
    // reader gets its byte order back before the exception goes on.
    otherDatasets = std::move(others);
    reader.SetByteOrder(order);
    throw;
  }
  otherDatasets = std::move(others);
  reader.SetByteOrder(order);
}

bool TFileInfo::IsEmpty() const {
  // Works through RecordsEqual, so a field left out of that comparison would be overlooked here
  // too.
  const TFileInfo empty;
  return RecordsEqual(this, &empty);
}

bool RecordsEqual(const TFileInfo* a, const TFileInfo* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (a->caption != b->caption) return false;
  // The table covers the plain texts; a field of any other type has to be added to the comparison
  // by hand.
  for (const TextField& field : kTextFields)
    if (!(a->*field.field == b->*field.field)) return false;
  return a->otherDatasets == b->otherDatasets && a->urgency == b->urgency &&
         ListsEqual(a->supplementalCategories, b->supplementalCategories) && ListsEqual(a->keywords, b->keywords);
}
