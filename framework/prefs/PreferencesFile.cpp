/*
 * Loads the preferences file at start-up, starts the preference units in a set order, saves the
 * file and ends the units again. The file is an index of keys, versions, offsets and lengths
 * followed by the units' blocks; the units form a chain that is searched by key or by order name.
 * LoadPreferences must succeed before SavePreferencesFile writes anything. A damaged block costs
 * its unit the stored values and the file is deleted, while running out of memory in a unit stops
 * the start-up. GetPreferencesServices holds callbacks into the rest of the program, and one that
 * is not set is passed over.
 */
#include "framework/prefs/PreferencesFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "platform/kernel/File.h"
#include "platform/kernel/FileReplacement.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileSpec.h"
#include "toolbox/Folder.h"
#include "toolbox/Memory.h"
#include "toolbox/StringList.h"

namespace {

// The order names to start, one after another; a name that no unit bears does nothing. The
// offset-region, plugin-modules, colour-conversion, defloat, tool and virtual-memory units are not
// here because LoadPreferences starts them itself at fixed points.
const char* const kInitOrder[] = {
    "program-main", "acquire-plugins", "adjc", "alph", "channel-snapshot", "compositing", "brus",
    "buffered-view", "cata", "epsf", "pdf ", "util", "fill", "filter-plugins", "imgd",
    "image-document-2", "file-format", "image-scroller", "imgv", "wind", "info", "JPEG", "levl",
    "mapc", "moni", "move-tool", "offscreen-buffer", "print-options", "painter", "colr", "pict",
    "plugin-call", "engine-controls", "graphics-utilities", "cmpc", "calc", "scra", "scrn", "sepa",
    "shrt", "stat", "tiff", "type", "pref", "inks", "adju", "conv", "crop-tool", "layer-drag",
    "eps", "histogram", "layr", "hand-zoom-tools", "sele", "resz", "rota", "tools-extra-1",
    "tools-extra-2", "colour-table-editor"};

constexpr uint16_t kFileNamesList = 1005;
constexpr uint16_t kPreferencesFileNameItem = 1;
constexpr const char* kOffsetRegionUnit = "offset-region";
constexpr const char* kPlugInModulesUnit = "plugin-modules";
constexpr const char* kColourConversionUnit = "colour-conversion";
constexpr const char* kDefloatUnit = "defloat";
constexpr const char* kVirtualMemoryUnit = "virtual-memory";

// Set at the end of a load that worked; until then SavePreferencesFile writes nothing.
bool gLoaded = false;
bool gTerminating = false;
std::string gPathOverride;
// Taken from the file's header by ReadPrefsIndex and used again for each block, as ReadPrefsBlock
// opens a new reader each time.
uint8_t gFileByteOrder = kLittleEndian;

template <class F>
void Call(const std::function<F>& f) {
  if (f) f();
}

void Poll() { Call(GetPreferencesServices().pollProgress); }
void Status(int16_t status) {
  if (GetPreferencesServices().showStartupStatus) GetPreferencesServices().showStartupStatus(status);
}

TPrefsUnit* FindUnitByKey(FourCharCode key) {
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit())
    if (u->Key() == key) return u;
  return nullptr;
}

// Starts at most one unit, the first of that name not yet initialised, so a name that comes up
// again does not start its unit twice.
void InitUnitNamed(const char* name) {
  for (TInitTermPrefsUnit* u = TInitTermPrefsUnit::FirstInitUnit(); u != nullptr;
       u = u->NextInitUnit()) {
    if (!u->IsInitialised() && u->OrderName() == name) {
      InitPrefsUnit(u);
      return;
    }
  }
}

void TerminateUnitNamed(const char* name) {
  for (TInitTermPrefsUnit* u = TInitTermPrefsUnit::FirstInitUnit(); u != nullptr;
       u = u->NextInitUnit())
    if (u->OrderName() == name) TerminatePrefsUnit(u);
}

