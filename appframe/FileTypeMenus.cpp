/*
 * Builds popup menus whose item texts carry file patterns in their last parentheses, and works
 * from those texts afterwards: the dialog filter, the extension given to a name and the item found
 * for a name are all read back from the menu. MenuItemText fetches a text, ItemPatterns and
 * FirstPatternExtension take it apart, and the matching, fitting and filter functions build on
 * them. The form "Name (*.ext;*.ex2)" is therefore a contract between the menu's texts and the
 * parsing code.
 */
#include "appframe/FileTypeMenus.h"

#include <cctype>
#include <cstring>

#include "appframe/CommandEntry.h"
#include "appframe/EditorApplication.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

namespace {

// Where an item's text comes from: an item of the application's list 1002
// or a string of the first resource library, and the string that titles the
// dialog when the current command is the one named.
struct FileTypeText {
  FourCharCode type;
  uint16_t listItem;  // 0: the string below
  uint16_t string;
  int32_t titleCommand;  // 0: none
  uint16_t titleString;
};

// The lookup keeps the last row that matches, so each type should have one row. In the row of
// "8BCO" the text is list item 42, and library string 76 becomes the title while command 1076 is
// current.
const FileTypeText kFileTypeTexts[] = {
    {FourCC("8BBR"), 73, 0, 1075, 75},  {FourCC("8BCK"), 40, 0, 0, 0},  {FourCC("8BCO"), 42, 0, 1076, 76},
    {FourCC("8BCT"), 61, 0, 0, 0},      {FourCC("8BDT"), 48, 0, 0, 0},  {FourCC("8BFK"), 109, 0, 1126, 77},
    {FourCC("8BHA"), 81, 0, 0, 0},      {FourCC("8BHS"), 69, 0, 0, 0},  {FourCC("8BIC"), 43, 0, 0, 0},
    {FourCC("8BLS"), 74, 0, 0, 0},      {FourCC("8BLT"), 85, 0, 0, 0},  {FourCC("8BM2"), 0, 71, 0, 0},
    {FourCC("8BMS"), 41, 0, 0, 0},      {FourCC("8BSC"), 84, 0, 0, 0},  {FourCC("8BSR"), 108, 0, 0, 0},
    {FourCC("8BSS"), 33, 0, 0, 0},      {FourCC("8BST"), 65, 0, 0, 0},  {FourCC("8BSV"), 113, 0, 0, 0},
    {FourCC("8BTF"), 49, 0, 0, 0},      {FourCC("8BTG"), 0, 70, 0, 0},  {FourCC("EPSF"), 0, 49, 0, 0},
    {FourCC("GAMA"), 0, 51, 0, 0},      {FourCC("PAL "), 157, 0, 0, 0}, {FourCC("TEXT"), 0, 40, 0, 0},
};
constexpr int32_t kReplaceColorCommand = 1152;
constexpr uint16_t kReplaceColorTypeItem = 104;
constexpr uint16_t kColorRangeTypeString = 78;

std::string FileTypeItemText(const FileTypeText& entry) {
  if (entry.listItem != 0) return GetAppString(entry.listItem);
  return LibraryText(entry.string, 255, "");
}

// GetMenuState answers -1 for a position that does not exist, which counts as not enabled.
// Separators are not ruled out here, unlike in CountEnabledMenuItems.
bool Enabled(HMENU menu, int position) {
  const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
  return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

// The cast matters: std::tolower is undefined for the negative values a signed char can hold.
char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
// Bytes from 0x80 up are refused before the locale is asked, so only single-byte ASCII letters and
// digits pass.
bool IsAlnum(uint8_t c) { return c < 0x80 && std::isalnum(c); }

}  // namespace

HMENU MakeFileTypeMenu(int count, const FourCharCode* types, CountedString* title) {
  if (count <= 0) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  const int32_t command = CurrentCommandNumber();
  for (int i = 0; i < count; ++i) {
    std::string text;
    // This type has no row in the table because its text depends on the command: list item 104
    // under command 1152, library string 78 otherwise.
    if (types[i] == FourCC("8BXT")) {
      text = command == kReplaceColorCommand ? GetAppString(kReplaceColorTypeItem)
                                             : LibraryText(kColorRangeTypeString, 255, "");
    } else {
      const FileTypeText* found = nullptr;
      for (const FileTypeText& entry : kFileTypeTexts)
        if (entry.type == types[i]) found = &entry;
      // The menu is destroyed first because the raise leaves this function and the caller never
      // gets the handle. The dereference further down relies on FailUnimplemented not returning.
      if (found == nullptr) {
        DestroyMenu(menu);
        FailUnimplemented();
      }
      text = FileTypeItemText(*found);
      if (found->titleCommand != 0 && found->titleCommand == command && title != nullptr)
        *title = CountedString(LibraryText(found->titleString, 255, ""));
    }
    // Items are appended in order, so command number and position are the same and both index the
    // caller's types array.
    AppendMenu(menu, MF_STRING, UINT_PTR(i), text.c_str());
  }
  return menu;
}

HMENU MakeSingleItemMenu(const char* text) {
  HMENU menu = CreatePopupMenu();
  if (menu != nullptr) AppendMenu(menu, MF_STRING, 0, text != nullptr ? text : "");
  return menu;
}

// With a first item of "(*.jpg;*.jpe)", "My Photo-2.final.psd" becomes "MyPhoto2.jpg": reading
// stops at the first ".", the blank and the hyphen are dropped, and eight characters remain.
void FitNameToFileType(HMENU menu, std::string& name) {
  if (name.empty()) return;
  std::string fitted;
  for (size_t i = 0; i < name.size() && name[i] != '.';) {
    const uint8_t c = uint8_t(name[i]);
    // A double-byte character is taken as a pair, so its second byte is never tested as a "." or a
    // letter.
    if (IsDoubleByteScript() && IsLeadByteOfScript(c, -1) && i + 1 < name.size()) {
      // A pair is never split: with seven bytes collected, 7 + 2 exceeds 8 and the name ends at
      // seven. Leaving the loop also keeps later single letters from filling the gap.
      if (fitted.size() + 2 > 8) break;
      fitted.append(name, i, 2);
      i += 2;
      continue;
    }
    if (IsAlnum(c)) {
      if (fitted.size() + 1 > 8) break;
      fitted += char(c);
    }
    ++i;
  }
  if (menu != nullptr && GetMenuItemCount(menu) > 0) {
    const std::string extension = FirstPatternExtension(MenuItemText(menu, 0));
    std::string kept;
    // Index 0 is the "." that FirstPatternExtension puts in front.
    for (size_t i = 1; i < extension.size() && kept.size() < 3; ++i)
      if (IsAlnum(uint8_t(extension[i]))) kept += extension[i];
    fitted += "." + kept;
  }
  name = fitted;
}

const char* SkipSpaces(const char* text) {
  if (text == nullptr) return nullptr;
  while (*text == ' ') ++text;
  return text;
}

size_t RemoveSpaces(char* text) {
  if (text == nullptr) return 0;
  size_t out = 0;
  // The write index never passes the read index, so the text can be compacted over itself.
  for (size_t in = 0; text[in] != 0; ++in)
    if (text[in] != ' ') text[out++] = text[in];
  text[out] = 0;
  return out;
}

size_t RemoveSpaces(std::string& text) {
  RemoveSpaces(text.data());
  // The compacted text ends at an earlier terminator, but the string still has its old size until
  // it is cut to match.
  text.resize(std::strlen(text.c_str()));
  return text.size();
}

int CountEnabledMenuItems(HMENU menu, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    // The first missing position ends the count, so n may be larger than the menu.
    if (state == UINT(-1)) break;
    if (!(state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) ++count;
  }
  return count;
}

void CopyCountedStringOut(const CountedString* const* holder, CountedString* out) {
  if (holder == nullptr || *holder == nullptr || out == nullptr) return;
  *out = **holder;
}

std::string MenuItemText(HMENU menu, int position) {
  char text[256] = {};
  if (GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION) <= 0) return "";
  return text;
}

