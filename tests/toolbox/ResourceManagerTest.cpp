/*
 * Runs the resource layer on small containers written to a mapped drive. A test fills the
 * libraries first and then calls Start, which writes their bytes out and loads them, so later
 * additions would not be seen. Lookups hand out handles kept in a cache; reloading, detaching,
 * disposing and closing a module are judged by whether a handle is still in it. Failed lookups are
 * judged by the error they leave.
 */
#include <gtest/gtest.h>

#include "tests/support/FailureTesting.h"
#include "tests/toolbox/ResourceFixture.h"
#include "toolbox/StringList.h"

TEST_F(ResourceLayerTest, TemplateTypesComeFromTheSecondLibrary) {
  first.Add(FourCC("VIEW"), 1000, "first").Add(FourCC("TEXT"), 5, "first text");
  second.Add(FourCC("VIEW"), 1000, "second").Add(FourCC("TEXT"), 5, "second text");
  Start();
  // Both libraries hold both ids, so the data tells which one answered: the second for 'VIEW', the
  // first for 'TEXT', although the first library stays current.
  EXPECT_EQ(DataOf(GetResourceByTypeAndId(FourCC("VIEW"), 1000)), "second");
  EXPECT_EQ(DataOf(GetResourceByTypeAndId(FourCC("TEXT"), 5)), "first text");
  EXPECT_EQ(GetCurrentResourceModuleRaw(), kq1);
}

TEST_F(ResourceLayerTest, APlugInModuleFallsBackToTheSecondLibrary) {
  second.Add(FourCC("PICT"), 7, "picture");
  Start();
  TestLibrary plugIn;
  plugIn.Add(FourCC("pipl"), 16000, "properties");
  int16_t reference = OpenResourceModule(WriteModule("filter.8bf", plugIn));
  // References up to 3 are left to the three modules that Start hands to the layer.
  ASSERT_GT(reference, 3);
  {
    TSavedResourceModule saved;
    UseResourceModule(reference);
    EXPECT_EQ(CountModuleResourcesOfType(FourCC("pipl")), 1);
    MemoryHandle picture = GetResourceByTypeAndId(FourCC("PICT"), 7);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(DataOf(picture), "picture");
    EXPECT_EQ(CurrentResourceModuleIndex(), reference);
    EXPECT_EQ(DataOf(GetIndexedModuleResourceOfType(FourCC("pipl"), 1)), "properties");
  }
  EXPECT_EQ(CurrentResourceModuleIndex(), 1);
  // The first library never answers for plug-in properties.
  EXPECT_EQ(CountModuleResourcesOfType(FourCC("pipl")), 0);
  // The plug-in is no longer current but still open, and its properties are still found. Closing
  // it takes them out of the cache.
  MemoryHandle properties = GetResourceByTypeAndId(FourCC("pipl"), 16000);
  EXPECT_TRUE(IsCachedResourceHandle(properties));
  CloseResourceModule(reference);
  EXPECT_FALSE(IsCachedResourceHandle(properties));
}