// Where earlier versions put the complete new file of a save before it took
// the old one's place.
std::string TemporaryPreferencesPath(const std::string& path) { return path + ".new"; }

bool IsDamageError(ErrorCode e) { return e == kEofErr || e == -36 || e == kDamagedSettingsError; }

// The whole file, or nothing when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  // Sizes must fit the 32-bit signed counts used for handles and streams.
  bool ok = high == 0 && size != INVALID_FILE_SIZE && size < 0x7FFFFFFF;
  if (ok) {
    bytes.resize(size);
    DWORD read = 0;
    ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  return ok;
}

struct ReaderDeleter {
  void operator()(TStreamReader* r) const { r->Free(); }
};
struct WriterDeleter {
  void operator()(TStreamWriter* w) const { w->Free(); }
};
struct HandleDeleter {
  void operator()(MemoryHandleRecord* h) const { DisposeMemoryHandle(h); }
};
using HandleHolder = std::unique_ptr<MemoryHandleRecord, HandleDeleter>;

// Copies the bytes, so the caller may drop its own. The answer owns the handle; a failed
// allocation raises a failure instead of answering null.
HandleHolder HandleWithBytes(const uint8_t* data, int32_t count) {
  MemoryHandle handle = NewMemoryHandle(count);
  FailOnMemoryError();
  if (handle == nullptr) RaiseFailure(kMemFullErr, 0);
  if (count > 0) std::memcpy(HandleData(handle), data, size_t(count));
  return HandleHolder(handle);
}

}  // namespace

PreferencesServices& GetPreferencesServices() {
  static PreferencesServices services;
  return services;
}

const char* const* PrefsUnitInitOrder(int* count) {
  if (count != nullptr) *count = int(sizeof kInitOrder / sizeof kInitOrder[0]);
  return kInitOrder;
}

std::string PreferencesFilePath() {
  // An override path wins and skips the lookup of name and folder.
  if (!gPathOverride.empty()) return gPathOverride;
  // The name: item 1 of list 1005; without it there is no file to name.
  const std::string name = IndexedString(kFileNamesList, kPreferencesFileNameItem);
  if (name.empty()) RaiseFailure(kResNotFound, 0);
  SpecialFolder folder = FindSpecialFolder(0, FourCC("pref"), true);
  FileSpec location;
  location.folderRef = folder.folderRef;
  location.folderId = folder.folderId;
  location.name = name;
  return FileSpecToPath(location);
}

void SetPreferencesFilePath(const std::string& path) { gPathOverride = path; }

void RestoreApplicationResourceModule() { Call(GetPreferencesServices().restoreResourceModule); }

bool PreferencesLoaded() { return gLoaded; }
bool PrefsUnitsTerminating() { return gTerminating; }

// ------------------------------------------------------------------ reading

void ReadPrefsIndex(TStreamReader& reader) {
  // The signature, version and byte-order flag are read big-endian in any file; what follows is in
  // the order the flag names. A wrong signature or version raises a failure without an error code,
  // and LoadPreferences then gives all units their defaults.
  reader.SetByteOrder(kBigEndian);
  uint32_t signature = uint32_t(reader.ReadLong());
  int16_t version = reader.ReadShort();
  // Anything but the right signature with the right version is not ours.
  if (signature != FourCC("winL") || version != kPreferencesFormatVersion) RaiseFailure(kNoErr, 0);
  gFileByteOrder = reader.ReadBoolean() ? kLittleEndian : kBigEndian;
  reader.SetByteOrder(gFileByteOrder);
  // Unsigned, so counts above 32,767 do not turn negative.
  int32_t count = uint16_t(reader.ReadShort());
  TPrefsUnit* expected = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    FourCharCode key = uint32_t(reader.ReadLong());
    int16_t blockVersion = reader.ReadShort();
    uint32_t offset = uint32_t(reader.ReadLong());
    uint32_t length = uint32_t(reader.ReadLong());
    // WritePrefsFile lists the units in chain order, so the next one with a block is tried first;
    // a file in another order still works through the search.
    TPrefsUnit* unit = (expected != nullptr && expected->Key() == key) ? expected
                                                                       : FindUnitByKey(key);
    if (unit == nullptr) continue;  // a key no unit has
    StorePrefsIndexEntry(unit, blockVersion, offset, length);
    expected = unit->NextUnit();
    while (expected != nullptr && !expected->HasBlock()) expected = expected->NextUnit();
  }
}