// "JPEG (*.JPG; *.JPEG)" gives "*.JPG;*.JPEG". The last "(" is used, so a name may contain
// parentheses of its own.
std::string ItemPatterns(const std::string& itemText) {
  const size_t open = itemText.find_last_of('(');
  if (open == std::string::npos) return "";
  // MenuItemText can cut a long text before its ")"; the patterns then run to the end of what is
  // left.
  const size_t close = itemText.find_last_of(')');
  std::string patterns =
      itemText.substr(open + 1, close != std::string::npos && close > open ? close - open - 1 : std::string::npos);
  RemoveSpaces(patterns);
  return patterns;
}

std::string FirstPatternExtension(const std::string& itemText) {
  const size_t open = itemText.find_last_of('(');
  if (open == std::string::npos) return "";
  size_t i = open + 1;
  while (i < itemText.size() && (itemText[i] == ' ' || itemText[i] == '*')) ++i;
  if (i >= itemText.size() || itemText[i] != '.') return "";
  std::string extension = ".";
  // The limit of 4 counts the dot, so "(*.jpeg)" gives ".jpe". For "(*.*)" the "*" stops the loop
  // at once, and the bare dot is answered as "".
  for (++i; i < itemText.size() && extension.size() < 4; ++i) {
    const char c = itemText[i];
    if (c == ';' || c == ')' || c == ' ' || c == '*' || c == '.') break;
    extension += c;
  }
  return extension.size() > 1 ? extension : "";
}

