/*
 * Reads and writes brush lists as a count followed by records of kind, length and body, and runs
 * the load, save and reset commands on the application's list. Brush files put a version word in
 * front of that block, while the preference unit stores the bare block with the brushes' ids.
 * Reading gathers the brushes aside and hands them to the list only after the last record passed
 * its checks. The file dialogs and the list-changed hook are held as functions given from outside,
 * and without a dialog the load and save commands return false.
 */
#include "painting/BrushFiles.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/BlendLengthBlock.h"
#include "painting/BrushTip.h"
#include "painting/BrushList.h"
#include "painting/BrushesPanel.h"
#include "painting/ComputedBrush.h"
#include "painting/SampledBrush.h"
#include "appframe/Alerts.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"
#include "editing/Tool.h"

namespace {

constexpr MessageNumber kLoadBrushesMessage = MakeMessage(1001, 56);
constexpr MessageNumber kSaveBrushesMessage = MakeMessage(1001, 57);
constexpr int16_t kResetBrushesAlert = 1330;
constexpr int16_t kResetFullBrushesAlert = 1331;
constexpr int16_t kBrushesPrefsVersion = 14;

BrushFileReadDialog gReadDialog;
BrushFileWriteDialog gWriteDialog;
std::function<void()> gListChanged;

// Sets the read-with-ids flag for a scope.
class ReadingWithIds {
 public:
  explicit ReadingWithIds(bool on) { SetReadingBrushesWithIds(on); }
  ~ReadingWithIds() { SetReadingBrushesWithIds(false); }
  ReadingWithIds(const ReadingWithIds&) = delete;
  ReadingWithIds& operator=(const ReadingWithIds&) = delete;
};

// Null stands for a kind this code cannot make; ReadBrushList then skips the record or fails,
// depending on whether ids are read.
std::unique_ptr<TBrush> NewBrushOfKind(int16_t kind) {
  if (kind == 1) return NewComputedBrush(25, 0);
  if (kind == 2) return std::make_unique<TSampledBrush>();
  return nullptr;
}

}  // namespace

void ReadBrushList(TBrushList& list, TStreamReader& reader, bool withIds, bool append, bool pollCancel) {
  // Appending takes only as many records as the list has room for: with 490 brushes in the list
  // and 30 in the stream, 10 are read and the rest stay unread. A negative count reads as zero.
  const int32_t room = append ? std::max(0, kBrushListLimit - list.Count()) : kBrushListLimit;
  const int32_t count = std::clamp<int32_t>(reader.ReadShort(), 0, room);
  // The brushes wait here so that a failure halfway through the records leaves the list untouched.
  std::vector<std::unique_ptr<TBrush>> read;
  {
    // While the flag is set, TakeBrushId hands out -1 and leaves the counter alone, as the record
    // brings the id. The flag is cleared when this scope ends, so brushes made later are numbered
    // normally again.
    ReadingWithIds scope(withIds);
    for (int32_t i = 0; i < count; ++i) {
      if (pollCancel) PollEventsAndCheckCancel(true);
      const int16_t kind = reader.ReadShort();
      const int32_t length = reader.ReadLong();
      // The length is compared with the bytes left after this position, since adding a huge length
      // to start could overflow.
      const int32_t start = reader.GetPosition();
      // A record must lie within the stream.
      if (length < 0 || length > reader.GetLength() - start) RaiseFailure(kDamagedBrushFile);
      std::unique_ptr<TBrush> brush = NewBrushOfKind(kind);
      if (brush == nullptr) {
        if (withIds) RaiseFailure(kDamagedBrushFile);
        // The length word makes it possible to step over a body that cannot be interpreted and go
        // on with the next record.
        reader.SetPosition(start + length);
      } else {
        brush->Read(reader);
        // A record that reads more or less than its length is damaged:
        // the records after it would be read out of step.
        if (reader.GetPosition() != start + length) RaiseFailure(kDamagedBrushFile);
        if (withIds) {
          // An id no brush can have (negative), or one the counter cannot
          // pass, is a damaged record.
          if (brush->Id() < 0 || brush->Id() == std::numeric_limits<int32_t>::max()) RaiseFailure(kDamagedBrushFile);
          // The counter must end above the ids read, or a new brush could repeat one. From a
          // counter of 0, records with ids 3 and 9 move it to 4 and then 10.
          if (brush->Id() >= BrushIdCounter()) SetBrushIdCounter(brush->Id() + 1);
        }
        read.push_back(std::move(brush));
      }
      if (i % 16 == 0 && i > 0) PollEventsAndCheckCancel(false);
    }
  }
  // With nothing read, an existing list survives even when it was to be replaced.
  if (read.empty()) return;
  if (!append) list.RemoveAll();
  for (auto& brush : read) list.Append(std::move(brush));
}

