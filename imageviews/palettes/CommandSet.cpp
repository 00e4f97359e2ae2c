/*
 * Keeps an ordered list of up to 200 buttons, moves it to and from streams, and ties each button
 * to a menu command by number and by name. A loaded set comes out of the stream with raw numbers
 * and names. RevalidateCommandSet then settles the two against the present menus, and
 * RefreshCommandNames afterwards fills in labels and enabled states. Both name lookups rest on the
 * same walk over the menus and the same cleaning of item texts, so a name made by one can be found
 * by the other. Positions handed to the set are 1-based, and 0 stands for no entry.
 */
#include "imageviews/palettes/CommandSet.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "framework/application/ResourceGetters.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "appframe/MenuManager.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kNamedCommandsList = 1013;
constexpr int16_t kNamedCommandsTable = 1013;
// Items carrying this number are passed over when FindCommandByName compares texts.
constexpr int32_t kNoCommand = 1019;
constexpr int16_t kViewMenu = 8;

// Stored names and labels go through this, so what is written is never longer than what Read would
// keep.
CountedString Cut(const CountedString& s) {
  return CountedString(s.View().substr(0, std::min<size_t>(s.View().size(), kCommandNameLength)));
}

// An item's text without its key text, '&' marks, blanks at either end and a truncation
// mark at its end.
CountedString CleanName(std::string_view text) {
  // The key text after a tab is not part of the name.
  text = text.substr(0, text.find('\t'));
  // All '&' characters go, doubled ones too, so "Cut && Paste" comes out with neither mark and
  // with both blanks between the words.
  std::string plain;
  for (char c : text)
    if (c != '&') plain += c;
  CountedString s(plain);
  TrimCountedStringBlanks(s);
  StripKnownSuffix(s);
  // Taking off the truncation mark can bare a blank that stood before it, hence the second trim.
  TrimCountedStringBlanks(s);
  return s;
}

CountedString ItemText(const MenuRecord* menu, int position) {
  CountedString text;
  MenuGetItemText(menu, position, text);
  return CleanName(text.View());
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts to uint8_t keep std::tolower off negative values, for which it is undefined.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
         });
}

// Equal, or (loose) the searched text found inside a longer item text.
bool Matches(std::string_view searched, std::string_view item, bool loose) {
  if (EqualIgnoringCase(searched, item)) return true;
  // An empty search text would be found inside every item, so it never matches loosely. Texts of
  // the same length were already settled by the comparison above.
  if (!loose || searched.empty() || searched.size() >= item.size()) return false;
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
  };
  return lower(item).find(lower(searched)) != std::string::npos;
}

// The named commands: the 'FKEL' table and the items of list 1013.
struct NamedCommand {
  int32_t command;
  CountedString name;
};
// Pairs the table's numbers with the list's strings by position: the number at bytes 0 to 3
// belongs to string 1, bytes 4 to 7 to string 2. The table is read again on each call, and a
// missing table gives an empty result.
std::vector<NamedCommand> NamedCommands() {
  std::vector<NamedCommand> named;
  MemoryHandle handle = nullptr;
  if (GetResourceChecked(FourCC("FKEL"), kNamedCommandsTable, handle) != 0 || handle == nullptr) return named;
  const int32_t size = GetHandleLogicalSize(handle);
  const uint8_t* bytes = HandleData<uint8_t>(handle);
  // Counts whole numbers, so a table of 10 bytes gives at most two commands and the odd 2 bytes
  // are left alone. The first empty string also ends the list.
  for (int32_t i = 0; (i + 1) * 4 <= size; ++i) {
    const std::string name = IndexedString(kNamedCommandsList, uint16_t(i + 1));
    if (name.empty()) break;
    // The numbers are stored high byte first: 00 00 00 65 in hexadecimal is command 101.
    const int32_t command = int32_t(uint32_t(bytes[i * 4]) << 24 | uint32_t(bytes[i * 4 + 1]) << 16 |
                                    uint32_t(bytes[i * 4 + 2]) << 8 | bytes[i * 4 + 3]);
    // Cleaned in the same way as menu texts, so that Matches compares like with like.
    named.push_back({command, CleanName(name)});
  }
  ReleaseResourceChecked(handle);
  return named;
}

// One item met by the walk: its menu and position, and for an item inside a
// submenu the menu and position of the item that holds the submenu.
struct WalkedItem {
  const MenuRecord* menu;
  int position;
  // Null for an item that stands directly in one of the top menus; the position beside it is then
  // 0.
  const MenuRecord* holderMenu;
  int holderPosition;
};

