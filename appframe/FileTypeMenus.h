#pragma once
// File-type menus of the file dialogs and the text work around them: one
// item per file type, "Name (*.ext;*.ex2)", made into the dialogs' filter,
// names fitted to a type's extension and a type found for a name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/user/Menu.h"
#include "toolbox/CountedString.h"
#include "toolbox/FourCharCode.h"

// Popup menu of the four-character file types, command = item index; none
// for a count of 0. An unknown type destroys the menu and raises 0x8001.
// The title receives the text that suits the current command (else it stays).
HMENU MakeFileTypeMenu(int count, const FourCharCode* types, CountedString* title);
// A popup with one item (command 0).
HMENU MakeSingleItemMenu(const char* text);
// Rebuilds a name as at most eight letters and digits from the part before
// its first "." and, with a menu, the first extension of its first item.
void FitNameToFileType(HMENU menu, std::string& name);

// The text after leading blanks (none stays none).
const char* SkipSpaces(const char* text);
// Removes every blank in place; answers the new length.
size_t RemoveSpaces(char* text);
size_t RemoveSpaces(std::string& text);
// How many of the first n items are neither grayed, disabled nor separators.
int CountEnabledMenuItems(HMENU menu, int n);
// Copies the counted string the holder points to; nothing when it points to none.
void CopyCountedStringOut(const CountedString* const* holder, CountedString* out);

// The filter of the dialogs.
constexpr size_t kFilterBufferSize = 2048;
constexpr size_t kAllTypesListSize = 256;
// Fills out (kFilterBufferSize bytes) from the enabled items: text, then its
// patterns ("*.*" for type 2). Type 1 adds the all-types entry (allTypesText,
// then every pattern) and sets a remembered type of -1 to that entry. Items
// that would not fit in the buffer are left out from the first one that does
// not (earlier items keep their places); patterns that would not fit in the
// all-types list are left out of it. Answers whether the menu has items.
bool BuildFilterFromMenu(HMENU menu, char* out, int type, const std::string& allTypesText,
                         int& rememberedType);

// The item's text (at most 255 characters), "" for none.
std::string MenuItemText(HMENU menu, int position);
// The patterns of an item: the text after its last "(" up to its last ")"
// (or the end), blanks removed.
std::string ItemPatterns(const std::string& itemText);
// "." and up to three characters of the first pattern ("(*.jpg;...)" gives
// ".jpg"); "" when there is none.
std::string FirstPatternExtension(const std::string& itemText);
// Whether the extension (without its ".", its first `length` characters) is
// among the item's patterns, compared in lower case.
bool ExtensionInTypeList(const char* extension, size_t length, const std::string& itemText);
// The enabled item whose patterns match the name's extension: the position,
// or -2. The extension starts after the last "." from `extensionOffset`; an
// offset of 0 is the last "." when `findDot` is set, else no match.
int FindFileTypeForName(const char* name, int extensionOffset, HMENU menu, bool findDot);
// Gives the name the extension of the item at `position`: appended when it
// has none or one longer than four characters with its dot, in place of an
// extension of up to four that is not among the item's patterns.
void FitExtensionToMenuItem(std::string& name, HMENU menu, int position);
// The name part of a path without leading and trailing blanks, and without
// blanks just before a "." among its last four characters; in place.
void TidyFileName(char* path);
