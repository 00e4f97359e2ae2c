#pragma once
// String lists: item n of list L is the string base x 100 + n of the first
// resource library's string table, where the base comes from the list-base
// table ('STR#' 501).
#include <cstdint>
#include <string>

#include "toolbox/ErrorCodes.h"

constexpr int16_t kStringListBaseTableId = 501;

// Reads the list-base table from 'STR#' 501 and releases the resource.
// Answers the resource layer's error (0 on success).
ErrorCode LoadStringListBases();
// Forgets the table (the resource layer shuts down).
void ForgetStringListBases();
// The base of a list, or -1 when the list is not in the table.
int32_t StringListBase(uint16_t list);
// Item 0 leaves the string as it was; so does a list that is not in the table
// (the resource error becomes -192). A missing string, or one whose first
// character is 0x01, reads as empty. At most 254 characters.
void GetIndexedString(uint16_t list, uint16_t item, std::string& out);
// The same, answering the text (empty where GetIndexedString leaves it).
std::string IndexedString(uint16_t list, uint16_t item);