bool ExtensionInTypeList(const char* extension, size_t length, const std::string& itemText) {
  const std::string patterns = ItemPatterns(itemText);
  for (size_t dot = patterns.find('.'); dot != std::string::npos; dot = patterns.find('.', dot + 1)) {
    size_t end = patterns.find(';', dot);
    if (end == std::string::npos) end = patterns.size();
    const size_t patternLength = end - dot - 1;
    // Lengths must agree, so "jpg" does not match "*.jpgx". FindFileTypeForName is looser and
    // compares only as far as the pattern goes.
    if (patternLength != length) continue;
    bool same = true;
    for (size_t k = 0; k < length && same; ++k) same = Lower(patterns[dot + 1 + k]) == Lower(extension[k]);
    if (same) return true;
  }
  return false;
}

int FindFileTypeForName(const char* name, int extensionOffset, HMENU menu, bool findDot) {
  if (name == nullptr) return -2;
  const std::string text = name;
  if (extensionOffset == 0 && findDot) {
    const size_t dot = text.find_last_of('.');
    extensionOffset = dot == std::string::npos ? 0 : int(dot);
  }
  // An offset of 0 means no extension, so a name whose only dot comes first, such as ".psd", finds
  // nothing.
  if (extensionOffset <= 0 || size_t(extensionOffset) > text.size()) return -2;
  const size_t dot = text.find_last_of('.');
  // The offset may point at the dot or just after it: in "a.psd" the dot is at 1, and both 1 and 2
  // are accepted.
  if (dot == std::string::npos || dot < size_t(extensionOffset) - 1) return -2;
  const std::string extension = text.substr(dot + 1);
  if (extension.empty()) return -2;
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (!Enabled(menu, position)) continue;
    const std::string patterns = ItemPatterns(MenuItemText(menu, position));
    for (size_t p = patterns.find('.'); p != std::string::npos; p = patterns.find('.', p + 1)) {
      size_t end = patterns.find(';', p);
      if (end == std::string::npos) end = patterns.size();
      const size_t length = end - p - 1;
      // Only the start of the extension has to match, so "*.tif" also accepts "tiff", and the
      // first enabled item that fits wins. A "*" is compared as a plain character, so "*.*" is no
      // wildcard here.
      if (length > extension.size()) continue;
      bool same = true;
      for (size_t k = 0; k < length && same; ++k) same = Lower(patterns[p + 1 + k]) == Lower(extension[k]);
      if (same) return position;
    }
  }
  return -2;
}

