#pragma once
// A document's file information: caption, title, keywords, categories,
// credits and origin, as the datasets of IPTC-NAA record 2 (the application
// record) hold them. The file formats carry the datasets as one byte block;
// datasets the record has no field for are kept and written back unchanged.
//
// A dataset: 0x1C, record number 2, dataset number, 16-bit big-endian data
// length, the data.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "toolbox/CountedString.h"

class TStreamReader;
class TStreamWriter;

// Urgency value meaning that the record has none.
inline constexpr int32_t kNoUrgency = 10;
// The longest caption a record keeps.
inline constexpr int32_t kMaxCaptionBytes = 32767;

class TFileInfo {
 public:
  using TextList = std::vector<CountedString>;

  // The empty record: every text empty, no caption, no lists, no other
  // datasets, no urgency.
  TFileInfo() = default;

  // A copy; none when memory runs out on the way.
  std::unique_ptr<TFileInfo> Clone() const;

  // The record as datasets: the record version, the caption, the texts, the
  // supplemental categories, the urgency, the keywords and the kept
  // datasets, in that order.
  void WriteIPTC(TStreamWriter& writer) const;
  // Reads datasets until the stream ends or a byte other than 0x1C stands
  // where a dataset should begin. Datasets of other records are skipped;
  // texts longer than their field's room are cut and the rest skipped. A
  // dataset cut short by the end of the data ends the reading, and what was
  // read before it stays. The reader is taken as big-endian.
  void ReadIPTC(TStreamReader& reader);
  // True when the record holds nothing that would be written besides the
  // record version.
  bool IsEmpty() const;

  std::optional<std::vector<uint8_t>> caption;  // none when absent
  CountedString captionWriter;                  // 2:122, 32 characters
  CountedString headline;                       // 2:105, 255
  CountedString specialInstructions;            // 2:40, 255
  CountedString author;                         // 2:80, 32
  CountedString authorTitle;                    // 2:85, 32
  CountedString credit;                         // 2:110, 32
  CountedString source;                         // 2:115, 32
  CountedString objectName;                     // 2:5, 64 (the title)
  CountedString dateCreated;                    // 2:55, exactly 8 (CCYYMMDD) or empty
  CountedString city;                           // 2:90, 32
  CountedString provinceState;                  // 2:95, 32
  CountedString country;                        // 2:101, 64
  CountedString transmissionReference;          // 2:103, 32
  CountedString category;                       // 2:15, 3
  std::optional<TextList> supplementalCategories;  // 2:20 repeated, 32 each
  int32_t urgency = kNoUrgency;                     // 2:10, one digit
  std::optional<TextList> keywords;                 // 2:25 repeated, 31 each
  std::vector<uint8_t> otherDatasets;  // whole datasets of record 2 the record has no field for
};

// True when both are the same record or both none; a record and none
// differ. Otherwise every field is compared; an absent list never equals a
// present one, even an empty one.
bool RecordsEqual(const TFileInfo* a, const TFileInfo* b);
