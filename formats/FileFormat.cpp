/*
 * Runs reading, writing and size estimation for a format object, and supplies the defaults that
 * concrete formats override. A driver binds the document and file, calls the format's virtual
 * reader or writer, and moves image resources through the pending blocks or the resource buffer.
 * The bound pointers, estimates and work data are members shared by these steps, so one object
 * serves one operation at a time. Disk-space figures rest on the estimates, so EstimateWriteSize
 * has to run before ComputeDiskSpace.
 */
#include "formats/FileFormat.h"

#include <algorithm>
#include <cmath>

#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ResourceModules.h"
#include "toolbox/StringList.h"

namespace {

constexpr int32_t kDefaultPreviewLimit = 512;
// This is INT32_MAX - 8, so the 8 bytes added for a new resource type cannot overflow.
constexpr int32_t kCappedTypeEstimate = 2147483639;
constexpr FourCharCode kBaseFileType = FourCC("8RUZ");
constexpr FourCharCode kProgramCreator = FourCC("VXUT");

// Releases the format's work data when its scope ends.
class WorkDataRelease {
 public:
  explicit WorkDataRelease(TFileFormat& format) : format_(format) {}
  ~WorkDataRelease() { format_.ReleaseWorkData(); }
  WorkDataRelease(const WorkDataRelease&) = delete;
  WorkDataRelease& operator=(const WorkDataRelease&) = delete;

 private:
  TFileFormat& format_;
};

// The sum is formed in 64 bits and capped at INT32_MAX, so a huge estimate stays huge instead of
// turning negative.
int32_t AddCapped(int32_t value, int64_t addition) {
  return int32_t(std::min<int64_t>(int64_t(value) + addition, INT32_MAX));
}

int32_t Blocks(int32_t bytes, int32_t sectorSize) {
  return std::min(bytes, INT32_MAX - sectorSize) / sectorSize;
}

int32_t RoundHalfAwayFromZero(double value) { return int32_t(std::lround(value)); }

// After a read the current layer's saved planes go when its pixels all lie
// on the canvas.
void NormalizeCurrentLayerBounds(TBaseDocument* document) {
  // The cast gives null for a null document or one of another class, and both are passed over.
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr || image->IsFlat()) return;
  image->GetLayeredImage()->GetCurrentSheet()->PruneSavedPlanes();
}

void MakeCompositeComplete(TBaseDocument* document) {
  if (auto* image = dynamic_cast<TImageDocument*>(document)) image->EnsureComposite();
}

}  // namespace

// The preview takes 72 pixels per inch of the image, reduced further when the longest side would
// pass the limit. For 3000 rows by 2000 columns at 300 per inch and limit 512, effective is
// max(300, 421.875), so the preview is 512 by 341 pixels. The size in points ignores the limit:
// 720 by 480. The resolution must be above zero, as it is a divisor.
PreviewSize ComputePreviewSize(int32_t rows, int32_t columns, Fixed resolution) {
  int32_t limit = kDefaultPreviewLimit;
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  int32_t answered = 0;
  if (hooks.getProperty && hooks.getProperty(FourCC("prev"), FourCC("8RUZ"), &answered) && answered > 0)
    limit = answered;
  const double perInch = double(resolution) / 65536.0;
  const double longest = double(std::max(rows, columns));
  const double effective = std::max(perInch, longest / limit * 72.0);
  PreviewSize size;
  size.heightPoints = rows / perInch * 72.0;
  size.widthPoints = columns / perInch * 72.0;
  // The lower bound keeps a very thin image visible: 10000 rows by 1 column would otherwise round
  // to a width of 0.
  size.height = std::clamp(RoundHalfAwayFromZero(rows / effective * 72.0), 1, limit);
  size.width = std::clamp(RoundHalfAwayFromZero(columns / effective * 72.0), 1, limit);
  return size;
}

int32_t ConstrainEpsEncoding(int32_t code, int16_t mode) {
  if (code == 3 || code == 4 || code == 5) return 1;
  if (mode == 0 && code == 2) return 1;
  return code;
}

TFileFormat::TFileFormat() : fileType_(kBaseFileType), creator_(kProgramCreator) {}

TFileFormat::~TFileFormat() { ReleaseWorkData(); }

void TFileFormat::GetName(CountedString& name) const {
  name = nameIndex_ > 0 ? CountedString(IndexedString(kFormatNameList, uint16_t(nameIndex_)))
                        : CountedString();
}

void TFileFormat::GetSecondName(CountedString& name) const {
  name = secondNameIndex_ > 0
             ? CountedString(IndexedString(kFormatNameList, uint16_t(secondNameIndex_)))
             : CountedString();
}

bool TFileFormat::AcceptsTypeAndCreator(FourCharCode, FourCharCode) const { return false; }
bool TFileFormat::AcceptsExtension(const TFileExtension&) const { return false; }
bool TFileFormat::MayAcceptType(FourCharCode, FourCharCode) const { return false; }

