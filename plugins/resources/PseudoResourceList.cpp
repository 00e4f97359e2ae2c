/*
 * Keeps typed blocks in two levels: a list of types, each with its own list of handles. The list
 * owns a budgeted copy of every block it is given, disposed either by Delete or by the destructor
 * of its type. The document takes ownership of the whole list through SetDocumentPseudoResources.
 */
#include "plugins/resources/PseudoResourceList.h"

#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// A budgeted copy of the block; raises when none can be made.
MemoryHandle BudgetedCopy(MemoryHandle handle) {
  MemoryHandle copy = handle;
  DuplicateBudgetedHandle(copy);
  return copy;
}

// Handed to the document beside the raw pointer, as the way to delete a list its unique_ptr has
// let go.
void FreeList(PseudoResourceList* list) { delete list; }

}  // namespace

PseudoResourceTypeList::~PseudoResourceTypeList() {
  for (MemoryHandle handle : handles_) DisposeBudgetedHandle(handle);
}

PseudoResourceList::~PseudoResourceList() = default;

// Null also for a type whose last resource was deleted, since Delete removes emptied types.
PseudoResourceTypeList* PseudoResourceList::Find(FourCharCode type) const {
  for (const auto& list : types_)
    if (list->Type() == type) return list.get();
  return nullptr;
}

int16_t PseudoResourceList::Count(FourCharCode type) const {
  const PseudoResourceTypeList* list = Find(type);
  return list != nullptr ? int16_t(list->handles_.size()) : int16_t(0);
}

// Index 1 is the first handle. The block stays the list's own, so the caller must not dispose it,
// and Delete ends its life.
MemoryHandle PseudoResourceList::Get(FourCharCode type, int16_t index) const {
  const PseudoResourceTypeList* list = Find(type);
  if (list == nullptr || index < 1 || size_t(index) > list->handles_.size()) return nullptr;
  return list->handles_[size_t(index - 1)];
}

void PseudoResourceList::Delete(FourCharCode type, int16_t index) {
  PseudoResourceTypeList* list = Find(type);
  if (list == nullptr || index < 1 || size_t(index) > list->handles_.size()) return;
  // Disposed here because erasing the handle from the vector frees only the pointer.
  DisposeBudgetedHandle(list->handles_[size_t(index - 1)]);
  list->handles_.erase(list->handles_.begin() + (index - 1));
  --total_;
  // `list` dangles once its type is erased, so nothing may use it after this.
  if (list->handles_.empty())
    std::erase_if(types_, [&](const std::unique_ptr<PseudoResourceTypeList>& t) { return t.get() == list; });
}

void PseudoResourceList::Add(FourCharCode type, MemoryHandle handle) {
  // Tested before anything changes; the limit is over all types together and matches the 1,000
  // block ids available in a file.
  if (total_ >= kMostPseudoResources) RaiseFailure(kMemFullErr, 0);
  PseudoResourceTypeList* list = Find(type);
  // Remembered so that a failed copy takes the newly made, still empty type away again.
  const bool made = list == nullptr;
  if (made) {
    types_.push_back(std::make_unique<PseudoResourceTypeList>(type));
    list = types_.back().get();
  }
  FailureFrame frame;
  if (!frame.Try([&] {
        // Room is made before the copy, so that push_back cannot fail and lose a copy nobody owns
        // yet.
        list->handles_.reserve(list->handles_.size() + 1);
        list->handles_.push_back(BudgetedCopy(handle));
      })) {
    if (made) types_.pop_back();
  }
  frame.Pop();
  ++total_;
}

std::unique_ptr<PseudoResourceList> BuildPseudoResourceList(const PseudoResourceList& list) {
  auto copy = std::make_unique<PseudoResourceList>();
  // Going through Add in order gives the copy the same type order and the same numbers.
  for (const auto& types : list.Types())
    for (MemoryHandle handle : types->Handles()) copy->Add(types->Type(), handle);
  return copy;
}

PseudoResourceList* DocumentPseudoResources(TImageDocument& document, bool make) {
  if (document.PseudoResources() == nullptr && make)
    SetDocumentPseudoResources(document, std::make_unique<PseudoResourceList>());
  return document.PseudoResources();
}

void SetDocumentPseudoResources(TImageDocument& document, std::unique_ptr<PseudoResourceList> list) {
  document.SetPseudoResources(list.release(), &FreeList);
}
