/*
 * Holds the program's file formats in one index order and finds the format that can read a given
 * file. Indices 0 and 1 are the native formats, and the sorted list follows from 2, so an index
 * from a menu position, a name search or an identification can be passed to Get. Identification
 * tries claims from the file type first and from the extension afterwards, running content tests
 * where a claim is unsure. Its last answer is remembered, while refused content tests are noted
 * just for the current search.
 */
#include "formats/FileFormatRegistry.h"

#include <algorithm>
#include <utility>

#include "formats/SettingsFiles.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/TextCompare.h"

namespace {

std::unique_ptr<TFileFormatRegistry> gRegistry;

CountedString NameOf(const TFileFormat& format) {
  CountedString name;
  format.GetName(name);
  return name;
}

CountedString SecondNameOf(const TFileFormat& format) {
  CountedString name;
  format.GetSecondName(name);
  return name;
}

// True when a sorts before b.
bool SortsBefore(const TFileFormat& a, const TFileFormat& b) {
  // The second name decides first, then the higher rank, and the display name settles what is
  // still equal.
  if (int16_t order = CompareCountedStrings(SecondNameOf(a), SecondNameOf(b), false); order != 0)
    return order < 0;
  if (a.GetSortRank() != b.GetSortRank()) return a.GetSortRank() > b.GetSortRank();
  return CompareCountedStrings(NameOf(a), NameOf(b), false) < 0;
}

// Whether the file's parts were open before an identification.
struct OpenParts {
  bool data = true;
  bool resource = true;
};

}  // namespace

TFileFormatRegistry::TFileFormatRegistry(std::unique_ptr<TFileFormat> productNative,
                                         std::unique_ptr<TFileFormat> professionalNative) {
  native_[0] = std::move(productNative);
  native_[1] = std::move(professionalNative);
  // A 1 means not yet refused; ContentTest sets an entry to 0 when its format turns the file down.
  memo_.fill(1);
}

// The format goes before the first entry that does not sort ahead of it, so among full equals the
// newest comes first. Later entries move up by one index, so NumberFormats has to run after the
// last insertion.
void TFileFormatRegistry::Insert(std::unique_ptr<TFileFormat> format) {
  auto at = list_.begin();
  while (at != list_.end() && SortsBefore(**at, *format)) ++at;
  list_.insert(at, std::move(format));
}

void TFileFormatRegistry::NumberFormats() {
  for (int16_t i = 0; i < Count(); ++i)
    if (TFileFormat* format = Get(i)) format->SetRegistryIndex(i);
}

// Index 2 is the first list entry. The loops in this class other than NumberFormats use the result
// without a null test, so both native formats must be present.
TFileFormat* TFileFormatRegistry::Get(int16_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return index < 2 ? native_[size_t(index)].get() : list_[size_t(index - 2)].get();
}

int16_t TFileFormatRegistry::FindByName(const CountedString& name) const {
  for (int16_t i = 0; i < Count(); ++i)
    if (CompareCountedStrings(NameOf(*Get(i)), name, false) == 0) return i;
  return -1;
}

std::vector<std::string> TFileFormatRegistry::FilterItems(bool writableOnly,
                                                          bool withExtensions) const {
  std::vector<std::string> items;
  for (int16_t i = 0; i < Count(); ++i) {
    const TFileFormat& format = *Get(i);
    std::string text = NameOf(format).ToString();
    if (withExtensions) {
      // An extension the format lists twice (a module that reads and
      // writes the same one) shows once; the last one still closes the
      // list.
      const int16_t count = format.CountExtensions();
      std::vector<TFileExtension> shown;
      for (int16_t n = 0; n < count; ++n) {
        const TFileExtension extension = format.GetExtension(n);
        if (extension.IsBlank()) continue;
        if (n == 0) text += " (";
        if (std::ranges::find(shown, extension) != shown.end()) {
          // For a module listing VCV twice, the text is "(*.VCV;" when the repeat arrives; as the
          // last entry, it turns the semicolon into the closing bracket.
          if (n == count - 1 && text.ends_with(';')) text.back() = ')';
          continue;
        }
        shown.push_back(extension);
        text += "*.";
        text += extension.View();
        text += n == count - 1 ? ")" : ";";
      }
    }
    if (!writableOnly || format.CanWrite()) items.push_back(CountedString(text).ToString());
  }
  return items;
}

// Positions count from 1 and must follow the same filter as FilterItems. If formats 0 and 2 can
// write and 1 cannot, position 2 gives index 0 + 2 for the writable list, but index 1 for the full
// one.
int16_t TFileFormatRegistry::IndexFromListPosition(int position, bool writableOnly) const {
  if (position < 1) return -1;
  if (!writableOnly) return position <= Count() ? int16_t(position - 1) : int16_t(-1);
  int seen = 0;
  for (int16_t i = 0; i < Count(); ++i)
    if (Get(i)->CanWrite() && ++seen == position) return i;
  return -1;
}

