#pragma once
// Preference units: objects that live for the whole run, one per kind of
// setting, each owning one block of the preferences file under a
// four-character key and a version.
#include <cstdint>
#include <string>

#include "toolbox/FourCharCode.h"

class TStreamReader;
class TStreamWriter;

class TPrefsUnit {
 public:
  // A minimum version of 0 means the version itself. Construction links the
  // unit at the head of the list of all units.
  TPrefsUnit(FourCharCode key, int16_t version, int16_t minimumVersion = 0);
  virtual ~TPrefsUnit();
  TPrefsUnit(const TPrefsUnit&) = delete;
  TPrefsUnit& operator=(const TPrefsUnit&) = delete;

  // With a reader positioned at the unit's block, reads it; with none, takes
  // the defaults.
  virtual void ReadBlock(TStreamReader* reader);
  virtual void WriteBlock(TStreamWriter& writer);
  // At quit, after the block was written (or when nothing is written).
  virtual void FinishRun();
  virtual void Init();
  virtual void Terminate();

  FourCharCode Key() const { return key_; }
  bool HasBlock() const { return key_ != kNoFourCC; }
  int16_t Version() const { return version_; }
  int16_t MinimumVersion() const { return minimumVersion_; }
  int16_t FoundVersion() const { return foundVersion_; }
  uint32_t BlockOffset() const { return blockOffset_; }
  uint32_t BlockLength() const { return blockLength_; }
  bool WasRead() const { return read_; }
  bool WasWritten() const { return written_; }
  TPrefsUnit* NextUnit() const { return next_; }
  virtual bool IsInitTerminateUnit() const { return false; }

  // The head of the list of all units (the last one constructed).
  static TPrefsUnit* FirstUnit();

 private:
  friend void ReadPrefsUnit(TPrefsUnit*, TStreamReader*);
  friend void WritePrefsUnit(TPrefsUnit*, TStreamWriter&);
  friend void StorePrefsIndexEntry(TPrefsUnit*, int16_t, uint32_t, uint32_t);
  friend void ResetPrefsUnitRunState(TPrefsUnit*);
  friend void BeginPrefsUnitWrite(TPrefsUnit*);

  bool read_ = false;
  bool written_ = false;
  FourCharCode key_;
  int16_t version_;
  int16_t minimumVersion_;
  int16_t foundVersion_ = 0;
  uint32_t blockOffset_ = 0;
  uint32_t blockLength_ = 0;
  TPrefsUnit* next_ = nullptr;
};

// A unit that takes part in initialisation and termination. Its order name
// (its key, or its owner's name when it has none) places it in the one
// start-up order of the program.
class TInitTermPrefsUnit : public TPrefsUnit {
 public:
  TInitTermPrefsUnit(FourCharCode key, int16_t version, const char* orderName,
                     int16_t minimumVersion = 0);
  ~TInitTermPrefsUnit() override;

  bool IsInitTerminateUnit() const override { return true; }
  bool IsInitialised() const { return initialised_; }
  const std::string& OrderName() const { return orderName_; }
  TInitTermPrefsUnit* NextInitUnit() const { return nextInit_; }
  static TInitTermPrefsUnit* FirstInitUnit();

 private:
  friend void InitPrefsUnit(TInitTermPrefsUnit*);
  friend void TerminatePrefsUnit(TInitTermPrefsUnit*);
  bool initialised_ = false;
  TInitTermPrefsUnit* nextInit_ = nullptr;
  std::string orderName_;
};

// What the image view hands to linked units when it asks them.
struct PrefsViewContext {
  void* view = nullptr;
  void* document = nullptr;
  int32_t documentState = 0;
};

// An init/terminate unit that also takes part in the image view's menus.
class TLinkedPrefsUnit : public TInitTermPrefsUnit {
 public:
  TLinkedPrefsUnit(FourCharCode key, int16_t version, const char* orderName,
                   int16_t minimumVersion = 0);
  ~TLinkedPrefsUnit() override;

  virtual void SetupMenus(PrefsViewContext& context) = 0;
  virtual bool DoMenuCommand(int32_t command, PrefsViewContext& context) = 0;
  virtual bool HandleViewEvent(int32_t event, void* view) {
    (void)event;
    (void)view;
    return false;
  }
  TLinkedPrefsUnit* NextLinked() const { return nextLinked_; }
  TLinkedPrefsUnit* PreviousLinked() const { return previousLinked_; }
  static TLinkedPrefsUnit* FirstLinkedUnit();

 private:
  TLinkedPrefsUnit* nextLinked_ = nullptr;
  TLinkedPrefsUnit* previousLinked_ = nullptr;
};

// The per-unit steps of loading, saving, initialising and terminating.
void ReadPrefsUnit(TPrefsUnit* unit, TStreamReader* reader);
void WritePrefsUnit(TPrefsUnit* unit, TStreamWriter& writer);
void InitPrefsUnit(TInitTermPrefsUnit* unit);
void TerminatePrefsUnit(TInitTermPrefsUnit* unit);

// What the index of the file says of a unit's block.
void StorePrefsIndexEntry(TPrefsUnit* unit, int16_t version, uint32_t offset, uint32_t length);
// Forgets what this run did with a unit (for a second load in tests).
void ResetPrefsUnitRunState(TPrefsUnit* unit);
// A new save writes every unit again: each unit is written once a save.
void BeginPrefsUnitWrite(TPrefsUnit* unit);

// The image view's use of the linked units: set-up from the oldest to the
// newest; commands and events from the newest until one takes them.
void SetupLinkedPrefsUnitMenus(PrefsViewContext& context);
bool LinkedPrefsUnitsDoMenuCommand(int32_t command, PrefsViewContext& context);
bool LinkedPrefsUnitsHandleViewEvent(int32_t event, void* view);
