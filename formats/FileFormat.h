#pragma once
// The base of every file format. A format object knows its file type and
// creator, its display name, how to recognise its files, whether and how it
// reads and writes a document, and how large the written file will be. The
// drivers here run every read and write: they put up the progress task, bind
// the object to the document and the file, run the format's own reader or
// writer, collect and apply the image-resource blocks and release the work
// data afterwards.
//
// One object of each format lives in the format registry; each document
// keeps one of its own (Duplicate), and each save makes another.
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/FileExtension.h"
#include "formats/ImageResourceSection.h"
#include "framework/objects/RootObject.h"
#include "toolbox/CountedString.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Fixed.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/Memory.h"

class TFileObject;
class TBaseDocument;
class TStreamBase;
class TStreamReader;

// The texts of the format layer: list 1002 holds the progress titles, list
// 1006 the format names.
constexpr uint16_t kApplicationStringList = 1002;
constexpr uint16_t kFormatNameList = 1006;
constexpr uint16_t kReadingTitleItems[2] = {23, 24};
constexpr uint16_t kWritingTitleItems[2] = {25, 26};
constexpr uint16_t kEstimatingTitleItem = 27;
// The alert that asks before image resources are lost with a save.
constexpr int16_t kResourcesLostAlert = 3053;
// The fixed header and map of a file's resource side.
constexpr int32_t kResourceSideOverhead = 286;
// Resource types the resource-side estimate tells apart.
constexpr size_t kCountedResourceTypes = 21;

// Disk-space figures of a save, in blocks of the drive's sector size.
struct DiskSpace {
  int32_t sectorSize = 0;
  int32_t minimumBlocks = 0;
  int32_t maximumBlocks = 0;
  int32_t existingBlocks = 0;
  int32_t freeBlocks = 0;
};

// The size of a document preview (an EPS preview, a page preview).
struct PreviewSize {
  double heightPoints = 0;
  double widthPoints = 0;
  int32_t height = 0;
  int32_t width = 0;
};
// From the image size and its resolution (16.16 pixels per inch). The longest
// side is limited by the host property ("8RUZ", "prev"), 512 by default.
PreviewSize ComputePreviewSize(int32_t rows, int32_t columns, Fixed resolution);

// An EPS preview kind as a document of the mode can have it: 3, 4 and 5
// become 1, and 2 becomes 1 in bitmap mode.
int32_t ConstrainEpsEncoding(int32_t code, int16_t mode);

class TFileFormat : public TBaseObject {
 public:
  TFileFormat();
  ~TFileFormat() override;
  TFileFormat(const TFileFormat&) = delete;
  TFileFormat& operator=(const TFileFormat&) = delete;

