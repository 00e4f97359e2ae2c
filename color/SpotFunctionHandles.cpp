/*
 * Keeps one program-wide list of shared handles and disposes those that no holder reports. The end
 * of a holder or of a hold only sets a changed flag; the sweep itself waits for HandleSetupMenus.
 * It asks by callback: IsHandleInUse stores the handle as the probe and runs each holder's report,
 * and NoteHandleListRemoval sets found on a match. Installing the behaviour drops the one before
 * it and starts with an empty list.
 */
#include "color/SpotFunctionHandles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/HandlerChain.h"
#include "framework/prefs/PrefsUnit.h"

namespace {

struct HandleList {
  std::vector<MemoryHandle> handles;
  std::vector<const TSpotHandleHolder*> holders;
  bool changed = false;
  int16_t holds = 0;
  MemoryHandle probe = nullptr;
  bool found = false;
};

HandleList& List() {
  static HandleList list;
  return list;
}

// Disposes the listed handles that no holder reports, last first.
void DisposeUnheld() {
  HandleList& list = List();
  // Walking down from the end keeps the lower indexes valid while entries are erased.
  for (size_t i = list.handles.size(); i-- > 0;) {
    MemoryHandle handle = list.handles[i];
    if (IsHandleInUse(handle)) continue;
    // The entry leaves the list before the handle is disposed, so the list holds no dead handle.
    list.handles.erase(list.handles.begin() + std::ptrdiff_t(i));
    DisposeMemoryHandle(handle);
  }
}

class TBigHandleBehaviour;
TBigHandleBehaviour* gBehaviour = nullptr;

class TBigHandleBehaviour final : public TAttachedHandler {
 public:
  TBigHandleBehaviour() { SetIdentifier(FourCC("bigs")); }
  // Freed with the application or when the unit stops.
  ~TBigHandleBehaviour() override {
    if (gBehaviour == this) gBehaviour = nullptr;
  }
  void HandleSetupMenus() override {
    TAttachedHandler::HandleSetupMenus();
    HandleList& list = List();
    // While a print set-up holds the list the flag stays for a later pass.
    if (list.holds != 0) return;
    if (list.changed) DisposeUnheld();
    list.changed = false;
  }
};

void DropBehaviour() {
  TBigHandleBehaviour* behaviour = gBehaviour;
  if (behaviour == nullptr) return;
  // Cleared first, so that the destructor no longer finds itself in the global.
  gBehaviour = nullptr;
  if (behaviour->Owner() != nullptr) behaviour->Owner()->DetachHandler(behaviour);
  behaviour->Free();
}

// No block of its own: it only starts the behaviour.
class TBigHandlePrefsUnit final : public TInitTermPrefsUnit {
 public:
  TBigHandlePrefsUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "compositing") {}
  void Init() override { InstallBigHandleBehaviour(); }
  void Terminate() override { DropBehaviour(); }
};

TBigHandlePrefsUnit gBigHandleUnit;

}  // namespace

bool EqualHandles(MemoryHandle a, MemoryHandle b) {
  const int32_t sizeA = a != nullptr ? GetHandleLogicalSize(a) : 0;
  const int32_t sizeB = b != nullptr ? GetHandleLogicalSize(b) : 0;
  if (sizeA != sizeB) return false;
  return sizeA == 0 || std::memcmp(HandleData(a), HandleData(b), size_t(sizeA)) == 0;
}

void MarkHandleListChanged() { List().changed = true; }

void AddToHandleList(MemoryHandle handle) {
  if (handle != nullptr) List().handles.push_back(handle);
}

void NoteHandleListRemoval(MemoryHandle handle) {
  HandleList& list = List();
  if (handle != nullptr && handle == list.probe) list.found = true;
}

bool IsHandleInUse(MemoryHandle handle) {
  HandleList& list = List();
  // The probe and the result live in the shared list, so a report must not start a search of its
  // own: it would overwrite this one.
  list.probe = handle;
  list.found = false;
  for (const TSpotHandleHolder* holder : list.holders) holder->Report();
  // With the probe back at null, a report made outside a search matches nothing.
  list.probe = nullptr;
  return list.found;
}

int CountListedSpotHandles() { return int(List().handles.size()); }

TSpotHandleHolder::TSpotHandleHolder(std::function<void()> report) : report_(std::move(report)) {
  List().holders.push_back(this);
}

TSpotHandleHolder::~TSpotHandleHolder() {
  auto& holders = List().holders;
  holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
  // Handles that only this holder kept are now free, so the next sweep has to look.
  MarkHandleListChanged();
}

TSpotHandleHold::TSpotHandleHold() { ++List().holds; }

TSpotHandleHold::~TSpotHandleHold() {
  --List().holds;
  MarkHandleListChanged();
}

void InstallBigHandleBehaviour() {
  DropBehaviour();
  HandleList& list = List();
  list.handles.clear();
  list.changed = false;
  gBehaviour = new TBigHandleBehaviour;
  if (gApplication != nullptr) gApplication->AttachHandler(gBehaviour);
}
