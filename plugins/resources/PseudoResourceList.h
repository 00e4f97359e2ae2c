#pragma once
// Pseudo-resources: small typed, numbered blocks that modules keep with a
// document (a filter's last settings, say), as they would keep resources on
// a resource-based system. A document holds at most one list; resources of
// one type are numbered from 1 in the order they were added (a deletion
// renumbers those after it), and the types stand in the order they first
// came. The list owns its blocks, each charged to the image-cache budget.
#include <cstdint>
#include <memory>
#include <vector>

#include "toolbox/FourCharCode.h"
#include "toolbox/Memory.h"

class TImageDocument;

constexpr int16_t kMostPseudoResources = 1000;

class PseudoResourceTypeList {
 public:
  explicit PseudoResourceTypeList(FourCharCode type) : type_(type) {}
  ~PseudoResourceTypeList();
  PseudoResourceTypeList(const PseudoResourceTypeList&) = delete;
  PseudoResourceTypeList& operator=(const PseudoResourceTypeList&) = delete;

  FourCharCode Type() const { return type_; }
  const std::vector<MemoryHandle>& Handles() const { return handles_; }

 private:
  friend class PseudoResourceList;
  FourCharCode type_;
  std::vector<MemoryHandle> handles_;
};

class PseudoResourceList {
 public:
  PseudoResourceList() = default;
  ~PseudoResourceList();
  PseudoResourceList(const PseudoResourceList&) = delete;
  PseudoResourceList& operator=(const PseudoResourceList&) = delete;

  int16_t Count(FourCharCode type) const;
  // The list's own block at a 1-based index; null outside 1..count.
  MemoryHandle Get(FourCharCode type, int16_t index) const;
  // Disposes the block and closes the gap; an emptied type goes. A bad
  // index does nothing.
  void Delete(FourCharCode type, int16_t index);
  // Appends a copy of the block (the caller keeps its own); raises -108 when
  // the list holds 1,000 resources already or no copy can be made.
  void Add(FourCharCode type, MemoryHandle handle);
  int16_t Total() const { return total_; }
  const std::vector<std::unique_ptr<PseudoResourceTypeList>>& Types() const { return types_; }

 private:
  PseudoResourceTypeList* Find(FourCharCode type) const;

  std::vector<std::unique_ptr<PseudoResourceTypeList>> types_;
  int16_t total_ = 0;
};

// A new list holding its own copies, types and blocks in the same order.
std::unique_ptr<PseudoResourceList> BuildPseudoResourceList(const PseudoResourceList& list);

// The document's list, made when asked and it has none.
PseudoResourceList* DocumentPseudoResources(TImageDocument& document, bool make);
// Gives the document a list (replacing the one it had).
void SetDocumentPseudoResources(TImageDocument& document, std::unique_ptr<PseudoResourceList> list);