  // ---- what a format says of itself
  // The item of list 1006 at the name index; empty for index 0.
  virtual void GetName(CountedString& name) const;
  // The item at the second-name index (the registry's sorting key).
  virtual void GetSecondName(CountedString& name) const;
  // Higher ranks sort first among equal second names.
  virtual int16_t GetSortRank() const { return 0; }
  virtual bool CanRead() const { return true; }
  // Sure claims.
  virtual bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const;
  virtual bool AcceptsExtension(const TFileExtension& extension) const;
  // Claims that need the content test.
  virtual bool MayAcceptType(FourCharCode type, FourCharCode creator) const;
  // One of the format's extensions, never a blank one.
  virtual bool HasExtension(const TFileExtension& extension) const;
  // The content test; it may read the file, and a failure counts as false.
  virtual bool AcceptsContent(TFileObject& file);
  virtual int16_t CountExtensions() const { return 1; }
  virtual TFileExtension GetExtension(int16_t index) const;
  // Called by the document once a read has been installed.
  virtual void AfterRead() {}
  // Listed for saving only when true.
  virtual bool CanWrite() const { return false; }
  // asDocument: Save and Save As (nothing may be lost); clear for a copy.
  virtual bool CanWriteDocument(TBaseDocument* document, bool asDocument);
  virtual bool RequiresSaveAs(TBaseDocument* document);
  // The format's save options (Save As and Save a Copy).
  virtual void AskWriteOptions(TBaseDocument* document, TFileObject* file);
  // Records the file's name, reference number and handle.
  virtual void PrepareWrite(TFileObject* file, int16_t saveKind, bool& flag);
  virtual void AfterWrite() {}
  // Files written beside the saved one take their places, just before it
  // takes its own; a failure raises and leaves the old ones.
  virtual void PutCompanionFilesInPlace() {}
  // A 16-bit format plug-in opens its files through the 16-bit file layer.
  virtual bool IsSixteenBitModule() const { return false; }
  // The channels a write takes from the bound document: its stored count,
  // or only its colour channels while it is colour-only.
  virtual int16_t CountChannelsToWrite();
  // A new object of the same class; none for the base.
  virtual std::unique_ptr<TFileFormat> NewInstance() const;
  virtual void CopySettingsFrom(const TFileFormat& other);
  // ---- the format's own reading and writing, on the bound document and file
  virtual void Read() {}
  virtual void ReadHeaderAndResources() {}
  virtual void ReadFromStream(TStreamBase& stream);
  // Sets the data-size estimates.
  virtual void EstimateSize() {}
  virtual int32_t GetEncodingCode() { return 0; }
  virtual bool QueryWriterOptionA() { return false; }
  virtual bool QueryWriterOptionB() { return false; }
  // The merged image carries the merged transparency as an extra channel.
  virtual bool WritesMergedTransparency() { return false; }
  virtual void Write() {}
  virtual void WriteToStream(TStreamBase& stream);

  // ---- identity
  void SetNameIndices(int16_t nameIndex, int16_t secondNameIndex);
  void SetNameIndex(int16_t index) { SetNameIndices(index, index); }
  void SetRegistryIndex(int16_t index) { registryIndex_ = index; }
  int16_t GetRegistryIndex() const { return registryIndex_; }
  FourCharCode GetFileType() const { return fileType_; }
  FourCharCode GetCreator() const { return creator_; }
  // A new object of this format with its registry index and settings.
  std::unique_ptr<TFileFormat> Duplicate() const;

  // ---- drivers
  void ReadFile(TBaseDocument* document, TFileObject* file);
  // From an embedded object's stream: the blocks read stay pending.
  void ReadFromSource(TBaseDocument* document, TStreamBase& stream);
  void ReadResourcesOnly(TBaseDocument* document, TFileObject* file);
  void WriteFile(TBaseDocument* document, TFileObject* file);
  void WriteToTarget(TBaseDocument* document, TStreamBase& stream);
  // Fills the four estimates; asks before image resources would be lost.
  void EstimateWriteSize(TBaseDocument* document);
  // CountChannelsToWrite for another document than the bound one.
  int16_t CountChannelsToWriteFor(TBaseDocument* document);
  DiskSpace ComputeDiskSpace(const TFileObject& file) const;
  void GetSizeEstimates(int32_t& dataMinimum, int32_t& resourceMinimum) const {
    dataMinimum = dataMinimum_;
    resourceMinimum = resourceMinimum_;
  }
  bool UsesDataSide() const { return dataMaximum_ != 0; }
  bool UsesResourceSide() const { return resourceMaximum_ != 0; }
  // Frees the resource buffer and the pending blocks.
  void ReleaseWorkData();