void WriteBrushList(const TBrushList& list, TStreamWriter& writer, bool pollCancel) {
  writer.WriteShort(int16_t(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (pollCancel) PollEventsAndCheckCancel(true);
    const TBrush* brush = list.BrushAt(i);
    writer.WriteShort(brush->GetKind());
    LengthBlock<TStreamWriter> block;
    // The block brackets the body with its length, which ReadBrushList needs both to skip a record
    // and to check that it was read in step.
    BeginLengthBlock(block, writer);
    brush->Write(writer);
    EndLengthBlock(block);
  }
}

void ReadBrushFile(TBrushList& list, TStreamReader& reader, bool append) {
  if (reader.ReadShort() != kBrushFileVersion) RaiseFailure(kDamagedBrushFile);
  ReadBrushList(list, reader, false, append, true);
}

void WriteBrushFile(const TBrushList& list, TStreamWriter& writer) {
  writer.WriteShort(kBrushFileVersion);
  WriteBrushList(list, writer, true);
}

void SetBrushFileDialogs(BrushFileReadDialog read, BrushFileWriteDialog write) {
  gReadDialog = std::move(read);
  gWriteDialog = std::move(write);
}

void SetBrushListChangedHook(std::function<void()> changed) { gListChanged = std::move(changed); }

void NotifyBrushListChanged() {
  if (gListChanged) gListChanged();
}

bool LoadBrushesFromFile(bool append) {
  if (!gReadDialog) return false;
  const bool done =
      gReadDialog([append](TStreamReader& reader) { ReadBrushFile(GetBrushList(), reader, append); },
                  kLoadBrushesMessage);
  // Sent whether or not the load completed, so the palette also refreshes after a cancel or
  // failure.
  NotifyBrushListChanged();
  return done;
}

bool SaveBrushesToFile() {
  if (!gWriteDialog) return false;
  return gWriteDialog([](TStreamWriter& writer) { WriteBrushFile(GetBrushList(), writer); }, kSaveBrushesMessage);
}

void ResetBrushes(bool withoutAsking) {
  TBrushList& list = GetBrushList();
  bool replace = true;
  if (!withoutAsking) {
    // Item 1 replaces, item 2 cancels and another item appends. A list of 500 or more gets the
    // second alert.
    const int item = ShowAlert(list.Count() <= kBrushListLimit - 1 ? kResetBrushesAlert : kResetFullBrushesAlert);
    if (item == 2) return;
    replace = item == 1;
  }
  // When replacing, the default brushes are numbered from 0 again. The old counter is kept because
  // a failure while making them leaves the old list, and its ids, in use.
  const int32_t counter = BrushIdCounter();
  if (replace) SetBrushIdCounter(0);
  TBrushList defaults;
  {
    FailureCleanup restore([&] {
      if (replace) SetBrushIdCounter(counter);
    });
    AddDefaultBrushes(&defaults);
    restore.Unregister();
  }
  // The old brushes go only now that the whole default set exists.
  if (replace) list.RemoveAll();
  list.TakeAll(defaults);
  // Tools hold ids rather than brushes, and after the renumbering an old id may name a different
  // brush.
  if (replace) ResetToolBrushes();
  NotifyBrushListChanged();
}

// ---- The 'brus' unit ----

namespace {

class TBrushesPrefsUnit : public TInitTermPrefsUnit {
 public:
  TBrushesPrefsUnit() : TInitTermPrefsUnit(FourCC("brus"), kBrushesPrefsVersion, "brus") {}

  void Init() override {
    SetBrushIdCounter(0);
    MakeBrushesPanel();
  }
  // The palette goes with the program; a later run makes its own.
  void Terminate() override { FreeBrushesPanel(); }
  void ReadBlock(TStreamReader* reader) override {
    TBrushList& list = GetBrushList();
    // Without a stored block the list is left as it is, and the next line fills it with the
    // defaults if it holds fewer than two brushes.
    if (reader != nullptr) ReadBrushList(list, *reader, true, true, false);
    if (list.Count() <= 1) AddDefaultBrushes(&list);
    NotifyBrushListChanged();
  }
  void WriteBlock(TStreamWriter& writer) override { WriteBrushList(GetBrushList(), writer, false); }
};

}  // namespace

// The local static is constructed on the first call only, so further calls add no second unit.
void InstallBrushesPrefsUnit() { static TBrushesPrefsUnit unit; }