TEST_F(ResourceLayerTest, NamedResourceKeepsItsNameAndTrailer) {
  first.Add(FourCC("Brsh"), 3, "abcd", true, "Soft Round");
  Start();
  MemoryHandle h = GetResourceByTypeAndId(FourCC("Brsh"), 3);
  ASSERT_NE(h, nullptr);
  // The size counts the 4 data bytes, the 10 letters of the name and its zero; the trailer behind
  // them is not counted while the handle is a resource.
  EXPECT_EQ(GetHandleLogicalSize(h), 4 + 10 + 1);
  EXPECT_TRUE(h->flags & kHandleResource);
  EXPECT_TRUE(h->flags & kHandlePurgeable);
  int16_t id = 0;
  FourCharCode type = 0;
  std::string name;
  EXPECT_EQ(GetResourceInfoChecked(h, &id, &type, &name), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(type, FourCC("Brsh"));
  EXPECT_EQ(name, "Soft Round");
  EXPECT_EQ(GetNamedResource(FourCC("Brsh"), "Soft Round"), h);
  // Names are matched with their case.
  EXPECT_EQ(GetNamedResource(FourCC("Brsh"), "soft round"), nullptr);
  EXPECT_EQ(GetResourceError(), kResNotFound);
  // The size is the handle's, whatever an earlier lookup left as the error.
  EXPECT_EQ(GetResourceSizeChecked(h), 4 + 10 + 1);
  EXPECT_EQ(GetResourceInfoChecked(nullptr, &id, &type, &name), kResNotFound);
}

TEST_F(ResourceLayerTest, PicturesAreFoundByNameThroughTheTable) {
  // 'PTAB' 1: id, length, name, zero; id 0 ends it.
  std::string table = std::string("\x80\x00", 2) + "\x04" + "Logo" + std::string(1, '\0') +
                      std::string("\x00\x00", 2);
  first.Add(FourCC("PTAB"), 1, table);
  second.Add(FourCC("PICT"), 128, "logo bits");
  Start();
  // Two steps in two libraries: the table in the first turns the name into id 128 (bytes 80 00,
  // low byte first), and the second holds the picture with that id.
  MemoryHandle h = GetNamedResource(FourCC("PICT"), "Logo");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(DataOf(h), "logo bits");
  EXPECT_EQ(GetNamedResource(FourCC("PICT"), "logo"), nullptr);
}

TEST_F(ResourceLayerTest, DamagedAndMissingResourcesSetTheError) {
  // Flag 2 in the header announces a name, which here runs to the end of the data without a
  // terminator.
  first.AddRaw(FourCC("bad "), 1, {0x02, 0, 'n', 'o', 'z'});  // a name without its zero
  first.AddRaw(FourCC("bad "), 2, {0x00});                     // shorter than its header
  Start();
  EXPECT_EQ(GetResourceByTypeAndId(FourCC("bad "), 1), nullptr);
  EXPECT_EQ(GetResourceError(), kBadResourceFormat);
  EXPECT_EQ(GetResourceByTypeAndId(FourCC("bad "), 2), nullptr);
  EXPECT_EQ(GetResourceError(), kBadResourceFormat);
  EXPECT_EQ(GetResourceByTypeAndId(FourCC("none"), 1), nullptr);
  EXPECT_EQ(GetResourceError(), kResNotFound);
  EXPECT_FAILURE(kResNotFound, FailIfNullResource(nullptr));
  // The error of the failed lookup is still pending after the null check has raised, so this call
  // has something to raise.
  EXPECT_FAILURE(kResNotFound, FailOnResourceError());
  EXPECT_FAILURE(kUnimplemented, GetResourceAttributesChecked(nullptr));
  EXPECT_EQ(GetResourceError(), 0);
}

TEST_F(ResourceLayerTest, CacheOf512EntriesNeverOverflows) {
  // One resource more than the cache has entries, so that the last lookup finds it full.
  for (int i = 1; i <= kResourceCacheEntries + 1; ++i) first.Add(FourCC("many"), int16_t(i), "x");
  Start();
  std::vector<MemoryHandle> handles;
  for (int i = 1; i <= kResourceCacheEntries + 1; ++i) {
    MemoryHandle h = GetResourceByTypeAndId(FourCC("many"), int16_t(i));
    ASSERT_NE(h, nullptr) << i;
    handles.push_back(h);
  }
  EXPECT_TRUE(IsCachedResourceHandle(handles[kResourceCacheEntries - 1]));
  MemoryHandle extra = handles.back();
  // The lookup still succeeds when the cache is full, but the handle belongs to no entry and is
  // not purgeable.
  EXPECT_FALSE(IsCachedResourceHandle(extra));
  EXPECT_FALSE(extra->flags & kHandlePurgeable);
  EXPECT_EQ(DataOf(extra), "x");
  // A disposed entry makes room again.
  DisposeResourceHandle(handles[10]);
  DisposeResourceHandle(extra);
  // Disposing the cached handle freed an entry, while the extra one never had any. The same id is
  // therefore read afresh and now fits.
  MemoryHandle again = GetResourceByTypeAndId(FourCC("many"), int16_t(kResourceCacheEntries + 1));
  EXPECT_TRUE(IsCachedResourceHandle(again));
}

TEST_F(ResourceLayerTest, PurgedResourceIsReadAgainAndDetachedOneIsPlain) {
  first.Add(FourCC("TEXT"), 9, "reload me", true);
  Start();
  MemoryHandle h = GetResourceByTypeAndId(FourCC("TEXT"), 9);
  ASSERT_NE(h, nullptr);
  EmptyMemoryHandle(h);  // what a purge leaves
  ASSERT_EQ(h->data, nullptr);
  // The lookup refills the emptied handle in place, so pointers to it held elsewhere stay valid.
  EXPECT_EQ(GetResourceByTypeAndId(FourCC("TEXT"), 9), h);
  EXPECT_EQ(DataOf(h), "reload me");
  EXPECT_TRUE(h->flags & kHandleResource);

  // Detaching takes the handle out of the cache and clears its resource flags; from here on the
  // test owns it and disposes it as plain memory.
  DetachResourceHandle(h);
  EXPECT_FALSE(IsCachedResourceHandle(h));
  EXPECT_FALSE(h->flags & (kHandleResource | kHandlePurgeable));
  EXPECT_EQ(GetHandleLogicalSize(h), 9 + 10);  // the trailer is plain data now
  EmptyMemoryHandle(h);
  // Without its resource flag a handle has no source to be read from again.
  EXPECT_FAILURE(kUnimplemented, ReloadPurgedResource(h));
  DisposeMemoryHandle(h);
}

TEST_F(ResourceLayerTest, HandleStateOnlyForResources) {
  first.Add(FourCC("TEXT"), 9, "x");
  Start();
  MemoryHandle h = GetResourceByTypeAndId(FourCC("TEXT"), 9);
  // 0x60 carries both the purgeable and the locked bit; state 0 takes both away again.
  EXPECT_EQ(SetResourceHandleState(h, 0x60), 0);
  EXPECT_TRUE(h->flags & kHandlePurgeable);
  EXPECT_TRUE(h->flags & kHandleLocked);
  EXPECT_EQ(SetResourceHandleState(h, 0), 0);
  EXPECT_FALSE(h->flags & (kHandlePurgeable | kHandleLocked));
  MemoryHandle plain = NewHandleFromText("abc");
  EXPECT_EQ(SetResourceHandleState(plain, 0x20), kResNotFound);
  // The text becomes a counted string in a fixed block of 256 bytes: the length 3, then the
  // letters.
  EXPECT_EQ(GetHandleLogicalSize(plain), 256);
  EXPECT_EQ(std::string(HandleData<char>(plain), 5), std::string("\x03" "abc\0", 5));
  DisposeMemoryHandle(plain);
}

TEST_F(ResourceLayerTest, ModulesThatAreNoContainersAreRefused) {
  Start();
  drive_.WriteHostFile("fake.8bf", "\x7f" "ELF not ours");
  EXPECT_EQ(OpenResourceModule(drive_.Path("fake.8bf")), -1);
  EXPECT_EQ(GetResourceError(), kBadResourceFormat);
  EXPECT_EQ(OpenResourceModule(drive_.Path("missing.8bf")), -1);
  EXPECT_EQ(GetResourceError(), -43);
}

TEST_F(ResourceLayerTest, StringListsMapOntoTheStringTable) {
  // Base 7 puts the strings of list 1005 at 700 plus the one-based index, so item 3 is string 703.
  first.Bases({{1005, 7}, {1310, 8}})
      .String(703, "third item")
      .String(704, "\x01 placeholder")
      .String(802, "123456789");
  Start();
  ASSERT_EQ(LoadStringListBases(), 0);
  EXPECT_EQ(StringListBase(1005), 7);
  // The preset text separates two outcomes: index 0 and an unknown list leave it alone, while a
  // missing or placeholder string in a known list empties it.
  std::string text = "unchanged";
  GetIndexedString(1005, 3, text);
  EXPECT_EQ(text, "third item");
  text = "unchanged";
  GetIndexedString(1005, 4, text);
  EXPECT_EQ(text, "");  // starts with 0x01
  text = "unchanged";
  GetIndexedString(1005, 0, text);
  EXPECT_EQ(text, "unchanged");
  GetIndexedString(4242, 1, text);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(GetResourceError(), kResNotFound);
  GetIndexedString(1005, 9, text);
  EXPECT_EQ(text, "");  // missing
}

TEST_F(ResourceLayerTest, PatternListEntries) {
  first.Add(FourCC("PAT#"), 4, std::string("\x01\x02\x03\x04\x05\x06\x07\x08" "ABCDEFGH", 16));
  Start();
  uint8_t pattern[8];
  // Entries are 8 bytes each, counted from 1, with no count in front: entry 2 is bytes 8 to 15,
  // and 16 bytes hold no entry 3.
  ASSERT_TRUE(GetPatternListEntry(4, 2, pattern));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pattern), 8), "ABCDEFGH");
  EXPECT_FALSE(GetPatternListEntry(4, 3, pattern));
  EXPECT_FALSE(GetPatternListEntry(4, 0, pattern));
}
