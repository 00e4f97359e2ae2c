// The storages and streams of an open compound file: objects over the tree
// of entries that CompoundFile.h reads and writes.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/kernel/File.h"
#include "platform/ole/CompoundRoot.h"

namespace {

// Serves IStorage, IStream and IEnumSTATSTG from a tree of entries held in memory. A direct
// storage works on its entry in the parent's tree, a transacted one on a copy that Commit carries
// back. Changes are reported upwards until a transacted storage or the root notes them, and a
// flush takes the same way to the root, which rewrites the whole file through its backing. Open
// children hold a reference to their parent, and openCount keeps an open entry from being opened
// by name again, renamed, replaced or removed. Generation numbers cut off the objects whose tree a
// Revert has replaced.
constexpr DWORD kKnownModeBits = 0x3 | 0x70 | STGM_PRIORITY | STGM_CREATE | STGM_CONVERT | STGM_TRANSACTED |
                                 STGM_NOSCRATCH | STGM_NOSNAPSHOT | STGM_SIMPLE | STGM_DIRECT_SWMR |
                                 STGM_DELETEONRELEASE;

uint64_t Now() {
  FILETIME time;
  GetSystemTimeAsFileTime(&time);
  return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

FILETIME AsFileTime(uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = DWORD(value);
  time.dwHighDateTime = DWORD(value >> 32);
  return time;
}

uint64_t FromFileTime(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

// A name as the task allocator's copy, null-ended.
LPOLESTR AllocatedName(const std::u16string& name) {
  // The receiver frees the copy with CoTaskMemFree. When memory runs out the result is null, and
  // the callers here pass that on as a missing name.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  if (copy == nullptr) return nullptr;
  std::copy(name.begin(), name.end(), copy);
  copy[name.size()] = 0;
  return copy;
}

// False stands for a null text as well as for one that is too long; callers that answer these
// differently test the pointer again. The length limit also bounds the scan. Whether the
// characters are allowed is left to IsValidElementName.
bool ReadName(LPCOLESTR text, std::u16string& name) {
  name.clear();
  if (text == nullptr) return false;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (i > kLongestElementName) return false;
    name.push_back(text[i]);
  }
  return true;
}

// Elements of storages are opened exclusively, streams never transacted.
HRESULT CheckElementMode(DWORD mode, bool stream) {
  // Sharing must be given explicitly: STGM_READWRITE alone fails, together with
  // STGM_SHARE_EXCLUSIVE it passes. STGM_CREATE gets through here because the creating calls allow
  // it; the opening calls turn it down themselves.
  if (!IsValidStorageMode(mode) || (mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  if (stream && (mode & STGM_TRANSACTED) != 0) return STG_E_INVALIDFLAG;
  if ((mode & (STGM_CONVERT | STGM_DELETEONRELEASE | STGM_PRIORITY)) != 0) return STG_E_INVALIDFLAG;
  return S_OK;
}

void FillStat(const CompoundEntry& entry, DWORD mode, DWORD flags, STATSTG* stat) {
  *stat = STATSTG{};
  // Only STATFLAG_NONAME leaves the name out. In the other cases whoever receives the STATSTG owns
  // the name and has to free it.
  if (flags != STATFLAG_NONAME) stat->pwcsName = AllocatedName(entry.name);
  stat->type = entry.type == kCompoundStream ? STGTY_STREAM : STGTY_STORAGE;
  stat->cbSize = entry.type == kCompoundStream ? entry.data.size() : 0;
  stat->mtime = AsFileTime(entry.modified);
  stat->ctime = AsFileTime(entry.created);
  stat->grfMode = mode;
  stat->clsid = entry.clsid;
  stat->grfStateBits = entry.stateBits;
}

class StorageObject;

// Walks a snapshot taken by EnumElements, so later changes to the storage do not show. The names
// in elements_ are raw pointers owned by this object: a plain copy of the vector shares them and
// needs names of its own before it goes to another enumerator, or they would be freed twice.
class ElementEnumerator final : public IEnumSTATSTG {
 public:
  explicit ElementEnumerator(std::vector<STATSTG> elements) : elements_(std::move(elements)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumSTATSTG) {
      *object = static_cast<IEnumSTATSTG*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    // Without fetched the caller can learn the number only from the return value, which is enough
    // for a count of 1 and no more.
    if (elements == nullptr || (fetched == nullptr && count != 1)) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    while (n < count && position_ < elements_.size()) {
      STATSTG element = elements_[position_++];
      // The caller gets its own copy of the name to free; the one kept here is needed again after
      // Reset and for Clone.
      const std::u16string name = element.pwcsName != nullptr ? element.pwcsName : u"";
      element.pwcsName = AllocatedName(name);
      elements[n++] = element;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // Compares with what is left instead of adding to the position, which could overflow. With 5
    // elements and position 3, Skip(3) goes to the end and answers S_FALSE.
    if (elements_.size() - position_ < count) {
      position_ = elements_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATSTG** copy) override {
    if (copy == nullptr) return STG_E_INVALIDPOINTER;
    std::vector<STATSTG> elements = elements_;
    for (STATSTG& element : elements)
      element.pwcsName = AllocatedName(element.pwcsName != nullptr ? element.pwcsName : u"");
    auto* clone = new (std::nothrow) ElementEnumerator(std::move(elements));
    *copy = clone;
    if (clone == nullptr) return E_OUTOFMEMORY;
    // The clone goes on from the same element; from then on the two positions move independently.
    clone->position_ = position_;
    return S_OK;
  }

 private:
  ~ElementEnumerator() override {
    for (STATSTG& element : elements_) CoTaskMemFree(element.pwcsName);
  }

  ULONG references_ = 1;
  std::vector<STATSTG> elements_;
  size_t position_ = 0;
};

// Keeps two views of one storage. In a direct storage base_ and working_ are the same entry, so a
// change is in the parent's tree at once. In a transacted one working_ is a deep copy, and its
// contents reach base_ only through Commit, while Revert makes a fresh copy of base_. Methods that
// read or change elements use working_.
class StorageObject final : public IStorage {
 public:
  // The root: base is the tree as committed (and, direct, the tree worked on).
  StorageObject(std::unique_ptr<CompoundBacking> backing, CompoundEntryRef tree, uint16_t shift, DWORD mode,
                std::u16string name)
      : backing_(std::move(backing)), shift_(shift), base_(std::move(tree)), mode_(mode), name_(std::move(name)) {
    transacted_ = (mode & STGM_TRANSACTED) != 0;
    working_ = transacted_ ? CopyCompoundTree(*base_) : base_;
  }
  // An element storage: base is its entry in the parent's tree.
  StorageObject(StorageObject* parent, CompoundEntryRef entry, DWORD mode)
      : parent_(parent), parentGeneration_(parent->generation_), base_(std::move(entry)), mode_(mode) {
    // The parent has to outlive its children, as they call it for changes, flushes and the
    // Reverted test. The destructor gives back both this reference and the open count.
    parent_->AddRef();
    ++base_->openCount;
    transacted_ = (mode & STGM_TRANSACTED) != 0;
    working_ = transacted_ ? CopyCompoundTree(*base_) : base_;
    name_ = base_->name;
  }

  // Whether a Revert above has cut this storage off.
  bool Reverted() const {
    // Asks all the way up, because a Revert replaces everything below the storage it is called on.
    // If the parent had generation 0 when this storage was opened and has 1 now, this storage
    // belongs to the discarded tree. A storage's own Revert does not cut it off.
    return parent_ != nullptr && (parent_->generation_ != parentGeneration_ || parent_->Reverted());
  }
  uint32_t Generation() const { return generation_; }
  bool Writable() const { return ModeWrites(mode_); }

  // The tree worked on changed: a transacted storage keeps it for its
  // commit, a direct one passes it up.
  void Changed() {
    // A stream written in a direct storage under a transacted one sets the flag of the transacted
    // one; the root hears of it only when that one commits.
    if (transacted_) {
      changed_ = true;
    } else if (parent_ != nullptr) {
      parent_->Changed();
    } else {
      changed_ = true;
    }
  }

  // What a direct storage writes now: up to the first transacted storage,
  // or to the file.
  HRESULT FlushUp() {
    // Stopping here is no failure: the change waits in this storage's working tree for its own
    // Commit.
    if (transacted_) return S_OK;
    if (parent_ != nullptr) return parent_->FlushUp();
    return changed_ ? StoreFile() : S_OK;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStorage) {
      *object = static_cast<IStorage*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    // Open children hold references, so a root comes to this point only after they are gone. A
    // transacted storage released without Commit drops what it changed since the last one.
    if (left == 0) {
      // A direct root writes what changed as it goes.
      if (parent_ == nullptr && !transacted_ && changed_ && Writable()) StoreFile();
      delete this;
    }
    return left;
  }

  // Defined after StreamObject, since both construct one and need the complete class.
  HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** stream) override;
  HRESULT OpenStream(LPCOLESTR name, void* reserved, DWORD mode, DWORD, IStream** stream) override;

  HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** storage) override {
    if (storage == nullptr) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    std::u16string text;
    CompoundEntryRef entry;
    const HRESULT made = MakeElement(name, mode, false, text, entry);
    if (FAILED(made)) return made;
    entry->type = kCompoundStorage;
    entry->created = entry->modified = Now();
    // MakeElement may have taken out an older element of this name without reporting it; the
    // Changed call that follows covers both the removal and the addition.
    working_->children.push_back(entry);
    Changed();
    return OpenChildStorage(entry, mode, storage);
  }

  HRESULT OpenStorage(LPCOLESTR name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) override {
    if (storage == nullptr) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (Reverted()) return STG_E_REVERTED;
    std::u16string text;
    // A text too long to be a name cannot match an element, so it counts as not found, whereas a
    // null pointer is an error of the call.
    if (!ReadName(name, text)) return name == nullptr ? STG_E_INVALIDPOINTER : STG_E_FILENOTFOUND;
    if (const HRESULT checked = CheckElementMode(mode, false); FAILED(checked)) return checked;
    if ((mode & STGM_CREATE) != 0) return STG_E_INVALIDFLAG;
    CompoundEntryRef entry = FindElement(*working_, text);
    if (entry == nullptr || entry->type != kCompoundStorage) return STG_E_FILENOTFOUND;
    if (ModeWrites(mode) && !Writable()) return STG_E_ACCESSDENIED;
    // Elements are opened exclusively, so one that is already open is refused even for reading.
    if (entry->openCount > 0) return STG_E_ACCESSDENIED;
    return OpenChildStorage(entry, mode, storage);
  }

  HRESULT CopyTo(DWORD excludedIids, const IID* excludeIids, SNB exclude, IStorage* target) override {
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    if (Reverted()) return STG_E_REVERTED;
    bool streams = true, storages = true;
    // Excluding IID_IStream or IID_IStorage leaves out that kind among the direct elements only; a
    // storage that is copied takes along everything below it.
    for (DWORD i = 0; excludeIids != nullptr && i < excludedIids; ++i) {
      if (excludeIids[i] == IID_IStream) streams = false;
      if (excludeIids[i] == IID_IStorage) storages = false;
    }
    // From a copy: the target may lie inside this storage.
    CompoundEntryRef snapshot;
    try {
      // Without the snapshot, a target inside this storage would add to the very tree being
      // walked. Changes that a transacted child has not committed are not in working_ and so are
      // not copied.
      snapshot = CopyCompoundTree(*working_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (const CompoundEntryRef& child : snapshot->children) {
      if (IsExcluded(exclude, child->name)) continue;
      if ((child->type == kCompoundStream && !streams) || (child->type == kCompoundStorage && !storages)) continue;
      // Elements of the same name in the target are replaced, as CopyElement creates with
      // STGM_CREATE. The first failure ends the copying, and what was copied before it stays in
      // the target.
      if (const HRESULT copied = CopyElement(*child, child->name, target); FAILED(copied)) return copied;
    }
    if (const HRESULT set = target->SetClass(snapshot->clsid); FAILED(set)) return set;
    return target->SetStateBits(snapshot->stateBits, 0xFFFFFFFF);
  }

  HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, DWORD flags) override {
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    if (Reverted()) return STG_E_REVERTED;
    if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
    std::u16string text, newText;
    if (!ReadName(name, text)) return name == nullptr ? STG_E_INVALIDPOINTER : STG_E_FILENOTFOUND;
    if (!ReadName(newName, newText) || !IsValidElementName(newText))
      return newName == nullptr ? STG_E_INVALIDPOINTER : STG_E_INVALIDNAME;
    CompoundEntryRef entry = FindElement(*working_, text);
    if (entry == nullptr) return STG_E_FILENOTFOUND;
    // Tested before anything is copied, so that a move which could not remove its source does not
    // leave a copy behind.
    if (flags == STGMOVE_MOVE && (!Writable() || entry->openCount > 0)) return STG_E_ACCESSDENIED;
    CompoundEntryRef snapshot;
    try {
      snapshot = CopyCompoundTree(*entry);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // The source is removed only after the whole copy has succeeded.
    if (const HRESULT copied = CopyElement(*snapshot, newText, target); FAILED(copied)) return copied;
    return flags == STGMOVE_MOVE ? DestroyElement(name) : S_OK;
  }

  HRESULT Commit(DWORD) override {
    if (Reverted()) return STG_E_REVERTED;
    if (!Writable()) return S_OK;
    // A direct storage has nothing of its own to commit; it only pushes what has already reached
    // the root out to the file, unless a transacted storage lies between.
    if (!transacted_) return FlushUp();
    if (parent_ == nullptr) {
      if (!changed_) return S_OK;
      // StoreFile clears changed_ only on success, so after a failed write the next Commit tries
      // again.
      const HRESULT stored = StoreFile();
      if (FAILED(stored)) return stored;
      try {
        // working_ stays in place because open children refer to its entries; base_ takes a
        // separate copy as the state a later Revert returns to.
        base_ = CopyCompoundTree(*working_);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      return S_OK;
    }
    if (!changed_) return S_OK;
    // The parent's entry takes this storage's elements as they are now.
    try {
      // The copy is complete before the parent's entry is touched, so running out of memory leaves
      // that entry as it was. Only the contents of base_ are replaced, never the pointer, since
      // the parent's tree holds this same entry.
      CompoundEntryRef copy = CopyCompoundTree(*working_);
      base_->children = std::move(copy->children);
      base_->clsid = copy->clsid;
      base_->stateBits = copy->stateBits;
      base_->created = copy->created;
      base_->modified = copy->modified;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    changed_ = false;
    // Changed has to come before FlushUp, because the root writes only when its flag is set. Under
    // a transacted parent the flush ends there, and the data wait for the parent's Commit.
    parent_->Changed();
    return parent_->FlushUp();
  }

  HRESULT Revert() override {
    if (Reverted()) return STG_E_REVERTED;
    if (!transacted_) return S_OK;
    try {
      working_ = CopyCompoundTree(*base_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Children opened before still hold entries of the old tree; the new number makes their calls
    // fail with STG_E_REVERTED, while this storage goes on with the fresh copy.
    ++generation_;
    changed_ = false;
    return S_OK;
  }

  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override {
    if (elements == nullptr) return STG_E_INVALIDPOINTER;
    *elements = nullptr;
    if (Reverted()) return STG_E_REVERTED;
    std::vector<const CompoundEntry*> sorted;
    for (const CompoundEntryRef& child : working_->children) sorted.push_back(child.get());
    // The children are kept in the order they were added, so the name order is made here on
    // pointers and the tree itself stays as it is.
    std::sort(sorted.begin(), sorted.end(), [](const CompoundEntry* a, const CompoundEntry* b) {
      return CompareElementNames(a->name, b->name) < 0;
    });
    std::vector<STATSTG> stats;
    for (const CompoundEntry* child : sorted) {
      STATSTG stat;
      FillStat(*child, 0, STATFLAG_DEFAULT, &stat);
      stats.push_back(stat);
    }
    auto* enumerator = new (std::nothrow) ElementEnumerator(std::move(stats));
    if (enumerator == nullptr) return E_OUTOFMEMORY;
    *elements = enumerator;
    return S_OK;
  }

  HRESULT DestroyElement(LPCOLESTR name) override {
    if (Reverted()) return STG_E_REVERTED;
    std::u16string text;
    if (!ReadName(name, text)) return name == nullptr ? STG_E_INVALIDPOINTER : STG_E_FILENOTFOUND;
    if (!Writable()) return STG_E_ACCESSDENIED;
    auto& children = working_->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
      if (CompareElementNames((*it)->name, text) != 0) continue;
      // Looking at the element itself is enough: anything open further down keeps the storages
      // above it open, and so this count above zero.
      if ((*it)->openCount > 0) return STG_E_ACCESSDENIED;
      children.erase(it);
      Changed();
      return S_OK;
    }
    return STG_E_FILENOTFOUND;
  }

  HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) override {
    if (Reverted()) return STG_E_REVERTED;
    std::u16string from, to;
    if (!ReadName(oldName, from)) return oldName == nullptr ? STG_E_INVALIDPOINTER : STG_E_FILENOTFOUND;
    if (!ReadName(newName, to) || !IsValidElementName(to))
      return newName == nullptr ? STG_E_INVALIDPOINTER : STG_E_INVALIDNAME;
    if (!Writable()) return STG_E_ACCESSDENIED;
    CompoundEntryRef entry = FindElement(*working_, from);
    if (entry == nullptr) return STG_E_FILENOTFOUND;
    CompoundEntryRef other = FindElement(*working_, to);
    // Finding the entry itself is allowed, so an element can be given a new spelling that compares
    // equal to its old name.
    if (other != nullptr && other != entry) return STG_E_FILEALREADYEXISTS;
    if (entry->openCount > 0) return STG_E_ACCESSDENIED;
    entry->name = to;
    Changed();
    return S_OK;
  }

  HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME*,
                          const FILETIME* modified) override {
    if (Reverted()) return STG_E_REVERTED;
    if (!Writable()) return STG_E_ACCESSDENIED;
    // A null name means this storage itself. The access time in the unnamed parameter is ignored,
    // as an entry has no place for it.
    CompoundEntryRef entry = working_;
    if (name != nullptr) {
      std::u16string text;
      if (!ReadName(name, text)) return STG_E_FILENOTFOUND;
      entry = FindElement(*working_, text);
      if (entry == nullptr) return STG_E_FILENOTFOUND;
    }
    if (created != nullptr) entry->created = FromFileTime(*created);
    if (modified != nullptr) entry->modified = FromFileTime(*modified);
    Changed();
    return S_OK;
  }

  HRESULT SetClass(REFCLSID clsid) override {
    if (Reverted()) return STG_E_REVERTED;
    if (!Writable()) return STG_E_ACCESSDENIED;
    working_->clsid = clsid;
    Changed();
    return S_OK;
  }

  HRESULT SetStateBits(DWORD bits, DWORD mask) override {
    if (Reverted()) return STG_E_REVERTED;
    if (!Writable()) return STG_E_ACCESSDENIED;
    // Only the bits in the mask change: old bits 0x3 with bits 0x5 and mask 0x6 keep 0x1, take 0x4
    // and give 0x5.
    working_->stateBits = (working_->stateBits & ~mask) | (bits & mask);
    Changed();
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    if (Reverted()) return STG_E_REVERTED;
    FillStat(*working_, mode_, flags, stat);
    stat->type = STGTY_STORAGE;
    if (flags != STATFLAG_NONAME) {
      // The name in the entry gives way to name_, which for a root is the one handed to
      // OpenCompoundRoot. The first copy must be freed before its pointer is overwritten.
      CoTaskMemFree(stat->pwcsName);
      stat->pwcsName = AllocatedName(name_);
    }
    return S_OK;
  }

  CompoundEntry& Working() { return *working_; }

 private:
  // The entry is freed for others before the parent is let go, as that release may be the parent's
  // last and delete it. After a Revert above, the count belongs to an entry of the old tree, which
  // base_ still keeps alive.
  ~StorageObject() override {
    if (parent_ != nullptr) {
      --base_->openCount;
      parent_->Release();
    }
  }

  HRESULT StoreFile() {
    // Without a backing the call succeeds with nothing stored, and changed_ stays as it is.
    if (backing_ == nullptr) return S_OK;
    try {
      const HRESULT stored = backing_->Store(WriteCompoundFile(*working_, shift_));
      if (SUCCEEDED(stored)) changed_ = false;
      return stored;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  // The checks and entry of a new element; an element of that name is
  // replaced when the mode asks (STGM_CREATE) and nobody has it open.
  HRESULT MakeElement(LPCOLESTR name, DWORD mode, bool stream, std::u16string& text, CompoundEntryRef& entry) {
    // Leaves the entry without a type and outside the tree; the caller sets the type, adds it to
    // the children and calls Changed.
    if (Reverted()) return STG_E_REVERTED;
    if (name == nullptr) return STG_E_INVALIDPOINTER;
    if (!ReadName(name, text) || !IsValidElementName(text)) return STG_E_INVALIDNAME;
    if (const HRESULT checked = CheckElementMode(mode, stream); FAILED(checked)) return checked;
    if (!Writable()) return STG_E_ACCESSDENIED;
    auto& children = working_->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
      if (CompareElementNames((*it)->name, text) != 0) continue;
      // With STGM_CREATE an element of either kind is replaced: a new stream may take the place of
      // a whole storage with all its contents.
      if ((mode & STGM_CREATE) == 0) return STG_E_FILEALREADYEXISTS;
      if ((*it)->openCount > 0) return STG_E_ACCESSDENIED;
      children.erase(it);
      break;
    }
    entry = std::make_shared<CompoundEntry>();
    entry->name = text;
    return S_OK;
  }

  // STGM_CREATE concerns only the making of the element, so it is left out of the mode that the
  // object keeps and Stat reports. The new object's single reference belongs to the caller.
  HRESULT OpenChildStorage(const CompoundEntryRef& entry, DWORD mode, IStorage** storage) {
    try {
      *storage = new StorageObject(this, entry, mode & ~STGM_CREATE);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  static bool IsExcluded(SNB exclude, const std::u16string& name) {
    // The list ends with a null pointer, and a null list excludes nothing. Names that cannot be
    // read are passed over.
    for (SNB at = exclude; at != nullptr && *at != nullptr; ++at) {
      std::u16string excluded;
      if (ReadName(*at, excluded) && CompareElementNames(excluded, name) == 0) return true;
    }
    return false;
  }

  // One element (and everything under it) into another storage under a name.
  static HRESULT CopyElement(const CompoundEntry& element, const std::u16string& name, IStorage* target) {
    // Works through the interfaces alone, so the target may be any IStorage and not just one of
    // this class. The new elements are direct, so they need no Commit of their own.
    const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (element.type == kCompoundStream) {
      IStream* stream = nullptr;
      HRESULT result = target->CreateStream(name.c_str(), mode, 0, 0, &stream);
      if (FAILED(result)) return result;
      size_t at = 0;
      while (SUCCEEDED(result) && at < element.data.size()) {
        // Writes at most 1 MiB at a time, which also keeps the count within a ULONG: 2.5 MiB go as
        // 1, 1 and 0.5 MiB. A short write counts as a full medium.
        const ULONG count = ULONG(std::min<size_t>(element.data.size() - at, 1 << 20));
        ULONG written = 0;
        result = stream->Write(element.data.data() + at, count, &written);
        if (SUCCEEDED(result) && written < count) result = STG_E_MEDIUMFULL;
        at += count;
      }
      stream->Release();
      return result;
    }
    IStorage* storage = nullptr;
    HRESULT result = target->CreateStorage(name.c_str(), mode, 0, 0, &storage);
    if (FAILED(result)) return result;
    for (const CompoundEntryRef& child : element.children) {
      result = CopyElement(*child, child->name, storage);
      if (FAILED(result)) break;
    }
    // Class and state bits are set only when all the children were copied, but the new storage is
    // released in either case.
    if (SUCCEEDED(result)) result = storage->SetClass(element.clsid);
    if (SUCCEEDED(result)) result = storage->SetStateBits(element.stateBits, 0xFFFFFFFF);
    storage->Release();
    return result;
  }

  ULONG references_ = 1;
  std::unique_ptr<CompoundBacking> backing_;
  // Counts only in a root, the one storage that writes the file; element storages keep the
  // default.
  uint16_t shift_ = 9;
  StorageObject* parent_ = nullptr;
  uint32_t parentGeneration_ = 0;
  CompoundEntryRef base_;
  CompoundEntryRef working_;
  DWORD mode_ = 0;
  std::u16string name_;
  bool transacted_ = false;
  // Set when working_ holds something not yet committed or stored. Direct element storages leave
  // it alone, as their changes are noted further up.
  bool changed_ = false;
  uint32_t generation_ = 0;

  friend class StreamObject;
};

// A position and a mode over an entry's bytes. The data are in the entry itself, so a write is
// seen at once by clones and by the storage, which is told through Changed. Streams have no
// transaction of their own; whether a write can be undone depends on the storages above.
class StreamObject final : public IStream {
 public:
  StreamObject(StorageObject* storage, CompoundEntryRef entry, DWORD mode)
      : storage_(storage), generation_(storage->Generation()), entry_(std::move(entry)), mode_(mode) {
    storage_->AddRef();
    ++entry_->openCount;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (Reverted()) return STG_E_REVERTED;
    if (!ModeReads(mode_)) return STG_E_ACCESSDENIED;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    const std::vector<uint8_t>& data = entry_->data;
    // The position may lie past the end, where nothing is available. With 10 bytes, position 8 and
    // a count of 5, the read gives 2 bytes and still S_OK, so the end shows only in the number
    // read.
    const uint64_t available = position_ < data.size() ? data.size() - position_ : 0;
    const ULONG n = ULONG(std::min<uint64_t>(count, available));
    if (n > 0) std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    if (read != nullptr) *read = n;
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (Reverted()) return STG_E_REVERTED;
    if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    if (count == 0) return S_OK;
    // Cannot wrap: Seek keeps the position within the range of int64_t, and count has 32 bits.
    const uint64_t end = position_ + count;
    if (end > kLargestCompoundStream) return STG_E_MEDIUMFULL;
    std::vector<uint8_t>& data = entry_->data;
    try {
      // Growing fills with zeros, also in a gap left by Seek: with 10 bytes and position 15,
      // writing 5 bytes gives 20, of which 10 to 14 are zero.
      if (end > data.size()) data.resize(size_t(end));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    std::memcpy(data.data() + position_, buffer, count);
    position_ = end;
    if (written != nullptr) *written = count;
    storage_->Changed();
    return S_OK;
  }

  HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) override {
    if (Reverted()) return STG_E_REVERTED;
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) base = int64_t(position_);
    else if (origin == STREAM_SEEK_END) base = int64_t(entry_->data.size());
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    const int64_t target = base + move;
    // A position before the start is refused and the old one kept. One past the end is allowed and
    // changes no data until something is written there.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = uint64_t(target);
    if (position != nullptr) *position = position_;
    return S_OK;
  }

  HRESULT SetSize(uint64_t size) override {
    if (Reverted()) return STG_E_REVERTED;
    if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
    if (size > kLargestCompoundStream) return STG_E_MEDIUMFULL;
    try {
      // New bytes are zero, and the position stays where it is even when the stream becomes
      // shorter than that.
      entry_->data.resize(size_t(size));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    storage_->Changed();
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) override {
    if (Reverted()) return STG_E_REVERTED;
    return CopyStreamBytes(this, target, count, read, written);
  }

  HRESULT Commit(DWORD) override {
    if (Reverted()) return STG_E_REVERTED;
    // Under direct storages this writes the file; under a transacted one it succeeds, and the data
    // wait for that storage's Commit.
    return ModeWrites(mode_) ? storage_->FlushUp() : S_OK;
  }
  HRESULT Revert() override { return Reverted() ? STG_E_REVERTED : S_OK; }
  HRESULT LockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    if (Reverted()) return STG_E_REVERTED;
    FillStat(*entry_, mode_, flags, stat);
    return S_OK;
  }

  HRESULT Clone(IStream** stream) override {
    if (stream == nullptr) return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    if (Reverted()) return STG_E_REVERTED;
    // The clone shares the entry and raises its open count, so the element stays taken until the
    // last of the streams is released.
    auto* clone = new (std::nothrow) StreamObject(storage_, entry_, mode_);
    if (clone == nullptr) return E_OUTOFMEMORY;
    clone->generation_ = generation_;
    clone->position_ = position_;
    *stream = clone;
    return S_OK;
  }

 private:
  ~StreamObject() override {
    --entry_->openCount;
    storage_->Release();
  }

  // Unlike a storage, a stream is also cut off by a Revert of the storage that holds it, so it
  // compares that one's generation before asking further up.
  bool Reverted() const { return storage_->Generation() != generation_ || storage_->Reverted(); }

  ULONG references_ = 1;
  StorageObject* storage_;
  uint32_t generation_;
  CompoundEntryRef entry_;
  DWORD mode_;
  uint64_t position_ = 0;
};

HRESULT StorageObject::CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** stream) {
  if (stream == nullptr) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  std::u16string text;
  CompoundEntryRef entry;
  const HRESULT made = MakeElement(name, mode, true, text, entry);
  if (FAILED(made)) return made;
  // No times are set, as streams have none in the file; CreateStorage does set them.
  entry->type = kCompoundStream;
  working_->children.push_back(entry);
  Changed();
  try {
    *stream = new StreamObject(this, entry, mode & ~STGM_CREATE);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT StorageObject::OpenStream(LPCOLESTR name, void* reserved, DWORD mode, DWORD, IStream** stream) {
  if (stream == nullptr) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  if (Reverted()) return STG_E_REVERTED;
  if (reserved != nullptr) return STG_E_INVALIDPARAMETER;
  std::u16string text;
  if (!ReadName(name, text)) return name == nullptr ? STG_E_INVALIDPOINTER : STG_E_FILENOTFOUND;
  if (const HRESULT checked = CheckElementMode(mode, true); FAILED(checked)) return checked;
  if ((mode & STGM_CREATE) != 0) return STG_E_INVALIDFLAG;
  CompoundEntryRef entry = FindElement(*working_, text);
  if (entry == nullptr || entry->type != kCompoundStream) return STG_E_FILENOTFOUND;
  if (ModeWrites(mode) && !Writable()) return STG_E_ACCESSDENIED;
  // A second stream on an open element comes only from Clone; opening it by name again is refused.
  if (entry->openCount > 0) return STG_E_ACCESSDENIED;
  try {
    *stream = new StreamObject(this, entry, mode);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

bool IsValidStorageMode(DWORD mode) {
  // The mask lets the whole sharing field through, so its value is tested separately below: 0x50
  // has only known bits but is none of the five sharing modes.
  if ((mode & ~kKnownModeBits) != 0 || (mode & 3) == 3) return false;
  const DWORD share = mode & 0x70;
  return share == 0 || share == STGM_SHARE_DENY_NONE || share == STGM_SHARE_DENY_READ ||
         share == STGM_SHARE_DENY_WRITE || share == STGM_SHARE_EXCLUSIVE;
}

HRESULT OpenCompoundRoot(std::unique_ptr<CompoundBacking> backing, CompoundEntryRef tree, uint16_t sectorShift,
                         DWORD mode, std::u16string name, IStorage** storage, bool stored) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  try {
    // The root takes over the backing and the tree. STGM_CREATE and STGM_CONVERT are dropped, so
    // the mode it keeps and reports in Stat does not hold them.
    auto* root = new StorageObject(std::move(backing), std::move(tree), sectorShift,
                                   mode & ~(STGM_CREATE | STGM_CONVERT), std::move(name));
    // Marks a tree that is not in the file yet as changed, so that the first Commit of a writable
    // root, or the last release of a direct one, writes it even if nobody alters it.
    if (!stored) root->Changed();
    *storage = root;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