// A unit reads from a reader of its own over exactly its block, so that it can
// never read into its neighbour's: reading past the end is a damaged block,
// and so is a block holding a value its unit refuses (whatever code it
// refuses it with). Running out of memory and a cancel are no damage.
void ReadPrefsBlock(TPrefsUnit* unit, TStreamReader& fileReader) {
  // Added in 64 bits: offset 0xFFFFFFF0 and length 0x20 would wrap to 0x10 in 32 bits and pass the
  // check.
  int64_t end = int64_t(unit->BlockOffset()) + unit->BlockLength();
  if (end > fileReader.GetLength() || unit->BlockLength() > 0x7FFFFFFF)
    RaiseFailure(kDamagedSettingsError, 0);
  std::vector<uint8_t> block(unit->BlockLength());
  fileReader.SetPosition(int32_t(unit->BlockOffset()));
  if (!block.empty()) fileReader.ReadBytes(int32_t(block.size()), block.data());
  HandleHolder handle = HandleWithBytes(block.data(), int32_t(block.size()));
  std::unique_ptr<TStreamReader, ReaderDeleter> reader(NewHandleReadStream(handle.get()));
  reader->SetByteOrder(gFileByteOrder);
  FailureFrame frame;
  if (!frame.Try([&] { unit->ReadBlock(reader.get()); })) {
    ErrorCode error = frame.Error();
    MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    // A unit that refuses a value with, say, -50 is reported as damage with message 0; the three
    // exempt codes keep their own code and message.
    const bool damage = error != kMemFullErr && error != kNoErr && error != kUserCancelled;
    RaiseFailure(damage ? kDamagedSettingsError : error, damage ? 0 : message);
  }
  frame.Pop();
}