void FitExtensionToMenuItem(std::string& name, HMENU menu, int position) {
  if (menu == nullptr || position < 0 || position >= GetMenuItemCount(menu)) return;
  const std::string itemText = MenuItemText(menu, position);
  const std::string extension = FirstPatternExtension(itemText);
  if (extension.empty() || name.empty()) return;
  const size_t dot = name.find_last_of('.');
  // The size counts the dot. With ".psd" to give, "v1.final" has six characters from its dot and
  // becomes "v1.final.psd", while "scan.bmp" has four and may become "scan.psd".
  if (dot == std::string::npos || name.size() - dot > 4) {
    name += extension;
    return;
  }
  const std::string current = name.substr(dot + 1);
  if (!ExtensionInTypeList(current.c_str(), current.size(), itemText)) name = name.substr(0, dot) + extension;
}

// A name part " my file .psd " becomes "my file.psd". The work is done on a copy that can only get
// shorter, so copying it back always fits the caller's buffer.
void TidyFileName(char* path) {
  if (path == nullptr) return;
  char* name = std::strrchr(path, '\\');
  name = name != nullptr ? name + 1 : path;
  std::string part = name;
  size_t start = 0;
  while (start < part.size() && part[start] == ' ') ++start;
  part.erase(0, start);
  while (!part.empty() && part.back() == ' ') part.pop_back();
  const size_t dot = part.find_last_of('.');
  if (dot != std::string::npos && part.size() - dot <= 4) {
    size_t blanks = dot;
    while (blanks > 0 && part[blanks - 1] == ' ') --blanks;
    part.erase(blanks, dot - blanks);
  }
  std::memcpy(name, part.c_str(), part.size() + 1);
}

bool BuildFilterFromMenu(HMENU menu, char* out, int type, const std::string& allTypesText, int& rememberedType) {
  size_t used = 0;
  // Keeps room for the closing entries while items are added, so the appends after the loop need
  // no check of their own.
  auto fits = [&](size_t bytes, size_t reserve) { return used + bytes + reserve <= kFilterBufferSize; };
  auto append = [&](const std::string& text) {
    std::memcpy(out + used, text.c_str(), text.size() + 1);
    used += text.size() + 1;
  };
  const std::string allTypesName = allTypesText.substr(0, 255);
  // Kept free for what follows the items: the all-types entry and the end.
  const size_t reserve = (type == 1 ? allTypesName.size() + 1 + kAllTypesListSize : 0) + 1;
  std::string allTypes;
  int counted = 0;
  const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
  bool full = false;
  for (int position = 0; position < count && !full; ++position) {
    if (!Enabled(menu, position)) continue;
    const std::string text = MenuItemText(menu, position);
    const std::string patterns = type == 2 ? std::string("*.*") : ItemPatterns(text);
    if (!fits(text.size() + 1 + patterns.size() + 1, reserve)) {
      full = true;
      break;
    }
    append(text);
    if (type == 1 && !patterns.empty()) {
      const size_t needed = patterns.size() + (allTypes.empty() ? 0 : 1);
      // The strict comparison leaves a byte for the terminator: with 250 characters listed, ";"
      // and five more would make 256 and are left out. A later, shorter set of patterns can still
      // go in.
      if (allTypes.size() + needed < kAllTypesListSize) {
        if (!allTypes.empty()) allTypes += ';';
        allTypes += patterns;
      }
    }
    append(patterns);
    ++counted;
  }
  if (type == 1) {
    append(allTypesName);
    append(allTypes);
    // The items written take places 0 to counted - 1, so the all-types entry is at counted.
    // Disabled items are not written, so a filter place can differ from a menu position.
    if (rememberedType == -1) rememberedType = counted;
  }
  // Each append ended its text with a zero; this second zero in a row closes the list.
  out[used] = 0;
  return count > 0;
}
