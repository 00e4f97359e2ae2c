// Advise holders: who hears of a change, with or without the data, and when
// a sink stops hearing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/AdviseHolder.h"

namespace {

// Records each notification for the tests to compare. It lives on the test's stack, so Release
// only counts and does not delete, and because the count starts at 0 it equals the number of
// references the holder has right now.
class Sink final : public IAdviseSink {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override {
    formats.push_back(format->cfFormat);
    // A medium of TYMED_NULL is how a change arrives without its data.
    withData.push_back(medium->tymed != TYMED_NULL);
  }
  void OnViewChange(DWORD, LONG) override {}
  void OnRename(IMoniker*) override { ++renames; }
  void OnSave() override { ++saves; }
  void OnClose() override { ++closes; }

  ULONG references = 0;
  std::vector<CLIPFORMAT> formats;
  std::vector<bool> withData;
  int renames = 0, saves = 0, closes = 0;
};

// Data of every format asked for: a small global block.
class Source final : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed answers: these tests do not follow the source's lifetime.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetData(const FORMATETC*, STGMEDIUM* medium) override {
    // Counts how often the holder really asks for data, which the first test adds up.
    ++rendered;
    medium->tymed = TYMED_HGLOBAL;
    medium->handle = GlobalAlloc(GMEM_MOVEABLE, 16);
    // With no owner named, the block belongs to whoever receives the medium, and ReleaseStgMedium
    // frees it.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC*) override { return S_OK; }
  HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(const FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(const FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  int rendered = 0;
};

TEST(AdviseHolderTest, DataSinksHearAsTheyAskedAndOnlyOnceSinksLeave) {
  IDataAdviseHolder* holder = nullptr;
  ASSERT_EQ(CreateDataAdviseHolder(&holder), S_OK);
  Source source;
  Sink plain, noData, once, stop;
  // One format is used for all four connections, so they differ only in their advise flags.
  const FORMATETC dib{8, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  DWORD a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(holder->Advise(&source, &dib, 0, &plain, &a), S_OK);
  ASSERT_EQ(holder->Advise(&source, &dib, ADVF_NODATA, &noData, &b), S_OK);
  // Prime-first sends the current data during Advise itself, and only-once then uses up the
  // connection. That is why c is already unknown to Unadvise below.
  ASSERT_EQ(holder->Advise(&source, &dib, ADVF_ONLYONCE | ADVF_PRIMEFIRST, &once, &c), S_OK);
  ASSERT_EQ(holder->Advise(&source, &dib, ADVF_NODATA | ADVF_DATAONSTOP, &stop, &d), S_OK);
  // Connection numbers count up from 1, and the dropped third connection still used number 3, so
  // the last one gets 4.
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(d, 4u);
  // Prime-first and only-once: heard at once, then gone.
  EXPECT_EQ(once.withData, std::vector<bool>{true});
  EXPECT_EQ(once.references, 0u);
  EXPECT_EQ(holder->Unadvise(c), OLE_E_NOCONNECTION);

  // An ordinary change followed by the final one, marked by ADVF_DATAONSTOP. The stop sink asked
  // for no data until the end, so it hears false, then true.
  holder->SendOnDataChange(&source, 0, 0);
  holder->SendOnDataChange(&source, 0, ADVF_DATAONSTOP);
  EXPECT_EQ(plain.withData, (std::vector<bool>{true, true}));
  EXPECT_EQ(noData.withData, (std::vector<bool>{false, false}));
  EXPECT_EQ(stop.withData, (std::vector<bool>{false, true})) << "data at the stop only";
  EXPECT_EQ(plain.formats.front(), 8);
  // One rendering for the primed once sink, two for plain, one for stop at the final change;
  // noData causes none.
  EXPECT_EQ(source.rendered, 1 + 2 + 1);

  IEnumSTATDATA* connections = nullptr;
  ASSERT_EQ(holder->EnumAdvise(&connections), S_OK);
  STATDATA seen[4];
  ULONG fetched = 0;
  // Four are asked for and three connections remain, so the call fills what it can and answers
  // S_FALSE. With the once sink gone the order is plain, noData, stop, which puts noData at index
  // 1.
  EXPECT_EQ(connections->Next(4, seen, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  EXPECT_EQ(seen[1].pAdvSink, &noData);
  EXPECT_EQ(seen[1].advf, ADVF_NODATA);
  // Each entry returned by Next carries its own reference to the sink; without these releases the
  // later checks for zero references would fail.
  for (ULONG i = 0; i < fetched; ++i) seen[i].pAdvSink->Release();
  connections->Release();

  EXPECT_EQ(holder->Unadvise(a), S_OK);
  EXPECT_EQ(plain.references, 0u);
  // Drops the last reference to the holder, with noData and stop still connected, to see that it
  // releases them.
  holder->Release();
  EXPECT_EQ(noData.references, 0u) << "the holder lets go of its sinks";
}

TEST(AdviseHolderTest, OleSinksHearSavesClosesAndRenames) {
  IOleAdviseHolder* holder = nullptr;
  ASSERT_EQ(CreateOleAdviseHolder(&holder), S_OK);
  Sink first, second;
  DWORD a = 0, b = 0;
  ASSERT_EQ(holder->Advise(&first, &a), S_OK);
  ASSERT_EQ(holder->Advise(&second, &b), S_OK);
  EXPECT_EQ(holder->Advise(nullptr, &b), E_INVALIDARG);
  holder->SendOnSave();
  // Leaves between the save and the close, so first hears the save and nothing after it.
  EXPECT_EQ(holder->Unadvise(a), S_OK);
  holder->SendOnClose();
  holder->SendOnRename(nullptr);
  EXPECT_EQ(first.saves, 1);
  EXPECT_EQ(first.closes, 0);
  EXPECT_EQ(second.saves, 1);
  EXPECT_EQ(second.closes, 1);
  EXPECT_EQ(second.renames, 1);
  holder->Release();
  EXPECT_EQ(second.references, 0u);
}

TEST(AdviseHolderTest, ReleasingAMediumFreesWhatItsKindHolds) {
  // A lent medium gives its owner back; a kept one is freed and emptied.
  class Owner final : public IUnknown {
   public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    ULONG references = 1;
  } owner;
  STGMEDIUM lent;
  lent.tymed = TYMED_HGLOBAL;
  lent.handle = GlobalAlloc(GMEM_MOVEABLE, 8);
  // Naming an owner makes ReleaseStgMedium release that owner and leave the handle's block alone.
  // The count goes from 1 to 0.
  lent.pUnkForRelease = &owner;
  HGLOBAL block = lent.handle;
  ReleaseStgMedium(&lent);
  EXPECT_EQ(owner.references, 0u);
  EXPECT_EQ(lent.tymed, TYMED_NULL);
  EXPECT_NE(GlobalSize(block), 0u) << "the owner's block stays";
  STGMEDIUM kept;
  kept.tymed = TYMED_HGLOBAL;
  // The same block is now handed over without an owner being named, so this release is the one
  // that frees it.
  kept.handle = block;
  ReleaseStgMedium(&kept);
  EXPECT_EQ(kept.handle, nullptr);
}

}  // namespace
