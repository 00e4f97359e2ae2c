// The file-information record: its IPTC record 2 datasets written and read
// back, the reading rules for damaged, foreign and oversized datasets, and
// the comparison of records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagedata/document/FileInfo.h"
#include "tests/color/StreamBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds IPTC datasets byte by byte and compares them with what TFileInfo writes, and feeds such
// bytes to its reader. Written and Read wrap the two stream directions, while Dataset and Joined
// assemble input and expected output, so a test can be stated as bytes in and fields out. The
// tests cover exact bytes of small records, a full round trip, the reader's limits and skipping
// rules, and equality. No state is shared between tests apart from the constant version bytes.
Bytes Written(const TFileInfo& record) {
  return WrittenBytes([&](TStreamWriter& writer) { record.WriteIPTC(writer); }, kLittleEndian);
}

// Reads the bytes into a new record; a failure is reported by the test.
TFileInfo Read(const Bytes& bytes) {
  TFileInfo record;
  const CaughtFailure caught =
      ReadBytesWith(bytes, [&](TStreamReader& reader) { record.ReadIPTC(reader); }, kLittleEndian);
  // The check is non-fatal, because an ASSERT cannot be used in a function that returns a value.
  // After a failure the caller still gets the record as far as it was filled.
  EXPECT_FALSE(caught.raised) << caught.error;
  return record;
}