bool TFileFormat::HasExtension(const TFileExtension& extension) const {
  // The base class counts one extension and returns a blank one, so without this test a file with
  // no extension would match such a format.
  if (extension.IsBlank()) return false;
  for (int16_t i = 0; i < CountExtensions(); ++i)
    if (GetExtension(i) == extension) return true;
  return false;
}

bool TFileFormat::AcceptsContent(TFileObject&) { return true; }

TFileExtension TFileFormat::GetExtension(int16_t) const { return TFileExtension(); }

bool TFileFormat::CanWriteDocument(TBaseDocument*, bool) { return false; }
bool TFileFormat::RequiresSaveAs(TBaseDocument*) { return false; }
void TFileFormat::AskWriteOptions(TBaseDocument*, TFileObject*) {}

int16_t TFileFormat::CountChannelsToWrite() {
  const auto* document = dynamic_cast<const TImageDocument*>(document_);
  return document != nullptr ? document->CountChannels(2) : int16_t(0);
}

// CountChannelsToWrite looks at the bound document, so the other document is bound for the length
// of the call. The old binding is restored before the frame is popped, whether or not the count
// failed.
int16_t TFileFormat::CountChannelsToWriteFor(TBaseDocument* document) {
  TBaseDocument* bound = document_;
  document_ = document;
  int16_t count = 0;
  FailureFrame frame;
  frame.Try([&] { count = CountChannelsToWrite(); });
  document_ = bound;
  frame.Pop();
  return count;
}

void TFileFormat::PrepareWrite(TFileObject* file, int16_t, bool&) { RecordFile(file); }

std::unique_ptr<TFileFormat> TFileFormat::NewInstance() const { return nullptr; }

void TFileFormat::CopySettingsFrom(const TFileFormat& other) {
  fileType_ = other.fileType_;
  creator_ = other.creator_;
}

void TFileFormat::ReadFromStream(TStreamBase&) {}
void TFileFormat::WriteToStream(TStreamBase&) {}

void TFileFormat::SetNameIndices(int16_t nameIndex, int16_t secondNameIndex) {
  nameIndex_ = nameIndex;
  secondNameIndex_ = secondNameIndex;
}

// A class that is to be duplicated must override NewInstance, because the base's null is raised as
// a memory failure. The name indices are not copied here or in the base CopySettingsFrom, so the
// subclass has to set them.
std::unique_ptr<TFileFormat> TFileFormat::Duplicate() const {
  std::unique_ptr<TFileFormat> copy = NewInstance();
  if (copy == nullptr) RaiseFailure(kMemFullErr, 0);
  copy->registryIndex_ = registryIndex_;
  copy->CopySettingsFrom(*this);
  return copy;
}

void TFileFormat::RecordFile(TFileObject* file) {
  // Without a file the name, reference number and handle of the previous one stay in place.
  if (file == nullptr) return;
  fileName_ = CountedString(file->GetSpec().name);
  fileRefNum_ = file->DataReference();
  fileHandle_ = reinterpret_cast<intptr_t>(GetOpenTableHandle(fileRefNum_));
}

CountedString TFileFormat::ProgressTitle(const uint16_t items[2]) const {
  CountedString title(IndexedString(kApplicationStringList, items[0]));
  CountedString name;
  GetName(name);
  title.Append(name);
  title.Append(IndexedString(kApplicationStringList, items[1]));
  return title;
}

void TFileFormat::ReleaseWorkData() {
  DisposeBudgetedHandle(resourceBuffer_);
  // Clearing the pointer lets this method run again, as it does in the destructor after a read or
  // write, without disposing of the same handle twice.
  resourceBuffer_ = nullptr;
  ReleasePending();
}

// ------------------------------------------------------------------ drivers

void TFileFormat::ReadFile(TBaseDocument* document, TFileObject* file) {
  // Both flags describe a single read, so what an earlier read on this object left in them must
  // not carry over.
  mergedHasTransparency_ = false;
  resourcesApplied_ = false;
  Bind(document, file);
  {
    TProgressTask task(ProgressTitle(kReadingTitleItems));
    RecordFile(file);
    Read();
  }
  // Resources are applied before ReleaseWorkData, which empties the pending list they are taken
  // from.
  ApplyImageResourcesOnce();
  ReleaseWorkData();
  NormalizeCurrentLayerBounds(document);
}

// With no file bound, RecordFile would do nothing, so the name, reference number and handle are
// set directly. Unlike ReadFile, this neither applies the image resources nor releases the work
// data; the blocks wait for a later call.
void TFileFormat::ReadFromSource(TBaseDocument* document, TStreamBase& stream) {
  mergedHasTransparency_ = false;
  resourcesApplied_ = false;
  Bind(document, nullptr);
  TProgressTask task(ProgressTitle(kReadingTitleItems));
  fileName_ = CountedString("Document");
  fileRefNum_ = 1;
  fileHandle_ = 2;
  ReadFromStream(stream);
  NormalizeCurrentLayerBounds(document);
}

