#pragma once
// Command sets: the buttons of the Commands palette. Each entry runs one menu
// command; it is bound by number and by the command's menu name, so that a
// set loaded from a file ('8BFK') finds its commands again after the menus
// changed. Names are menu item texts (or names of the named-commands table),
// qualified by the menu title and submenu item where they would be ambiguous
// ("Title:Submenu:Item").
#include <cstdint>
#include <vector>

#include "toolbox/CountedString.h"

class TStreamReader;
class TStreamWriter;

// A stored name that matches no command: the entry runs nothing.
constexpr int32_t kDeadCommand = 1084;
constexpr int32_t kMaxCommandEntries = 200;
constexpr int kCommandNameLength = 63;
constexpr int16_t kCommandSetVersion = 2;
constexpr int kMenuNameListLength = 30;

struct TCommandEntry {
  int32_t command = 0;
  // 0 none; 2..15 F2..F15; -2..-15 Shift+F2..Shift+F15.
  int16_t functionKey = 0;
  // Index into the button colours; 0 none.
  int16_t color = 0;
  bool enabled = false;  // computed, never stored
  uint8_t autoName = 1;  // 1: the label follows the menu text
  CountedString label;
  CountedString menuName;

  // Keys beyond F15 and F1 read as none; names are cut to 63 characters.
  void Read(TStreamReader& reader);
  void Write(TStreamWriter& writer) const;
};

class TCommandSet {
 public:
  int32_t Count() const { return int32_t(entries_.size()); }
  // Index 0 or less (or past the end): an entry with command 0.
  TCommandEntry GetEntry(int32_t index) const;
  // Index 0 appends; otherwise before the entry at the (1-based) index.
  // Refused, without a failure, at 200 entries.
  bool Append(int32_t index, const TCommandEntry& entry);
  void Replace(int32_t index, const TCommandEntry& entry);
  void Delete(int32_t index);
  void Clear() { entries_.clear(); }
  void Reserve(int32_t count);
  void AddDefaults();
  // The first entry with the key (key 0 finds nothing); index 0 when there is
  // none or when that entry is dead.
  int32_t FindEntryForKey(int16_t key, int32_t* command = nullptr) const;
  // Takes the key from every live entry that holds it.
  void ClearKey(int16_t key);
  // Moves the entry at `from` to the gap before `position` (count + 1: the
  // end); nothing when that is where it is. Answers its new index.
  int32_t MoveEntry(int32_t from, int32_t position);

 private:
  std::vector<TCommandEntry> entries_;
};

// A count, then that many records appended.
void ReadCommandRecords(TStreamReader& reader, TCommandSet& set);
void WriteCommandRecords(TStreamWriter& writer, const TCommandSet& set);
// The older files: 30 menu-item names, each a command when it names one.
void ImportMenuNameList(TStreamReader& reader, TCommandSet& set);
// An '8BFK' file: version 1 or 2, anything else raises 40486.
void ReadCommandSetFile(TStreamReader& reader, TCommandSet& set);
void WriteCommandSetFile(TStreamWriter& writer, const TCommandSet& set);

// The command's name (empty when no menu holds it).
CountedString GetCommandName(int32_t command);
// The command a name gives, or 1084 when none.
int32_t FindCommandByName(const CountedString& name, bool* ambiguous = nullptr);
// Binds every entry again by its number and name (after a load or reset).
void RevalidateCommandSet(TCommandSet& set, bool full);
// Labels that follow the menus and the enabled states; true when any changed.
bool RefreshCommandNames(TCommandSet& set);