ErrorCode LoadPreferences() {
  PreferencesServices& s = GetPreferencesServices();
  Call(s.openStartupStatus);
  Status(52);
  Call(s.beginUncancellable);
  InitUnitNamed(kOffsetRegionUnit);
  // The pixel routine table was built when the engine was installed, before
  // any preference unit starts.
  Status(55);

  bool damaged = false;
  bool haveFile = false;
  std::string path;
  // Gathers failures from the steps below, so that the file can be dealt with and the
  // uncancellable stretch ended before an error goes on to the caller.
  FailureFrame outer;
  outer.Try([&] {
    path = PreferencesFilePath();
    // A save of an earlier version that stopped after the old file had gone
    // left the new one complete under its temporary name: it takes its place.
    if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES)
      MoveFile(TemporaryPreferencesPath(path).c_str(), path.c_str());
    std::unique_ptr<TStreamReader, ReaderDeleter> reader;
    HandleHolder whole;
    {
      std::vector<uint8_t> bytes;
      // A file that is not there or cannot be read is no error: the reader stays empty and the
      // units are read with a null one.
      IgnoreFailure([&] {
        if (!ReadWholeFile(path, bytes)) RaiseFailure(kFileNotFoundErr, 0);
        haveFile = true;
        whole = HandleWithBytes(bytes.data(), int32_t(bytes.size()));
        reader.reset(NewHandleReadStream(whole.get()));
      });
    }
    Status(56);
    if (reader) {
      FailureFrame index;
      if (!index.Try([&] { ReadPrefsIndex(*reader); })) {
        index.Catch();
        reader.reset();  // every unit takes its defaults
      }
      index.Pop();
    }
    // A damaged block gives its unit the defaults; the other units still load.
    auto read = [&](TPrefsUnit* unit) {
      // Lets units be read out of chain order: those already read are passed over when the loop
      // over the whole chain reaches them.
      if (unit == nullptr || unit->WasRead()) return;
      FailureFrame frame;
      if (!frame.Try([&] { ReadPrefsUnit(unit, reader.get()); })) {
        if (frame.Catch(IsDamageError(frame.Error()))) {
          damaged = true;
          // The failed attempt's state is reset first, then the unit is read again with a null
          // reader, which means defaults.
          ResetPrefsUnitRunState(unit);
          ReadPrefsUnit(unit, nullptr);
        }
      }
      frame.Pop();
    };
    Poll();
    // Read before the units below start, so they find the stored preferences in force while
    // starting.
    read(FindUnitByKey(FourCC("pref")));
    Status(53);
    InitUnitNamed(kPlugInModulesUnit);
    InitUnitNamed(kColourConversionUnit);
    Status(52);
    InitUnitNamed(kDefloatUnit);
    InitUnitNamed("tool");
    for (const char* name : kInitOrder) InitUnitNamed(name);
    Call(s.initGuidedUnits);
    Status(57);
    // The shared buffer pool follows the virtual-memory unit, and TerminateAllPrefsUnits takes the
    // two down the other way round.
    InitUnitNamed(kVirtualMemoryUnit);
    Call(s.initSharedBufferPool);
    Status(58);
    Poll();
    read(FindUnitByKey(FourCC("moni")));
    read(FindUnitByKey(FourCC("inks")));
    read(FindUnitByKey(FourCC("sepa")));
    Status(59);
    read(FindUnitByKey(FourCC("tool")));
    Status(56);
    // Units that no start-up order names start last.
    for (TInitTermPrefsUnit* u = TInitTermPrefsUnit::FirstInitUnit(); u != nullptr;
         u = u->NextInitUnit())
      if (!u->IsInitialised()) InitPrefsUnit(u);
    for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) {
      Poll();
      read(u);
    }
    if (s.resetPaletteLocations) s.resetPaletteLocations(0);
    Call(s.fillScratchPlanes);
  });
  ErrorCode error = outer.Armed() ? 0 : outer.Error();
  MessageNumber message = outer.Armed() ? 0 : outer.Message();
  outer.Catch();
  outer.Pop();

  // Damage deletes the file and the start-up goes on: with one bad block, error is 0 and the
  // answer is kPreferencesDeletedError. If the load also ended with another error, such as a lack
  // of memory, the file is deleted too but that error is raised.
  if (haveFile && (damaged || IsDamageError(error))) {
    DeleteFile(path.c_str());
    if (error == 0 || IsDamageError(error)) {
      error = 0;
      damaged = true;
    }
  }
  if (error != 0) {
    // The start-up fails with the error: no idle pass runs after it.
    Call(s.endUncancellable);
    RaiseFailure(error, message != 0 ? message : MakeMessage(1001, 83));
  }
  Call(s.endUncancellable);
  gLoaded = true;
  return damaged ? kPreferencesDeletedError : ErrorCode(0);
}

// ------------------------------------------------------------------ writing

void WritePrefsBlock(TPrefsUnit* unit, TStreamWriter& writer, uint32_t& offset, uint32_t& length) {
  int32_t position = writer.GetPosition();
  // Blocks start on multiples of 4: at position 37 three zeros are written and the block starts at
  // 40; at 40 none are needed.
  int32_t pad = (4 - (position & 3)) & 3;
  if (pad != 0) writer.WriteZeros(pad);
  offset = uint32_t(writer.GetPosition());
  unit->WriteBlock(writer);
  length = uint32_t(writer.GetPosition()) - offset;
}