// Without a file the claim is accepted untested. A failure inside the test leaves accepted false
// and so counts as a refusal. Refusals are noted to spare a second test in the extension pass;
// formats at or beyond kContentMemoSize are simply tested again.
bool TFileFormatRegistry::ContentTest(int16_t index, TFileObject* file) {
  if (file == nullptr) return true;
  if (index < kContentMemoSize && memo_[size_t(index)] == 0) return false;
  bool accepted = false;
  IgnoreFailure([&] { accepted = Get(index)->AcceptsContent(*file); });
  if (!accepted && index < kContentMemoSize) memo_[size_t(index)] = 0;
  return accepted;
}

int16_t TFileFormatRegistry::FindReadingFormat(FourCharCode type, FourCharCode creator,
                                               const std::string& name, TFileObject* file) {
  // The notes belong to the previous file and would wrongly rule out formats for this one.
  memo_.fill(1);
  // The four passes run from the strongest claim to the weakest, and within a pass the lowest
  // index wins. A sure claim by type therefore beats a matching extension, even one of a native
  // format.
  for (int16_t i = 0; i < Count(); ++i)
    if (Get(i)->AcceptsTypeAndCreator(type, creator)) return i;
  for (int16_t i = 0; i < Count(); ++i)
    if (Get(i)->MayAcceptType(type, creator) && ContentTest(i, file)) return i;
  TFileExtension extension;
  extension.SetFromName(name);
  for (int16_t i = 0; i < Count(); ++i)
    if (Get(i)->AcceptsExtension(extension)) return i;
  for (int16_t i = 0; i < Count(); ++i)
    if (Get(i)->HasExtension(extension) && ContentTest(i, file)) return i;
  return -1;
}

int16_t TFileFormatRegistry::IdentifyCached(FourCharCode type, FourCharCode creator,
                                            uint32_t timeStamp, int64_t size,
                                            const std::string& name, TFileObject* file) {
  // The time stamp counts in steps of two seconds: a file rewritten within
  // one step is told apart by its size.
  if (file != nullptr && remembered_.valid && SameFileSpec(remembered_.spec, file->GetSpec()) &&
      remembered_.type == type && remembered_.creator == creator &&
      remembered_.timeStamp == timeStamp && remembered_.size == size)
    return remembered_.answer;
  // Content tests may open parts of the file, so their state is noted first. Afterwards the parts
  // that were closed are closed again, and those the caller had open stay open.
  OpenParts before;
  if (file != nullptr) {
    before.data = file->IsOpen();
    before.resource = file->HasResourceModule();
  }
  int16_t answer = -1;
  FailureFrame frame;
  if (!frame.Try([&] { answer = FindReadingFormat(type, creator, name, file); })) {
    // A failed search is answered with -1, and that answer is remembered like the others until
    // another file or a changed stamp or size comes along.
    frame.Catch();
    answer = -1;
  }
  frame.Pop();
  if (file != nullptr) {
    if (!before.data) file->CloseDataFile();
    if (!before.resource && file->HasResourceModule()) file->CloseResourceModule();
    remembered_ = Remembered{true, file->GetSpec(), type, creator, timeStamp, size, answer};
  }
  return answer;
}

int16_t TFileFormatRegistry::IdentifyOpenFile(TFileObject& file) {
  int32_t dataSize = 0, resourceSize = 0;
  // A size of -1 stands for unreadable fork sizes, so it can't be confused with an empty file in
  // the remembered answer.
  if (file.GetForkSizes(dataSize, resourceSize) != 0) dataSize = -1;
  return IdentifyCached(file.GetFileType(), file.GetCreator(), file.GetDates(), dataSize,
                        file.GetSpec().name, &file);
}

TFileFormatRegistry* GetFileFormatRegistry() { return gRegistry.get(); }

// The previous registry is destroyed here together with its formats, so pointers obtained from
// GetFileFormat before this call must not be used again.
void SetFileFormatRegistry(std::unique_ptr<TFileFormatRegistry> registry) {
  gRegistry = std::move(registry);
}

TFileFormat* GetFileFormat(int16_t index) {
  return gRegistry != nullptr ? gRegistry->Get(index) : nullptr;
}

int16_t CountFileFormats() { return gRegistry != nullptr ? gRegistry->Count() : 0; }

namespace {
// Kept apart from the registry, so replacing the registry leaves the registrar set; it is null
// until one is given.
FormatPlugInRegistrar gFormatPlugInRegistrar = nullptr;
}  // namespace

void SetFormatPlugInRegistrar(FormatPlugInRegistrar registrar) { gFormatPlugInRegistrar = registrar; }
FormatPlugInRegistrar GetFormatPlugInRegistrar() { return gFormatPlugInRegistrar; }