void TFileFormat::ReadResourcesOnly(TBaseDocument* document, TFileObject* file) {
  mergedHasTransparency_ = false;
  resourcesApplied_ = false;
  Bind(document, file);
  ReadHeaderAndResources();
  ApplyImageResourcesOnce();
  ReleaseWorkData();
}

// The file's name and reference number are not recorded here; the base PrepareWrite does that
// beforehand.
void TFileFormat::WriteFile(TBaseDocument* document, TFileObject* file) {
  MakeCompositeComplete(document);
  Bind(document, file);
  PollEventsAndCheckCancel(true);
  // Declared before the progress task, so it is destroyed after it: the buffer made by
  // PrepareImageResources stays valid throughout Write and is freed once the task has ended.
  WorkDataRelease release(*this);
  PrepareImageResources();
  TProgressTask task(ProgressTitle(kWritingTitleItems));
  Write();
}

void TFileFormat::WriteToTarget(TBaseDocument* document, TStreamBase& stream) {
  MakeCompositeComplete(document);
  Bind(document, nullptr);
  PollEventsAndCheckCancel(true);
  WorkDataRelease release(*this);
  PrepareImageResources();
  TProgressTask task(ProgressTitle(kWritingTitleItems));
  WriteToStream(stream);
}

void TFileFormat::EstimateWriteSize(TBaseDocument* document) {
  document_ = document;
  // The estimate methods add to these totals, so a second estimate on the same object has to start
  // again from zero and with no types counted.
  dataMinimum_ = dataMaximum_ = resourceMinimum_ = resourceMaximum_ = 0;
  inlineResourceSize_ = 0;
  countedTypes_.clear();
  EstimateImageResources();
  {
    TProgressTask task(kApplicationStringList, kEstimatingTitleItem);
    EstimateSize();
  }
  // The overhead is added only to a side that holds something, so a format without resources keeps
  // 0 and UsesResourceSide stays false.
  if (resourceMinimum_ != 0) resourceMinimum_ = AddCapped(resourceMinimum_, kResourceSideOverhead);
  if (resourceMaximum_ != 0) resourceMaximum_ = AddCapped(resourceMaximum_, kResourceSideOverhead);
  if (resourceMinimum_ >= 1) {
    ConfirmWithAlertOrFail(kResourcesLostAlert);
    // Once the loss is confirmed the resource side counts as unused, so it takes no part in the
    // disk-space figures.
    resourceMinimum_ = resourceMaximum_ = 0;
  }
}

// Each resource costs its data, its name and 16 bytes, and the first of its type 8 more. A first
// block of 100 bytes with a 4-byte name adds 128, a second one like it 120. EstimateWriteSize adds
// the fixed overhead afterwards.
void TFileFormat::AddResourceEstimate(FourCharCode type, int32_t minimum, int32_t maximum,
                                      int32_t nameLength) {
  resourceMinimum_ = AddCapped(resourceMinimum_, int64_t(minimum) + nameLength + 16);
  resourceMaximum_ = AddCapped(resourceMaximum_, int64_t(maximum) + nameLength + 16);
  if (std::find(countedTypes_.begin(), countedTypes_.end(), type) != countedTypes_.end()) return;
  // Past the table's size every further type is counted again.
  if (countedTypes_.size() < kCountedResourceTypes) countedTypes_.push_back(type);
  resourceMinimum_ = std::min(resourceMinimum_, kCappedTypeEstimate) + 8;
  resourceMaximum_ = std::min(resourceMaximum_, kCappedTypeEstimate) + 8;
}

DiskSpace TFileFormat::ComputeDiskSpace(const TFileObject& file) const {
  DiskSpace space;
  FailIfErrorCode(file.GetSectorSize(space.sectorSize));
  if (space.sectorSize <= 0) space.sectorSize = 512;
  const int32_t sector = space.sectorSize;
  space.minimumBlocks = Blocks(resourceMinimum_, sector) + Blocks(dataMinimum_, sector);
  space.maximumBlocks = Blocks(resourceMaximum_, sector) + Blocks(dataMaximum_, sector);
  int32_t dataSize = 0, resourceSize = 0;
  // If the fork sizes can't be read, existingBlocks stays 0, as for a new file. The sector size
  // and free space are different: a failure there is raised.
  if (file.GetForkSizes(dataSize, resourceSize) == 0) space.existingBlocks = Blocks(dataSize, sector);
  int32_t freeSectors = 0;
  FailIfErrorCode(file.GetFreeSectors(freeSectors));
  space.freeBlocks = freeSectors - 1;
  return space;
}
