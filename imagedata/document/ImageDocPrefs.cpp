/*
 * Keeps the single settings unit of the image documents, moves it to and from its stored block,
 * and looks up document formats through a registry of callbacks. Loading sets the defaults first
 * and then overwrites them field by field, in the order the writer used.
 */
#include "imagedata/document/ImageDocPrefs.h"

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/DocumentFormat.h"
#include "toolbox/DateAndMeasure.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr int16_t kImageDocPrefsVersion = 11;

TImageDocPrefsUnit gUnit;

}  // namespace

TImageDocPrefsUnit::TImageDocPrefsUnit() : TInitTermPrefsUnit(FourCC("imgd"), kImageDocPrefsVersion, "imgd") {}

TImageDocPrefsUnit::~TImageDocPrefsUnit() = default;

TImageDocPrefsUnit& ImageDocPrefs() { return gUnit; }

// Leaves chosenFormat and the state of a running save (formatInUse, flatten, colorOnly and the
// command variants) as they are.
void SetImageDocDefaults(TImageDocPrefsUnit& unit) {
  unit.newImage = NewImageRecord{};
  // Metric systems show the resolution per centimetre, except where the
  // system writes a double-byte script.
  unit.newImage.resolutionUnit = !IsDoubleByteScript() && IsMetricMeasure() ? 2 : 1;
  unit.saveOptions = {1, 1, 0};
  unit.dialogChecks = {0, 0};
  unit.saveAsFormat = 0;
  unit.exportFormat = 0;
}

void TImageDocPrefsUnit::ReadBlock(TStreamReader* reader) {
  SetImageDocDefaults(*this);
  // With no block to read, the defaults just set stand.
  if (reader == nullptr) return;
  // A Pascal string takes at most 256 bytes, its length byte and 255 characters.
  uint8_t name[257];
  newImage.width = reader->ReadLong();
  newImage.widthUnit = reader->ReadShort();
  newImage.height = reader->ReadLong();
  newImage.heightUnit = reader->ReadShort();
  newImage.resolution = reader->ReadLong();
  newImage.resolutionUnit = reader->ReadShort();
  // The mode is 32 bits wide in memory but takes a short in the block; WriteBlock narrows it to
  // match.
  newImage.mode = reader->ReadShort();
  newImage.contents = reader->ReadShort();
  // The format names are read past: the first format of the registry is
  // proposed whatever was saved.
  reader->ReadPString(name, 0);
  for (uint8_t& option : saveOptions) option = reader->ReadByte();
  reader->ReadPString(name, 0);
  for (uint8_t& check : dialogChecks) check = reader->ReadByte();
  saveAsFormat = 0;
  exportFormat = 0;
}

// The fields carry no tags, so order and widths must match ReadBlock exactly: a value added on one
// side alone shifts what follows it. A changed layout also needs a new kImageDocPrefsVersion.
void TImageDocPrefsUnit::WriteBlock(TStreamWriter& writer) {
  writer.WriteLong(newImage.width);
  writer.WriteShort(newImage.widthUnit);
  writer.WriteLong(newImage.height);
  writer.WriteShort(newImage.heightUnit);
  writer.WriteLong(newImage.resolution);
  writer.WriteShort(newImage.resolutionUnit);
  writer.WriteShort(int16_t(newImage.mode));
  writer.WriteShort(newImage.contents);
  // The reader discards this name but still consumes one string here, so it has to be written even
  // when it is empty.
  writer.WritePString(DocumentFormatName(saveAsFormat), 0);
  for (uint8_t option : saveOptions) writer.WriteByte(option);
  writer.WritePString(DocumentFormatName(exportFormat), 0);
  for (uint8_t check : dialogChecks) writer.WriteByte(check);
}

void TImageDocPrefsUnit::Init() { formatInUse.reset(); }

DocumentFormatRegistry& GetDocumentFormatRegistry() {
  static DocumentFormatRegistry registry;
  return registry;
}

// The caller owns the result and must expect null, which is the answer while no callback is
// registered.
std::unique_ptr<DocumentFormat> DuplicateRegisteredFormat(int16_t index) {
  const DocumentFormatRegistry& registry = GetDocumentFormatRegistry();
  return registry.duplicateRegistered ? registry.duplicateRegistered(index) : nullptr;
}

std::string DocumentFormatName(int16_t index) {
  const DocumentFormatRegistry& registry = GetDocumentFormatRegistry();
  return registry.formatName ? registry.formatName(index) : std::string();
}