void WritePrefsFile(TStreamWriter& writer) {
  int32_t start = writer.GetPosition();
  int32_t count = 0;
  // A unit written by an earlier save of this run is written again, not
  // left out with its old place in the index (its place would then be
  // another block's).
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) {
    BeginPrefsUnitWrite(u);
    if (u->HasBlock()) ++count;
  }
  writer.SetByteOrder(kLittleEndian);
  // Room for the header, 4 + 2 + 1 + 2 = 9 bytes, and 4 + 2 + 4 + 4 = 14 per entry, filled in once
  // the offsets are known. With three units that is 51 bytes, so in a file started at 0 the first
  // block lies at 52.
  writer.WriteZeros(9 + 14 * count);
  for (const char* key : {"pref", "moni", "inks", "sepa", "tool"}) {
    char code[5] = {key[0], key[1], key[2], key[3], 0};
    if (TPrefsUnit* u = FindUnitByKey(FourCC(code))) WritePrefsUnit(u, writer);
  }
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) {
    Poll();
    WritePrefsUnit(u, writer);
    u->FinishRun();
  }
  int32_t end = writer.GetPosition();
  writer.SetPosition(start);
  writer.SetByteOrder(kBigEndian);
  writer.WriteLong(int32_t(FourCC("winL")));
  writer.WriteShort(kPreferencesFormatVersion);
  // The flag ReadPrefsIndex takes as little-endian, matching the blocks written above.
  writer.WriteByte(1);
  writer.SetByteOrder(kLittleEndian);
  writer.WriteShort(int16_t(count));
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) {
    // The same test as in the count above: if it answered differently now, the index would no
    // longer fit the room kept for it.
    if (!u->HasBlock()) continue;
    writer.WriteLong(int32_t(u->Key()));
    writer.WriteShort(u->Version());
    writer.WriteLong(int32_t(u->BlockOffset()));
    writer.WriteLong(int32_t(u->BlockLength()));
  }
  writer.SetPosition(end);
}

void SavePreferencesFile() {
  if (!gLoaded) return;
  PreferencesServices& s = GetPreferencesServices();
  // With the main window not visible no file is written, but the units still finish their run.
  if (s.mainWindowVisible && !s.mainWindowVisible()) {
    for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) u->FinishRun();
    return;
  }
  Call(s.beginUncancellable);
  Call(s.cleanUpVirtualMemory);
  FailureFrame frame;
  frame.Try([&] {
    const std::string path = PreferencesFilePath();
    // The file is built whole in memory, so a unit that fails while writing leaves the old file as
    // it was.
    MemoryHandle raw = NewMemoryHandle(0);
    FailOnMemoryError();
    HandleHolder handle(raw);
    std::unique_ptr<TStreamWriter, WriterDeleter> writer(NewHandleWriteStream(handle.get()));
    WritePrefsFile(*writer);
    // The length is taken after the flush, and the writer is released before the handle's bytes
    // are used.
    writer->Flush();
    const int32_t length = writer->GetLength();
    writer.reset();
    // Replaced whole, as a document is saved: the old file stays until the
    // new one is complete and takes its place in one step.
    if (!WriteWholeFile(path.c_str(), HandleData(handle.get()), size_t(std::max(length, 0))))
      RaiseFailure(MapWin32ErrorToFileError(GetLastError()), 0);
  });
  // A failed save ends here and does not reach the caller.
  frame.Catch();
  frame.Pop();
  Call(s.endUncancellable);
}

void TerminateAllPrefsUnits() {
  PreferencesServices& s = GetPreferencesServices();
  gTerminating = true;
  Call(s.releaseScratchPlanes);
  for (TInitTermPrefsUnit* u = TInitTermPrefsUnit::FirstInitUnit(); u != nullptr;
       u = u->NextInitUnit()) {
    // These two end last, after the shared buffer pool is gone.
    if (u->OrderName() == kVirtualMemoryUnit || u->OrderName() == kColourConversionUnit) continue;
    TerminatePrefsUnit(u);
  }
  Call(s.disposeSharedBufferPool);
  TerminateUnitNamed(kVirtualMemoryUnit);
  TerminateUnitNamed(kColourConversionUnit);
  gTerminating = false;
}
