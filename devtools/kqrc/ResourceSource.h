#pragma once
// The resource source language: text files that the resource compiler turns
// into resource containers. See README.md beside this file for the syntax.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kernel/ResourceContainer.h"

// A fault in a source, with its place.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The global table of string lists: list id -> base. Item n of list L is the
// string base x 100 + n. A list may hold the bases after its own as well
// ("60-61"), so that its items run on past 99 into them.
struct StringListTable {
  std::map<uint16_t, uint16_t> bases;
  std::map<uint16_t, uint16_t> lastBases;  // the last base a list holds
  std::map<uint16_t, std::string> owners;
  // The most items a list can hold: 99 with one base, 199 with two ...
  int MaxItems(uint16_t list) const;
  // Whether a string id lies in a base that some list holds.
  bool InListBase(uint16_t id) const;
};
constexpr int kMaxStringListItems = 99;

// Reads the table; throws SourceError on a collision (two lists on one base,
// a list named twice, a base whose strings leave 16 bits).
StringListTable ReadStringListTable(const std::string& path);

class ResourceCompiler {
 public:
  explicit ResourceCompiler(ResourceContainerWriter& out) : out_(out) {}
  // The string lists may only go into the first resource library.
  void AllowStringLists(const StringListTable* table) { lists_ = table; }
  // Compiles one source text; throws SourceError.
  void Compile(const std::string& text, const std::string& fileName);
  void CompileFile(const std::string& path);
  // 'STR#' 501: int16 count, then (list id, base) pairs, little-endian.
  void AddStringListBaseTable();

 private:
  void AddUnique(const ResourceName& type, const ResourceName& name, std::vector<uint8_t> data,
                 const std::string& where);

  ResourceContainerWriter& out_;
  const StringListTable* lists_ = nullptr;
  std::map<uint16_t, std::string> stringOwners_;
};