void WalkMenu(const MenuRecord* menu, const MenuRecord* holder, int holderPosition,
              const std::function<bool(const WalkedItem&)>& visit, int depth) {
  // Top menus are at depth 0, so submenus are followed four levels down. The limit also ends the
  // recursion if a submenu should lead back to a menu that holds it.
  if (menu == nullptr || depth > 4) return;
  int count = MenuItemCount(menu);
  // This menu can hold more items than its remembered count; those past the count are not visited.
  if (menu->id == kViewMenu) count = std::min<int>(count, RememberedViewMenuItemCount());
  for (int position = 1; position <= count; ++position) {
    if (visit({menu, position, holder, holderPosition})) return;
    // Positions are 1-based, the items vector 0-based.
    const MenuItemInfo& info = menu->items[size_t(position - 1)];
    if (info.submenuId != 0) WalkMenu(MenuById(info.submenuId), menu, position, visit, depth + 1);
  }
}

// The menus 2 to 8 and 36 to 45 in the order of the menu list; each submenu
// right after the item that holds it. The visitor ends the walk with true.
void WalkCommandMenus(const std::function<bool(const WalkedItem&)>& visit) {
  auto walked = [](int16_t id) { return (id >= 2 && id <= 8) || (id >= 36 && id <= 45); };
  for (int16_t id = 2; id <= 45; ++id)
    if (walked(id)) MenuById(id);  // built on first use
  // The pointers are gathered before the walk starts. MenuById builds menus on first use, so
  // following a submenu may add to the menu list, which must not be iterated meanwhile.
  std::vector<const MenuRecord*> menus;
  for (const auto& record : MenuList())
    if (!record->duplicate && walked(record->id)) menus.push_back(record.get());
  bool stopped = false;
  for (const MenuRecord* menu : menus) {
    if (stopped) break;
    WalkMenu(menu, nullptr, 0, [&](const WalkedItem& item) { return stopped = visit(item); }, 0);
  }
}

// Gives 0 when the menu manager sets no command; callers treat 0 as an item without one.
MenuCommand CommandAt(const MenuRecord* menu, int position) {
  MenuCommand command = 0;
  MenuGetItemCommand(menu, position, command);
  return command;
}