// Puts a five-byte header before the data: the marker 0x1C, the record, the dataset number and the
// length with its high byte first. Dataset(105, "abc") gives 1C 02 69 00 03 61 62 63. The length
// field has 16 bits, so data must stay below 65536 bytes, and below 32768 to keep clear of the
// extended form tested further down.
Bytes Dataset(uint8_t number, const std::string& data, uint8_t record = 2) {
  Bytes out;
  out.reserve(5 + data.size());
  for (uint8_t b : {uint8_t(0x1C), record, number, uint8_t(data.size() >> 8), uint8_t(data.size())}) out.push_back(b);
  for (char c : data) out.push_back(uint8_t(c));
  return out;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Dataset 0 of record 2 with the two data bytes 00 02. It leads the output even for an empty
// record, and its bytes stay high byte first although the stream is opened as little-endian.
const Bytes kVersion{0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};

TEST(FileInfoTest, WrittenBytesOfSmallRecords) {
  TFileInfo empty;
  TFileInfo headline;
  headline.headline = CountedString("abc");
  TFileInfo urgent;
  urgent.urgency = 5;
  TFileInfo emptyCaption;
  // Makes the caption present but without bytes, which is a different state from an absent
  // caption: it is written as a dataset of length 0 and the record no longer counts as empty.
  emptyCaption.caption.emplace();
  const struct {
    const char* what;
    const TFileInfo& record;
    Bytes bytes;
  } cases[] = {
      {"empty", empty, kVersion},
      {"headline", headline, {0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 0x69, 0, 3, 0x61, 0x62, 0x63}},
      {"urgency 5", urgent, Joined({kVersion, {0x1C, 2, 0x0A, 0, 1, 0x35}})},
      {"a caption of no bytes is still written", emptyCaption, Joined({kVersion, {0x1C, 2, 120, 0, 0}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.record), c.bytes) << c.what;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(headline.IsEmpty());
  EXPECT_FALSE(emptyCaption.IsEmpty());
}

TEST(FileInfoTest, EveryFieldIsWrittenInItsOrderAndReadBack) {
  TFileInfo record;
  record.caption = Bytes{'A', ' ', 'c', 'a', 'p', '\r', 't'};
  record.captionWriter = CountedString("ed");
  record.headline = CountedString("head");
  record.specialInstructions = CountedString("none");
  record.author = CountedString("me");
  record.authorTitle = CountedString("boss");
  record.credit = CountedString("cr");
  record.source = CountedString("src");
  record.objectName = CountedString("title");
  record.dateCreated = CountedString("19960704");
  record.city = CountedString("town");
  record.provinceState = CountedString("st");
  record.country = CountedString("land");
  record.transmissionReference = CountedString("ref");
  record.category = CountedString("ACE");
  record.supplementalCategories = TFileInfo::TextList{CountedString("s1"), CountedString("s2")};
  record.urgency = 3;
  record.keywords = TFileInfo::TextList{CountedString("a"), CountedString("b")};
  // Raw bytes with their own header, not a bare text: they are written as they stand, after the
  // named fields.
  record.otherDatasets = Dataset(116, "(c) us");

  const Bytes bytes = Written(record);
  std::vector<int> order;
  // Steps from header to header by 5 plus the stored length. The version dataset has length 2, so
  // the next header is expected at byte 7; a wrong length would land off a marker and stop the
  // test.
  for (size_t at = 0; at < bytes.size(); at += 5 + size_t((bytes[at + 3] << 8) | bytes[at + 4])) {
    ASSERT_EQ(bytes[at], 0x1C);
    ASSERT_EQ(bytes[at + 1], 2);
    order.push_back(bytes[at + 2]);
  }
  // The order is fixed but not numeric: the caption (120) comes right after the version, and
  // urgency (10) stands between the categories (20) and the keywords (25). List fields give one
  // dataset per entry.
  EXPECT_EQ(order, (std::vector<int>{0, 120, 122, 105, 40, 80, 85, 110, 115, 5, 55, 90, 95, 101, 103, 15, 20, 20,
                                     10, 25, 25, 116}));

  const TFileInfo back = Read(bytes);
  EXPECT_TRUE(RecordsEqual(&back, &record));
  // Writing the record again also shows that the version dataset read in is not kept among the
  // other datasets, which would write it twice.
  EXPECT_EQ(Written(back), bytes);
  const std::unique_ptr<TFileInfo> copy = record.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(RecordsEqual(copy.get(), &record));
}

TEST(FileInfoTest, ReadingRules) {
  const std::string forty(40, 'w');
  {
    SCOPED_TRACE("a first byte other than 0x1C leaves the record empty");
    EXPECT_TRUE(Read(Joined({{0x00}, Dataset(105, "abc")})).IsEmpty());
  }
  {
    SCOPED_TRACE("datasets of other records are skipped");
    // Number 90 is the city in record 2, so an empty city shows that the record byte is checked
    // before the number. Foreign datasets are not kept for writing back either.
    const TFileInfo r = Read(Joined({Dataset(90, "skipped", 1), Dataset(105, "abc"), Dataset(5, "x", 3)}));
    EXPECT_EQ(r.headline, "abc");
    EXPECT_TRUE(r.city.IsEmpty());
    EXPECT_TRUE(r.otherDatasets.empty());
  }
  {
    SCOPED_TRACE("texts are cut to their room and the next dataset is found");
    // The reader has to move on by the stored length, 40, and not by the 32 bytes it keeps, or the
    // datasets after it would be lost.
    const TFileInfo r = Read(Joined({Dataset(122, forty), Dataset(15, "ABCDE"), Dataset(80, "me")}));
    EXPECT_EQ(r.captionWriter, forty.substr(0, 32));
    EXPECT_EQ(r.category, "ABC");
    EXPECT_EQ(r.author, "me");
  }
  {
    SCOPED_TRACE("a short date reads as empty, a full one unchanged; a later dataset replaces");
    EXPECT_TRUE(Read(Dataset(55, "1996")).dateCreated.IsEmpty());
    EXPECT_EQ(Read(Joined({Dataset(55, "19000101"), Dataset(55, "19960704")})).dateCreated, "19960704");
  }
  {
    SCOPED_TRACE("repeated keywords keep their order; keywords are cut to 31, categories to 32");
    // The category between the keywords does not split their list, and the second "a" is kept as a
    // duplicate.
    const TFileInfo r = Read(Joined({Dataset(25, "a"), Dataset(25, forty), Dataset(20, forty), Dataset(25, "a")}));
    ASSERT_TRUE(r.keywords.has_value());
    EXPECT_EQ(*r.keywords, (TFileInfo::TextList{CountedString("a"), CountedString(forty.substr(0, 31)),
                                                CountedString("a")}));
    ASSERT_TRUE(r.supplementalCategories.has_value());
    EXPECT_EQ(r.supplementalCategories->at(0), forty.substr(0, 32));
  }
  {
    SCOPED_TRACE("urgency: one digit, any other length is skipped");
    EXPECT_EQ(Read(Dataset(10, "7")).urgency, 7);
    // Two digits give neither 77 nor 7; the field keeps its value for no urgency.
    EXPECT_EQ(Read(Dataset(10, "77")).urgency, kNoUrgency);
  }
  {
    SCOPED_TRACE("an unknown record 2 dataset is written back unchanged after the keywords");
    const TFileInfo r = Read(Joined({Dataset(116, "(c)"), Dataset(25, "k")}));
    EXPECT_EQ(Written(r), Joined({kVersion, Dataset(25, "k"), Dataset(116, "(c)")}));
  }
  {
    SCOPED_TRACE("a dataset cut short ends the reading; complete ones stay");
    Bytes cut = Joined({Dataset(105, "abc"), Dataset(90, "a long city name")});
    // The city's header still promises 16 bytes while 12 are left. The partial text is dropped,
    // not stored, and Read also checks that no failure is raised.
    cut.resize(cut.size() - 4);
    const TFileInfo r = Read(cut);
    EXPECT_EQ(r.headline, "abc");
    EXPECT_TRUE(r.city.IsEmpty());
    EXPECT_TRUE(Read({0x1C, 0x02}).IsEmpty());
  }
  {
    SCOPED_TRACE("an extended length is passed over, never read as datasets");
    Bytes inner = Dataset(105, "not a headline");
    // The top bit of the length marks the extended form: 0x8002 says that the real length follows
    // in 2 bytes, here 19. The data is itself a valid headline dataset, so a reader that skipped
    // only the header would pick it up.
    const Bytes extended = Joined({{0x1C, 2, 120, 0x80, 0x02, 0x00, uint8_t(inner.size())}, inner, Dataset(90, "ok")});
    const TFileInfo r = Read(extended);
    EXPECT_TRUE(r.headline.IsEmpty());
    EXPECT_FALSE(r.caption.has_value());
    EXPECT_EQ(r.city, "ok");
    // A length of its length that makes no sense ends the reading.
    EXPECT_TRUE(Read(Joined({{0x1C, 2, 120, 0x80, 0x09}, Dataset(90, "x")})).city.IsEmpty());
  }
  {
    SCOPED_TRACE("a caption dataset of no bytes gives no caption");
    // The writer does emit a caption of no bytes, so that state does not survive a round trip: it
    // comes back as absent.
    EXPECT_FALSE(Read(Dataset(120, "")).caption.has_value());
  }
}

TEST(FileInfoTest, RecordsEqual) {
  TFileInfo a, b;
  EXPECT_TRUE(RecordsEqual(nullptr, nullptr));
  EXPECT_FALSE(RecordsEqual(&a, nullptr));
  EXPECT_TRUE(RecordsEqual(&a, &b));
  a.keywords = TFileInfo::TextList{CountedString("k")};
  b.keywords = TFileInfo::TextList{};
  EXPECT_FALSE(RecordsEqual(&a, &b)) << "one keyword and an empty list";
  a.keywords.reset();
  EXPECT_FALSE(RecordsEqual(&a, &b)) << "an absent list and an empty one";
  // Both lists are absent again, so the next comparison can differ only in the caption.
  b.keywords.reset();
  a.caption = Bytes{'a', 'b'};
  b.caption = Bytes{'a', 'c'};
  EXPECT_FALSE(RecordsEqual(&a, &b)) << "a caption byte";
  b.caption = a.caption;
  b.city = CountedString("City");
  a.city = CountedString("city");
  EXPECT_FALSE(RecordsEqual(&a, &b)) << "texts compare with case";
}

}  // namespace
