/*
 * Keeps preference units on three intrusive linked lists and carries out the load, start, stop and
 * save steps for one unit at a time. Each constructor level pushes the unit at the head of its own
 * list, so a linked unit stands on three lists and a walk from a head runs from newest to oldest.
 * The lists hold plain pointers, so the destructors take the unit off again. Run flags in the unit
 * make a repeated read, write or terminate do nothing.
 */
#include "framework/prefs/PrefsUnit.h"

#include "framework/prefs/PreferencesFile.h"
#include "toolbox/Failure.h"

namespace {
// Constant-initialised, so the heads are already null when units with static storage in other
// source files construct themselves.
TPrefsUnit* gFirstUnit = nullptr;
TInitTermPrefsUnit* gFirstInitUnit = nullptr;
TLinkedPrefsUnit* gFirstLinkedUnit = nullptr;

template <class T, class Next>
void Unlink(T*& head, T* unit, Next next) {
  // Steps through the addresses of the links, so removing the head and removing a later unit are
  // the same assignment. A unit that is not found leaves the list unchanged.
  for (T** at = &head; *at != nullptr; at = &next(*at)) {
    if (*at == unit) {
      *at = next(unit);
      return;
    }
  }
}
}  // namespace

// ------------------------------------------------------------------ units

TPrefsUnit::TPrefsUnit(FourCharCode key, int16_t version, int16_t minimumVersion)
    : key_(key), version_(version), minimumVersion_(minimumVersion == 0 ? version : minimumVersion) {
  next_ = gFirstUnit;
  gFirstUnit = this;
}

TPrefsUnit::~TPrefsUnit() {
  Unlink(gFirstUnit, this, [](TPrefsUnit* u) -> TPrefsUnit*& { return u->next_; });
}

void TPrefsUnit::ReadBlock(TStreamReader*) {}
void TPrefsUnit::WriteBlock(TStreamWriter&) {}
void TPrefsUnit::FinishRun() {}
void TPrefsUnit::Init() {}
void TPrefsUnit::Terminate() {}

TPrefsUnit* TPrefsUnit::FirstUnit() { return gFirstUnit; }

TInitTermPrefsUnit::TInitTermPrefsUnit(FourCharCode key, int16_t version, const char* orderName,
                                       int16_t minimumVersion)
    : TPrefsUnit(key, version, minimumVersion),
      orderName_(orderName != nullptr ? orderName : FourCCText(key)) {
  nextInit_ = gFirstInitUnit;
  gFirstInitUnit = this;
}

TInitTermPrefsUnit::~TInitTermPrefsUnit() {
  Unlink(gFirstInitUnit, this,
         [](TInitTermPrefsUnit* u) -> TInitTermPrefsUnit*& { return u->nextInit_; });
}

TInitTermPrefsUnit* TInitTermPrefsUnit::FirstInitUnit() { return gFirstInitUnit; }

TLinkedPrefsUnit::TLinkedPrefsUnit(FourCharCode key, int16_t version, const char* orderName,
                                   int16_t minimumVersion)
    : TInitTermPrefsUnit(key, version, orderName, minimumVersion) {
  nextLinked_ = gFirstLinkedUnit;
  if (gFirstLinkedUnit != nullptr) gFirstLinkedUnit->previousLinked_ = this;
  gFirstLinkedUnit = this;
}

TLinkedPrefsUnit::~TLinkedPrefsUnit() {
  // Runs before the base destructors, which take the unit off the other two lists. The back link
  // makes a search unnecessary here.
  if (previousLinked_ != nullptr) previousLinked_->nextLinked_ = nextLinked_;
  if (nextLinked_ != nullptr) nextLinked_->previousLinked_ = previousLinked_;
  if (gFirstLinkedUnit == this) gFirstLinkedUnit = nextLinked_;
}

TLinkedPrefsUnit* TLinkedPrefsUnit::FirstLinkedUnit() { return gFirstLinkedUnit; }

// -------------------------------------------------------------- unit steps

void ReadPrefsUnit(TPrefsUnit* unit, TStreamReader* reader) {
  if (unit->read_) return;
  // With version 5 and minimum 3, a stored block of version 4 is read, while version 2 or 6 gives
  // the defaults.
  if (reader != nullptr && unit->HasBlock() && unit->minimumVersion_ <= unit->foundVersion_ &&
      unit->foundVersion_ <= unit->version_) {
    ReadPrefsBlock(unit, *reader);
  } else {
    unit->ReadBlock(nullptr);
  }
  // Set last: when reading raises, the unit still counts as unread and a second call without a
  // reader can give it the defaults.
  unit->read_ = true;
}

void WritePrefsUnit(TPrefsUnit* unit, TStreamWriter& writer) {
  if (unit->written_) return;
  // Set before the block is written, so a unit whose write raises is not tried again until
  // BeginPrefsUnitWrite clears the flag.
  unit->written_ = true;
  if (!unit->HasBlock()) return;
  WritePrefsBlock(unit, writer, unit->blockOffset_, unit->blockLength_);
}

void InitPrefsUnit(TInitTermPrefsUnit* unit) {
  unit->Init();
  // Reached only when Init returns; a unit whose Init raised is passed over by TerminatePrefsUnit.
  unit->initialised_ = true;
  RestoreApplicationResourceModule();
}

void TerminatePrefsUnit(TInitTermPrefsUnit* unit) {
  if (!unit->initialised_) return;
  IgnoreFailure([&] { unit->Terminate(); });
  unit->initialised_ = false;
  RestoreApplicationResourceModule();
}

void StorePrefsIndexEntry(TPrefsUnit* unit, int16_t version, uint32_t offset, uint32_t length) {
  unit->foundVersion_ = version;
  unit->blockOffset_ = offset;
  unit->blockLength_ = length;
}

void BeginPrefsUnitWrite(TPrefsUnit* unit) { unit->written_ = false; }

void ResetPrefsUnitRunState(TPrefsUnit* unit) {
  // The initialised_ flag is not touched, so a unit that was started can still be terminated.
  unit->read_ = false;
  unit->written_ = false;
  unit->foundVersion_ = 0;
  unit->blockOffset_ = 0;
  unit->blockLength_ = 0;
}

// ------------------------------------------------------- linked units' menus

void SetupLinkedPrefsUnitMenus(PrefsViewContext& context) {
  // The head is the newest unit, so the oldest is found at the tail and the back links lead from
  // there.
  TLinkedPrefsUnit* oldest = TLinkedPrefsUnit::FirstLinkedUnit();
  while (oldest != nullptr && oldest->NextLinked() != nullptr) oldest = oldest->NextLinked();
  for (TLinkedPrefsUnit* u = oldest; u != nullptr; u = u->PreviousLinked()) u->SetupMenus(context);
}

bool LinkedPrefsUnitsDoMenuCommand(int32_t command, PrefsViewContext& context) {
  for (TLinkedPrefsUnit* u = TLinkedPrefsUnit::FirstLinkedUnit(); u != nullptr; u = u->NextLinked())
    if (u->DoMenuCommand(command, context)) return true;
  return false;
}

bool LinkedPrefsUnitsHandleViewEvent(int32_t event, void* view) {
  for (TLinkedPrefsUnit* u = TLinkedPrefsUnit::FirstLinkedUnit(); u != nullptr; u = u->NextLinked())
    if (u->HandleViewEvent(event, view)) return true;
  return false;
}
