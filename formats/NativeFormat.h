#pragma once
// The native layered format, signature "8BTG": the product's document type
// (extension KQD, registry index 0) and the professional editor's (TGD,
// registry index 1) share one layout, big-endian throughout:
//   header: signature, version (1 written; 2 read), set identifier, part
//   number, merged-image plane count K, rows, columns, depth, mode;
//   the colour table (its length, 768 bytes in indexed mode);
//   the image-resource section (its length, then the blocks);
//   the layer and mask section (its length; 0 for a document without
//   layers; NativeLayerSection.cpp);
//   the merged image: compression word (0 raw, 1 packed), for packed data one
//   16-bit byte count per row of every plane, then the planes' rows.
// Older multi-part files ("8BM1") carry the first rows in this file and the
// rest in continuation files ("8BM2") of the same set.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/FileFormat.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/document/Sheet.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TStreamReader;
class TStreamWriter;

constexpr FourCharCode kNativeFileType = FourCC("8BTG");
constexpr FourCharCode kMultiPartFileType = FourCC("8BM1");
constexpr FourCharCode kContinuationFileType = FourCC("8BM2");

// Alerts of the native format; any answer but the first stops the read.
constexpr int16_t kModeNotSupportedAlert = 3150;
constexpr int16_t kTooManyChannelsAlert = 3019;
constexpr int16_t kDamagedDataAlert = 3061;
constexpr int16_t kUnknownBlendModeAlert = 3070;
constexpr int16_t kBadChannelIdAlert = 3072;
// The picture the merged image shows when a layered document is saved
// without its composite.
constexpr int16_t kPlaceholderPicture = 1002;

// Asks for the next part of a multi-part file (its part number, the first
// file's name): the path chosen, or empty when the user cancels. The application frame's
// open dialog for files of type "8BM2" unless replaced.
using NextPartChooser = std::function<std::string(int16_t part, const CountedString& firstName)>;
NextPartChooser& NextPartChooserRoutine();

class TNativeFormat : public TFileFormat {
 public:
  enum class Kind { kProduct, kProfessional };
  explicit TNativeFormat(Kind kind);
  ~TNativeFormat() override;

  Kind GetKind() const { return kind_; }

  // Claims "8BTG" and "8BM1" whatever the creator.
  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const override;
  TFileExtension GetExtension(int16_t index) const override;
  // Reads the further parts of a multi-part file, then reports damaged
  // packed data of the read.
  void AfterRead() override;
  bool CanWrite() const override { return true; }
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  void PrepareWrite(TFileObject* file, int16_t saveKind, bool& flag) override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  void Read() override;
  void ReadHeaderAndResources() override;
  void ReadFromStream(TStreamBase& stream) override;
  void EstimateSize() override;
  bool WritesMergedTransparency() override;
  void Write() override;
  void WriteToStream(TStreamBase& stream) override;

  // The layer record of a layer being written or read.
  struct LayerChannel {
    int16_t id = 0;
    int32_t length = 0;  // the data with its compression word
    bool packed = false;
    std::vector<uint16_t> rowSizes;  // packed: one per row
  };
  struct LayerRecord {
    LongRect rect;
    LongRect maskRect;
    bool hasMask = false;
    bool hasTransparency = false;
    uint8_t defaultColour = 255;
    std::vector<LayerChannel> channels;
    SheetRef layer;
  };

 private:
  // ---- reading
  void ReadDocument(TStreamReader& reader, bool headerOnly);
  // The colour table and the image-resource section.
  void ReadTableAndResources(TStreamReader& reader);
  void ReadLayerSection(TStreamReader& reader);
  void ReadLayerRecords(TStreamReader& reader, int64_t end);
  void ReadLayerRecord(TStreamReader& reader, int16_t index, int64_t end);
  void ReadLayerChannels(TStreamReader& reader, int64_t end);
  void ReadMaskInformation(TStreamReader& reader);
  // Sets up the channels when no layer section did, then reads the merged
  // image's compression word and, for packed data, its row table.
  std::vector<uint16_t> ReadMergedRowTable(TStreamReader& reader);
  void ReadMergedImage(TStreamReader& reader);
  void ReadVersion2Section(TStreamReader& reader);
  // Multi-part files (NativeMultiPart.cpp).
  void StartMultiPartRead(TStreamReader& reader);
  void ReadPartRows(TStreamReader& reader);
  void ReadNextPart();
  void FinishMultiPartRead();
  // Sets the document's channel count from the file's (cut to 24 with the
  // alert), checks the limits and allocates the channels.
  void SetUpChannels(int32_t count, bool withTransparency);
  // The alerts shown at most once per read.
  void WarnOnce(bool& shown, int16_t alert);
  // ---- writing
  void WriteDocument(TStreamWriter& writer);
  void PrepareMergedImage();
  void PrepareLayerRecords();
  void WriteLayerSection(TStreamWriter& writer);
  int64_t LayerInformationSize() const;
  bool MaskInformationWritten() const;
  void ReleaseWriteData();

  TImageDocument* ImageDocument() const;

  Kind kind_;
  // The read.
  int32_t fileChannels_ = 0;  // K
  int32_t rows_ = 0;
  int32_t columns_ = 0;
  int16_t version_ = 1;
  int32_t setIdentifier_ = 0;
  int16_t partNumber_ = 0;
  bool damaged_ = false;
  bool warnedChannels_ = false;
  bool warnedBlendMode_ = false;
  bool warnedChannelId_ = false;
  bool channelsReady_ = false;
  std::vector<LayerRecord> layers_;
  // A multi-part read: the channel and row the next part continues at.
  bool multiPart_ = false;
  int32_t partChannel_ = 0;
  int32_t partRow_ = 0;
  int16_t expectedPart_ = 0;
  CountedString firstFileName_;
  std::vector<uint16_t> partCounts_;  // packed: one per row of every plane
  // The write, prepared by EstimateSize.
  bool prepared_ = false;
  ChannelPlanes mergedPlanes_;
  int16_t mergedCount_ = 0;
  bool packed_ = false;
  std::vector<uint16_t> rowSizes_;  // packed: one per row of every plane
  int64_t mergedDataSize_ = 0;
};