bool HoldsSubmenu(const MenuRecord* menu, int position) {
  return menu->items[size_t(position - 1)].submenuId != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries and sets

void TCommandEntry::Read(TStreamReader& reader) {
  // The order of the reads is the file format and must stay in step with Write.
  command = reader.ReadLong();
  functionKey = reader.ReadShort();
  // Widened to int before abs, since -32768 has no positive int16_t. A stored 1, -1 or 16 becomes
  // 0, while 15 and -15 stay.
  if (std::abs(int(functionKey)) > 15 || std::abs(int(functionKey)) == 1) functionKey = 0;
  color = reader.ReadShort();
  autoName = reader.ReadByte();
  // Room for a length byte and 255 characters. The buffer serves both strings: only as many
  // characters as the new length byte says are taken, so leftovers of a longer label do no harm.
  uint8_t buffer[257] = {};
  reader.ReadPString(buffer, 0);
  label = Cut(CountedString(std::string_view(reinterpret_cast<char*>(buffer + 1), buffer[0])));
  reader.ReadPString(buffer, 0);
  menuName = Cut(CountedString(std::string_view(reinterpret_cast<char*>(buffer + 1), buffer[0])));
  // The stream holds no enabled state; the button stays off until RefreshCommandNames asks the
  // menus.
  enabled = false;
}

void TCommandEntry::Write(TStreamWriter& writer) const {
  writer.WriteLong(command);
  writer.WriteShort(functionKey);
  writer.WriteShort(color);
  writer.WriteByte(autoName);
  writer.WritePString(Cut(label).View(), 0);
  writer.WritePString(Cut(menuName).View(), 0);
}

// Hands out a copy, so a caller that changes an entry must give it back through Replace.
TCommandEntry TCommandSet::GetEntry(int32_t index) const {
  if (index < 1 || index > Count()) return TCommandEntry{};
  return entries_[size_t(index - 1)];
}

bool TCommandSet::Append(int32_t index, const TCommandEntry& entry) {
  if (Count() >= kMaxCommandEntries) return false;
  // With 3 entries, index 3 puts the new one before the third, while index 4 or 0 puts it at the
  // end.
  if (index <= 0 || index > Count())
    entries_.push_back(entry);
  else
    entries_.insert(entries_.begin() + (index - 1), entry);
  return true;
}

void TCommandSet::Replace(int32_t index, const TCommandEntry& entry) {
  if (index >= 1 && index <= Count()) entries_[size_t(index - 1)] = entry;
}

void TCommandSet::Delete(int32_t index) {
  if (index >= 1 && index <= Count()) entries_.erase(entries_.begin() + (index - 1));
}

// The clamp matters for counts taken from a file: a damaged count of 65535 reserves room for 200
// entries only.
void TCommandSet::Reserve(int32_t count) { entries_.reserve(size_t(std::clamp(count, 0, kMaxCommandEntries))); }

void TCommandSet::AddDefaults() {
  struct Default {
    int32_t command;
    int16_t key;
  };
  constexpr Default kDefaults[] = {{101, 0}, {103, 2}, {104, 3}, {105, 4}, {23000, 5}, {23001, 6}, {10150, 7}};
  // Just numbers and keys are set here. Menu names and labels stay empty until
  // RevalidateCommandSet and RefreshCommandNames have run over the set.
  for (const Default& d : kDefaults) {
    TCommandEntry entry;
    entry.command = d.command;
    entry.functionKey = d.key;
    Append(0, entry);
  }
}

int32_t TCommandSet::FindEntryForKey(int16_t key, int32_t* command) const {
  if (command != nullptr) *command = 0;
  if (key == 0) return 0;
  for (int32_t i = 1; i <= Count(); ++i) {
    const TCommandEntry& entry = entries_[size_t(i - 1)];
    if (entry.functionKey != key) continue;
    // The first entry with the key decides: if it is dead, the search ends here and later entries
    // with the same key are not tried.
    if (entry.command == kDeadCommand) return 0;
    if (command != nullptr) *command = entry.command;
    return i;
  }
  return 0;
}

void TCommandSet::ClearKey(int16_t key) {
  // Each round takes the key from one entry, so the loop comes to an end. It relies on key 0
  // finding nothing: cleared entries hold 0 and would otherwise be found for ever.
  for (int32_t i = FindEntryForKey(key); i != 0; i = FindEntryForKey(key)) entries_[size_t(i - 1)].functionKey = 0;
}

int32_t TCommandSet::MoveEntry(int32_t from, int32_t position) {
  // The gaps just before and just after the entry both leave it where it is.
  if (from < 1 || from > Count() || position == from || position == from + 1) return from;
  const TCommandEntry entry = entries_[size_t(from - 1)];
  entries_.erase(entries_.begin() + (from - 1));
  // Removing the entry shifts everything behind it down by one. With A B C D E, moving entry 2 to
  // position 5 gives 4, and the list becomes A C D B E.
  const int32_t to = position > from ? position - 1 : position;
  entries_.insert(entries_.begin() + (std::clamp(to, 1, Count() + 1) - 1), entry);
  return std::clamp(to, 1, Count());
}

void ReadCommandRecords(TStreamReader& reader, TCommandSet& set) {
  // The count is read as unsigned, so a high bit does not turn it negative.
  const int32_t count = uint16_t(reader.ReadShort());
  set.Reserve(set.Count() + count);
  for (int32_t i = 0; i < count; ++i) {
    TCommandEntry entry;
    entry.Read(reader);
    // Records beyond the limit are still read and then refused, which leaves the reader just past
    // the last record for whatever follows in the stream.
    set.Append(0, entry);
  }
}

void WriteCommandRecords(TStreamWriter& writer, const TCommandSet& set) {
  writer.WriteShort(int16_t(set.Count()));
  for (int32_t i = 1; i <= set.Count(); ++i) set.GetEntry(i).Write(writer);
}

void ImportMenuNameList(TStreamReader& reader, TCommandSet& set) {
  // The list has a fixed length, so an empty or unknown name must still be read before it is
  // skipped.
  for (int i = 0; i < kMenuNameListLength; ++i) {
    uint8_t buffer[257] = {};
    reader.ReadPString(buffer, 0);
    const CountedString name = Cut(CountedString(std::string_view(reinterpret_cast<char*>(buffer + 1), buffer[0])));
    if (name.Length() == 0) continue;
    const int32_t command = FindCommandByName(name);
    if (command == kDeadCommand || command == 0) continue;
    TCommandEntry entry;
    entry.command = command;
    entry.label = entry.menuName = name;
    // The label stays as the file had it and does not follow the menu text.
    entry.autoName = 0;
    set.Append(0, entry);
  }
}

void ReadCommandSetFile(TStreamReader& reader, TCommandSet& set) {
  // The leading version number picks the layout of the rest. Both readers append to the set
  // without clearing it first.
  switch (reader.ReadShort()) {
    case 1:
      ImportMenuNameList(reader, set);
      break;
    case kCommandSetVersion:
      ReadCommandRecords(reader, set);
      break;
    default:
      RaiseFailure(kDamagedSettingsError, 0);
  }
}

void WriteCommandSetFile(TStreamWriter& writer, const TCommandSet& set) {
  writer.WriteShort(kCommandSetVersion);
  WriteCommandRecords(writer, set);
}

// ---------------------------------------------------------------------------
// Names

int32_t FindCommandByName(const CountedString& whole, bool* ambiguous) {
  if (ambiguous != nullptr) *ambiguous = false;
  // Cut to the stored length before it is split, so a full name is looked up in the same form as
  // its stored copy.
  std::string name(whole.View().substr(0, std::min<size_t>(whole.View().size(), kCommandNameLength)));
  std::string first, second;
  // "A:B:C" gives first A, second B and name C; "B:C" gives first B and name C. Any further colon
  // stays part of the item name.
  if (const size_t colon = name.find(':'); colon != std::string::npos) {
    first = name.substr(0, colon);
    name = name.substr(colon + 1);
    if (const size_t next = name.find(':'); next != std::string::npos) {
      second = name.substr(0, next);
      name = name.substr(next + 1);
    }
  }
  const CountedString q1 = CleanName(first), q2 = CleanName(second), text = CleanName(name);

  int32_t named = 0;
  const std::vector<NamedCommand> table = NamedCommands();
  // The whole table is tried for an equal name before any loose match, so "Save" is not taken by
  // an earlier "Save As".
  for (bool loose : {false, true}) {
    for (const NamedCommand& n : table)
      if (Matches(text.View(), n.name.View(), loose)) {
        named = n.command;
        break;
      }
    if (named != 0) break;
  }

  int32_t best = 0;
  int bestScore = 0;
  int found = 0;
  // The loose walk runs only if the exact one found nothing. When the table gave a number, the
  // text plays no part, but an item with that number must still be in the menus.
  for (bool loose : {false, true}) {
    WalkCommandMenus([&](const WalkedItem& item) {
      // An item that opens a submenu runs no command of its own.
      if (HoldsSubmenu(item.menu, item.position)) return false;
      const MenuCommand command = CommandAt(item.menu, item.position);
      if (command == 0) return false;
      if (named != 0) {
        if (command != named) return false;
      } else if (command == kNoCommand || !Matches(text.View(), ItemText(item.menu, item.position).View(), loose)) {
        return false;
      }
      int score = 1;
      // A single qualifier may name the holding menu's title or the item that opens the submenu.
      // For an item outside a submenu it must be the title of its menu.
      if (q1.Length() > 0 && q2.Length() == 0) {
        score = 2;
        if (item.holderMenu != nullptr) {
          if (!EqualIgnoringCase(q1.View(), CleanName(item.holderMenu->title.View()).View()) &&
              !EqualIgnoringCase(q1.View(), ItemText(item.holderMenu, item.holderPosition).View()))
            return false;
        } else if (!EqualIgnoringCase(q1.View(), CleanName(item.menu->title.View()).View())) {
          return false;
        }
      } else if (q1.Length() > 0) {
        score = 3;
        if (item.holderMenu == nullptr ||
            !EqualIgnoringCase(q1.View(), CleanName(item.holderMenu->title.View()).View()) ||
            !EqualIgnoringCase(q2.View(), ItemText(item.holderMenu, item.holderPosition).View()))
          return false;
      }
      // A second match makes the name ambiguous, even when both items carry the same command.
      if (++found > 1 && ambiguous != nullptr) *ambiguous = true;
      // The score follows from the qualifiers alone, so it is the same for all matches of one call
      // and the first in menu order is kept.
      if (score > bestScore) {
        bestScore = score;
        best = command;
      }
      // The walk goes on after a match, because a later one decides whether the name is ambiguous.
      return false;
    });
    if (found > 0) break;
  }
  return found > 0 ? best : kDeadCommand;
}

// A name from the table is taken as it is. Otherwise the item's text is tried through
// FindCommandByName and given qualifiers step by step until it is no longer ambiguous, first the
// submenu item, then the title.
CountedString GetCommandName(int32_t command) {
  for (const NamedCommand& n : NamedCommands())
    if (n.command == command) return Cut(n.name);
  CountedString name;
  WalkCommandMenus([&](const WalkedItem& item) {
    if (HoldsSubmenu(item.menu, item.position) || CommandAt(item.menu, item.position) != command) return false;
    name = ItemText(item.menu, item.position);
    bool ambiguous = false;
    FindCommandByName(name, &ambiguous);
    if (!ambiguous) return true;
    if (item.holderMenu != nullptr) {
      const CountedString qualified(ItemText(item.holderMenu, item.holderPosition).ToString() + ":" + name.ToString());
      // FindCommandByName resets the flag at its start, so the result of the first lookup does not
      // linger.
      FindCommandByName(qualified, &ambiguous);
      name = ambiguous ? CountedString(CleanName(item.holderMenu->title.View()).ToString() + ":" + qualified.ToString())
                       : qualified;
    } else {
      name = CountedString(CleanName(item.menu->title.View()).ToString() + ":" + name.ToString());
    }
    return true;
  });
  return Cut(name);
}

// Settles number against name for each entry. It leaves labels and enabled states alone, apart
// from giving a dead entry a label, so callers run RefreshCommandNames next.
void RevalidateCommandSet(TCommandSet& set, bool full) {
  for (int32_t i = 1; i <= set.Count(); ++i) {
    if (full) PollEventsAndCheckCancel(true);
    TCommandEntry entry = set.GetEntry(i);
    // The short form trusts an entry that has both a live number and a name, and spends menu walks
    // only on the others.
    if (!full && entry.command > 0 && entry.command != kDeadCommand && entry.menuName.Length() > 0) continue;
    const CountedString current = GetCommandName(entry.command);
    // An entry without a name takes the one its number gives; the two are then equal and the
    // number stands.
    if (entry.menuName.Length() == 0) entry.menuName = current;
    if (!EqualIgnoringCase(entry.menuName.View(), current.View())) {
      const int32_t found = FindCommandByName(entry.menuName);
      // There is no usable number, so the name alone decides.
      if (entry.command < 1) {
        if (found == kDeadCommand) {
          entry.autoName = 0;
          // The stored name becomes the label, so a button that can run nothing still shows what
          // it was meant for.
          if (entry.label.Length() == 0) entry.label = entry.menuName;
          entry.command = kDeadCommand;
        } else {
          entry.command = found;
          entry.menuName = GetCommandName(found);
        }
      } else if (entry.command == found) {
        // For a live command the name still leads to the same number, if perhaps by a loose match,
        // so the menus' present wording replaces it.
        entry.menuName = current;
      } else if (found == kDeadCommand) {
        // The menus no longer know the name. The number is kept and the name dropped.
        entry.menuName = CountedString();
      } else {
        // The stored name wins over the number.
        entry.command = found;
        // Say an entry holds 105 but its name now belongs to 110: it becomes 110, with the name
        // the menus give for 110.
        entry.menuName = GetCommandName(found);
      }
    }
    entry.menuName = Cut(entry.menuName);
    set.Replace(i, entry);
  }
}

bool RefreshCommandNames(TCommandSet& set) {
  bool anyChanged = false;
  for (int32_t i = 1; i <= set.Count(); ++i) {
    TCommandEntry entry = set.GetEntry(i);
    bool changed = false;
    // Command 101 takes its label from the menu even when autoName is off.
    if (entry.autoName == 1 || entry.command == 101) {
      CountedString text;
      GetCommandText(entry.command, text);
      const CountedString label = Cut(CleanName(text.View()));
      // An empty menu text never wipes out a label.
      if (label.Length() > 0 && !(label == entry.label)) {
        entry.label = label;
        changed = true;
      }
    }
    const bool enabled = entry.command != kDeadCommand && entry.command != 0 && IsCommandEnabled(entry.command);
    if (enabled != entry.enabled) {
      entry.enabled = enabled;
      changed = true;
    }
    // Entries are copies, so a change must be put back. The result tells callers whether anything
    // shown has to be drawn again.
    if (changed) {
      set.Replace(i, entry);
      anyChanged = true;
    }
  }
  return anyChanged;
}