  // ---- image resources (the block layout is in ImageResourceSection.h)
  // Reads a section of `length` bytes into the pending blocks.
  void ReadImageResources(TStreamReader& reader, int32_t length);
  // The first pending block of the type and id, removed from the list (else
  // the resource of the bound file's resource side); none when neither has it.
  ResourceData TakeResource(FourCharCode type, int16_t id, CountedString* name = nullptr);
  size_t CountPendingResources() const { return pending_.size(); }
  // Inline: one block appended to the resource buffer; otherwise the data goes
  // to the file's resource side, which keeps nothing here.
  void WriteResourceBlock(ResourceData data, FourCharCode type, int16_t id,
                          const CountedString& name);
  // Inline: the block's size joins the inline size; otherwise the
  // resource-side estimate.
  void AddBlockEstimate(FourCharCode type, int32_t size, int32_t nameLength);
  void AddResourceEstimate(FourCharCode type, int32_t minimum, int32_t maximum, int32_t nameLength);
  void ApplyImageResources();
  void ApplyImageResourcesOnce();
  void PrepareImageResources();
  void EstimateImageResources();
  // The size of the channel-names block.
  int32_t CountChannelNameBytes(bool withMergedTransparency);
  // The blocks prepared for the current write, in file order.
  MemoryHandle ResourceBuffer() const { return resourceBuffer_; }
  int32_t ResourceBufferSize() const;
  int32_t InlineResourceSize() const { return inlineResourceSize_; }

  // ---- state of the current read or write
  TBaseDocument* Document() const { return document_; }
  TFileObject* File() const { return file_; }
  const CountedString& FileName() const { return fileName_; }
  int16_t FileRefNum() const { return fileRefNum_; }
  intptr_t FileHandle() const { return fileHandle_; }
  bool ResourcesInline() const { return resourcesInline_; }
  bool AuxiliaryFlag() const { return auxiliaryFlag_; }
  bool WritesGrayRange() const { return writesGrayRange_; }
  bool MergedHasTransparency() const { return mergedHasTransparency_; }
  bool ResourcesApplied() const { return resourcesApplied_; }
  int32_t DataMinimum() const { return dataMinimum_; }
  int32_t DataMaximum() const { return dataMaximum_; }
  int32_t ResourceMinimum() const { return resourceMinimum_; }
  int32_t ResourceMaximum() const { return resourceMaximum_; }

 protected:
  void SetFileType(FourCharCode type) { fileType_ = type; }
  void SetCreator(FourCharCode creator) { creator_ = creator; }
  void SetResourcesInline(bool on) { resourcesInline_ = on; }
  void SetAuxiliaryFlag(bool on) { auxiliaryFlag_ = on; }
  void SetWritesGrayRange(bool on) { writesGrayRange_ = on; }
  void SetMergedHasTransparency(bool on) { mergedHasTransparency_ = on; }
  void SetDataEstimates(int32_t minimum, int32_t maximum) {
    dataMinimum_ = minimum;
    dataMaximum_ = maximum;
  }
  void Bind(TBaseDocument* document, TFileObject* file) {
    document_ = document;
    file_ = file;
  }
  // Name, reference number and handle of the bound file.
  void RecordFile(TFileObject* file);

 private:
  CountedString ProgressTitle(const uint16_t items[2]) const;
  void ReleasePending() { pending_.clear(); }

  FourCharCode fileType_;
  FourCharCode creator_;
  int32_t dataMinimum_ = 0;
  int32_t dataMaximum_ = 0;
  int32_t resourceMinimum_ = 0;
  int32_t resourceMaximum_ = 0;
  bool resourcesInline_ = false;
  bool auxiliaryFlag_ = false;
  bool writesGrayRange_ = false;
  bool mergedHasTransparency_ = false;
  bool resourcesApplied_ = false;
  MemoryHandle resourceBuffer_ = nullptr;
  int32_t inlineResourceSize_ = 0;
  TFileObject* file_ = nullptr;
  CountedString fileName_;
  int16_t fileRefNum_ = 0;
  intptr_t fileHandle_ = 0;
  TBaseDocument* document_ = nullptr;
  int16_t registryIndex_ = -1;
  int16_t nameIndex_ = 0;
  int16_t secondNameIndex_ = 0;
  std::vector<PendingResource> pending_;
  std::vector<FourCharCode> countedTypes_;
};
