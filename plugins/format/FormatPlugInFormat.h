#pragma once
// File formats of plug-in modules. Each loaded module of the file-format
// kind becomes one format of the registry: its names, extensions, types and
// abilities come from the module's property list, and reading, the save
// options, the size estimate and writing run the module's selectors against
// the format record (FormatRecord.h), pixels moving through the record's
// data pointer, rectangle and plane range.
#include <memory>

#include "formats/FileFormat.h"
#include "toolbox/FourCharCode.h"

class PlugInList;
class PlugInModule;
class TFileFormatRegistry;
struct MemoryHandleRecord;

class TFormatPluginFormat : public TFileFormat {
 public:
  TFormatPluginFormat();
  ~TFormatPluginFormat() override;

  // Takes the module's type, creator and flags.
  void Bind(PlugInModule* module);
  PlugInModule* Module() const { return module_; }
  // The handle the module keeps with the format between calls (none).
  MemoryHandleRecord* RevertHandle() const { return revert_; }
  void SetRevertHandle(MemoryHandleRecord* handle);

  void GetName(CountedString& name) const override;
  void GetSecondName(CountedString& name) const override;
  int16_t GetSortRank() const override;
  bool CanRead() const override;
  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const override;
  bool AcceptsExtension(const TFileExtension& extension) const override;
  bool MayAcceptType(FourCharCode type, FourCharCode creator) const override;
  bool HasExtension(const TFileExtension& extension) const override;
  bool AcceptsContent(TFileObject& file) override;
  int16_t CountExtensions() const override;
  TFileExtension GetExtension(int16_t index) const override;
  bool CanWrite() const override;
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  void AskWriteOptions(TBaseDocument* document, TFileObject* file) override;
  bool IsSixteenBitModule() const override;
  int16_t CountChannelsToWrite() override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  void CopySettingsFrom(const TFileFormat& other) override;
  void Read() override;
  void EstimateSize() override;
  void Write() override;

  // Bit n of "fmtf" (bit 0 the highest of the first byte).
  bool FormatFlag(int bit) const;

 private:
  bool ListHolds(FourCharCode key, const TFileExtension& extension) const;

  PlugInModule* module_ = nullptr;
  MemoryHandleRecord* revert_ = nullptr;
};

// Inserts a format for every loaded module of the file-format kind (the
// registry's build calls it first, over the program's module list).
void RegisterFormatPlugIns(TFileFormatRegistry& registry);
void RegisterFormatPlugIns(TFileFormatRegistry& registry, const PlugInList& list);
// Makes the format kind's modules and lets the registry's build find them.
void InstallFormatKind();
