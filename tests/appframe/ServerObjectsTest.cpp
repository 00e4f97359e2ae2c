// The document server's objects on their own (no program runs, so no
// document is ever opened): the class factory's refusals, the interfaces an
// object answers, the storage protocol's states, the verbs and data formats,
// and the format enumerator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Metafile.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/OleObject.h"
#include "platform/user/Clipboard.h"
#include "appframe/EmbeddedDataObject.h"
#include "appframe/FormatEnumerator.h"
#include "appframe/ServerClassFactory.h"
#include "appframe/ServerClassId.h"
#include "appframe/ServerObject.h"
#include "appframe/ServerOleObject.h"
#include "appframe/AppFrameGlobals.h"

namespace {

// Exercises the server's COM objects directly, checking the result code each call gives and the
// state it leaves behind. The fixture makes a factory and has it create one object, which the
// tests reach through interface queries, or through a cast to the concrete class when they need
// its fields. Storages live in memory, so nothing is saved to disk. References are counted by
// hand: what a query or a creation hands out is released by the test, and several checks read the
// counts themselves. Order matters within a test, since later expectations rest on the state that
// earlier calls, refused ones included, have left.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// The caller owns the reference in the result and must release it; a result other than S_OK gives
// null. The pointer passes through void*, so the cast adjusts nothing: T has to be the interface
// that iid names, or IUnknown, with which each COM interface begins.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
  void* answer = nullptr;
  return object->QueryInterface(iid, &answer) == S_OK ? static_cast<T*>(answer) : nullptr;
}

// A storage on a byte array of its own.
class MemoryStorage {
 public:
  MemoryStorage() {
    // With a null handle the byte array allocates its own global memory, and TRUE makes its last
    // release free it.
    CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes_);
    StgCreateDocfileOnILockBytes(bytes_, kCreate, 0, &storage_);
  }
  ~MemoryStorage() {
    // The storage goes first because it is built on the byte array.
    storage_->Release();
    bytes_->Release();
  }
  // A copy would release the same two pointers a second time.
  MemoryStorage(const MemoryStorage&) = delete;
  MemoryStorage& operator=(const MemoryStorage&) = delete;
  IStorage* Get() const { return storage_; }

 private:
  ILockBytes* bytes_ = nullptr;
  IStorage* storage_ = nullptr;
};

class ServerObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = new CLumicrafterClassFactory(nullptr);
    // A new factory starts at no references, so this one is the fixture's own and keeps the
    // factory alive until TearDown.
    factory_->AddRef();
    ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&ole_)), S_OK);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and then there may be no object.
    // The object goes before the factory, which it holds.
    if (ole_ != nullptr) ole_->Release();
    factory_->Release();
  }

  // The pointer is borrowed: the query's reference is given back at once, and ole_ keeps the
  // object alive. The cast relies on the object answering IID_IUnknown with its own CLumicrafter
  // base.
  CLumicrafter* Object() const {
    IUnknown* unknown = Query<IUnknown>(ole_, IID_IUnknown);
    unknown->Release();
    return static_cast<CLumicrafter*>(unknown);
  }

  CLumicrafterClassFactory* factory_ = nullptr;
  IOleObject* ole_ = nullptr;
};

TEST(ServerClassIdTest, BothFormsNameTheSameClass) {
  OLECHAR text[39];
  // 38 characters with the braces and hyphens, plus the terminator, which the returned count
  // includes.
  ASSERT_EQ(StringFromGUID2(kServerClsid, text, 39), 39);
  EXPECT_EQ(WideToProgramText(text), kServerClassId);
}

TEST(ServerFactoryTest, RefusesWithoutLeavingAnObjectBehind) {
  auto* factory = new CLumicrafterClassFactory(nullptr);
  factory->AddRef();
  // Starts as something other than null, so the null found after the refusal must have been
  // written by the factory.
  void* object = reinterpret_cast<void*>(1);
  // The object would hold the factory: a refusal leaves the count as it was.
  SetFileDialogOpen(true);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IOleObject, &object), E_NOINTERFACE);
  // The flag outlives this test, so it is cleared straight after the call; an EXPECT above, unlike
  // an ASSERT, lets this line run even when the check fails.
  SetFileDialogOpen(false);
  EXPECT_EQ(object, nullptr);
  // The count is read through AddRef's result: the test's one reference plus this one makes 2, and
  // the Release below undoes it. An object left behind would make it 3.
  EXPECT_EQ(factory->AddRef(), 2u);
  factory->Release();
  // Aggregation is refused for an outer object that is not null; the factory serves as one because
  // it is at hand.
  IUnknown* outer = factory;
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->AddRef(), 2u) << "the object of the unknown interface is gone";
  factory->Release();
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockCount(), 1);
  factory->LockServer(FALSE);
  factory->Release();
}

TEST_F(ServerObjectsTest, EveryInterfaceAnswersForTheSameObject) {
  IUnknown* identity = Query<IUnknown>(ole_, IID_IUnknown);
  ASSERT_NE(identity, nullptr);
  for (const IID* iid : {&IID_IOleObject, &IID_IDataObject, &IID_IPersistStorage, &IID_IPersist, &IID_IPersistFile}) {
    // The pointers for different interfaces may differ. COM promises identity only for
    // IID_IUnknown, so each answer is asked for that again and the result compared.
    IUnknown* answer = Query<IUnknown>(ole_, *iid);
    ASSERT_NE(answer, nullptr);
    IUnknown* back = Query<IUnknown>(answer, IID_IUnknown);
    EXPECT_EQ(back, identity);
    back->Release();
    answer->Release();
  }
  EXPECT_EQ(Query<IUnknown>(ole_, IID_IStorage), nullptr);
  identity->Release();
  CLSID clsid;
  ASSERT_EQ(ole_->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kServerClsid);
}

TEST_F(ServerObjectsTest, TheStorageProtocolKeepsItsOrder) {
  auto* persist = Query<IPersistStorage>(ole_, IID_IPersistStorage);
  // One storage stays without contents, one initialises the object and one is the target of the
  // save.
  MemoryStorage empty, first, second;
  // No "CONTENTS": a read fault, and the object stays uninitialised.
  EXPECT_EQ(persist->Load(empty.Get()), STG_E_READFAULT);
  EXPECT_EQ(persist->InitNew(nullptr), E_POINTER);
  ASSERT_EQ(persist->InitNew(first.Get()), S_OK);
  // Once initialised, the object refuses both ways of being initialised again.
  EXPECT_EQ(persist->InitNew(first.Get()), E_UNEXPECTED);
  EXPECT_EQ(persist->Load(first.Get()), E_UNEXPECTED);
  CLIPFORMAT format = 0;
  LPOLESTR type = nullptr;
  // InitNew has already marked the storage with the format and user type, before any save.
  ASSERT_EQ(ReadFmtUserTypeStg(first.Get(), &format, &type), S_OK);
  EXPECT_EQ(WideToProgramText(type), "Velna Lumicrafter Image");
  CoTaskMemFree(type);
  char name[64] = {};
  // A registered format's number is assigned at run time, so its name is compared instead.
  GetClipboardFormatName(format, name, sizeof name);
  EXPECT_STREQ(name, "Velna Lumicrafter Image");
  EXPECT_EQ(persist->IsDirty(), S_FALSE) << "no document";

  EXPECT_EQ(persist->Save(nullptr, FALSE), E_POINTER);
  // Without a document nothing is written, but the protocol moves on.
  EXPECT_EQ(persist->Save(second.Get(), FALSE), STG_E_MEDIUMFULL);
  EXPECT_EQ(persist->Save(second.Get(), FALSE), E_UNEXPECTED) << "no second save before SaveCompleted";
  // Completing with a storage makes it the one the object holds, here second in place of first,
  // and allows saving again.
  ASSERT_EQ(persist->SaveCompleted(second.Get()), S_OK);
  EXPECT_EQ(Object()->storage, second.Get());
  ASSERT_EQ(persist->HandsOffStorage(), S_OK);
  EXPECT_EQ(Object()->storage, nullptr);
  // With the storage handed off, neither a save to the held one nor a completion without a new one
  // is possible. The completion with first below ends that state.
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_UNEXPECTED);
  EXPECT_EQ(persist->SaveCompleted(nullptr), E_UNEXPECTED);
  ASSERT_EQ(persist->SaveCompleted(first.Get()), S_OK);
  EXPECT_EQ(persist->Save(nullptr, TRUE), STG_E_MEDIUMFULL) << "same as load: the held stream";
  persist->Release();
}

TEST_F(ServerObjectsTest, AFileNameIsTakenWholeOrNotAtAll) {
  auto* file = Query<IPersistFile>(ole_, IID_IPersistFile);
  EXPECT_EQ(file->Load(u"", 0), E_FAIL);
  // 300 characters exceed the 260 of MAX_PATH. This name and the empty one fail with E_FAIL, while
  // the well-formed name below gets as far as the search for the file.
  EXPECT_EQ(file->Load(std::u16string(300, u'a').c_str(), 0), E_FAIL);
  EXPECT_EQ(file->Load(u"Q:\\missing\\file.kqd", 0), STG_E_FILENOTFOUND);
  EXPECT_FALSE(Object()->LoadedFromFile());
  LPOLESTR current = nullptr;
  // S_FALSE means that no file is current; the string is then the default name to prompt with, and
  // the caller still has to free it.
  EXPECT_EQ(file->GetCurFile(&current), S_FALSE);
  EXPECT_EQ(std::u16string(current), u".KQD");
  CoTaskMemFree(current);
  file->Release();
}

TEST_F(ServerObjectsTest, VerbsStatusAndExtent) {
  // OLEOBJ_S_INVALIDVERB is a success code, so a test for failure would not notice it.
  for (LONG verb : {1L, 2L, -4L, -7L}) EXPECT_EQ(ole_->DoVerb(verb, nullptr, nullptr, 0, nullptr, nullptr), OLEOBJ_S_INVALIDVERB);
  EXPECT_EQ(ole_->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_FALSE(Object()->shown);
  DWORD status = 7;
  EXPECT_EQ(ole_->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, OLEMISC_RENDERINGISDEVICEINDEPENDENT);
  EXPECT_EQ(ole_->GetMiscStatus(DVASPECT_ICON, &status), OLE_S_USEREG);
  // The content query left a nonzero status, so this zero shows that the icon query wrote its own
  // answer.
  EXPECT_EQ(status, 0u);
  SIZEL size{400, 300};
  // Setting refuses content combined with icon, whereas GetExtent below accepts the same
  // combination because content is among its bits.
  EXPECT_EQ(ole_->SetExtent(DVASPECT_CONTENT | DVASPECT_ICON, &size), E_FAIL);
  EXPECT_EQ(ole_->SetExtent(DVASPECT_CONTENT, &size), S_OK);
  SIZEL got{};
  EXPECT_EQ(ole_->GetExtent(DVASPECT_ICON, &got), E_FAIL);
  EXPECT_EQ(ole_->GetExtent(DVASPECT_CONTENT | DVASPECT_ICON, &got), S_OK);
  // The accepted 400 x 300 does not show here: without a document the width is still 50.
  EXPECT_EQ(got.cx, 50) << "no document: the default extent";
  EXPECT_EQ(ole_->Unadvise(1), E_FAIL);
  IEnumSTATDATA* connections = nullptr;
  EXPECT_EQ(ole_->EnumAdvise(&connections), E_FAIL);
}

TEST(ContainerNameTest, NamesAreCutBetweenCharactersAndEnded) {
  struct Case {
    std::u16string name;
    size_t field;
    std::string kept;
  };
  // The field size counts bytes with the terminator: 80 bytes keep 79 letters, and the four-byte
  // emoji would need 5, so a field of 4 keeps nothing.
  const Case cases[] = {
      {u"Writer", 80, "Writer"},
      {std::u16string(100, u'x'), 80, std::string(79, 'x')},
      // "é" takes two bytes: the one that would not fit whole is left out.
      {u"ab\u00e9", 4, "ab"},
      {u"ab\u00e9", 5, "ab\xc3\xa9"},
      {u"\U0001F600", 4, ""},
      {u"", 80, ""},
  };
  for (const Case& c : cases) {
    // The filling holds no zero byte, so the string read back ends only where the copy has put its
    // terminator.
    std::vector<char> field(c.field, '#');
    CopyNameToField(c.name.c_str(), field.data(), field.size());
    EXPECT_EQ(std::string(field.data()), c.kept);
  }
  char field[8] = "#######";
  CopyNameToField(nullptr, field, sizeof field);
  EXPECT_STREQ(field, "");
}

TEST_F(ServerObjectsTest, TheDataObjectOffersAPictureOfItsContent) {
  auto* data = Query<IDataObject>(ole_, IID_IDataObject);
  const CLIPFORMAT embedSource = CLIPFORMAT(RegisterClipboardFormat("Embed Source"));
  const CLIPFORMAT native = CLIPFORMAT(RegisterClipboardFormat("Velna Lumicrafter Image"));
  struct QueryCase {
    CLIPFORMAT format;
    DWORD aspect, tymed;
    HRESULT answer;
  };
  // The medium is a set of bits, and one supported bit is enough: the native format passes with
  // storage and global memory together but not with global memory alone. An unsupported request
  // answers S_FALSE here, whereas GetData fails with DV_E_FORMATETC.
  const QueryCase queries[] = {
      {CLIPFORMAT(CF_DIB), DVASPECT_CONTENT, TYMED_HGLOBAL, S_OK},
      {CLIPFORMAT(CF_DIB), DVASPECT_CONTENT, TYMED_GDI, S_FALSE},
      {CLIPFORMAT(CF_DIB), DVASPECT_ICON, TYMED_HGLOBAL, S_FALSE},
      {CLIPFORMAT(CF_METAFILEPICT), DVASPECT_CONTENT, TYMED_MFPICT, S_OK},
      {embedSource, DVASPECT_CONTENT, TYMED_ISTORAGE, S_OK},
      {native, DVASPECT_CONTENT, TYMED_ISTORAGE | TYMED_HGLOBAL, S_OK},
      {native, DVASPECT_CONTENT, TYMED_HGLOBAL, S_FALSE},
      {CLIPFORMAT(CF_BITMAP), DVASPECT_CONTENT, TYMED_GDI, S_FALSE},
  };
  for (const QueryCase& q : queries) {
    const FORMATETC format{q.format, nullptr, q.aspect, -1, q.tymed};
    EXPECT_EQ(data->QueryGetData(&format), q.answer) << q.format << " " << q.tymed;
  }

  // A DIB handed to the object is given away by the next request; without a
  // document nothing can be rendered for the one after.
  const uint8_t header[40] = {40, 0, 0, 0, 100, 0, 0, 0, 50, 0, 0, 0, 1, 0, 24};
  // The header is followed by 50 rows of 300 bytes, three for each of 100 pixels; 300 is a
  // multiple of four, so the rows need no padding.
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 300 * 50);
  std::memcpy(GlobalLock(dib), header, sizeof header);
  GlobalUnlock(dib);
  const FORMATETC dibFormat{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.handle = dib;
  // TRUE hands the memory over with the call, so the test does not free it and can reuse the
  // medium for the answer.
  ASSERT_EQ(data->SetData(&dibFormat, &medium, TRUE), S_OK);
  const FORMATETC pictureFormat{CLIPFORMAT(CF_METAFILEPICT), nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  ASSERT_EQ(data->GetData(&pictureFormat, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_MFPICT);
  const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(medium.handle));
  EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
  // 100 x 50 pixels in HIMETRIC at the screen's 96 pixels an inch.
  EXPECT_EQ(picture->xExt, 2646);
  // 100 * 2540 / 96 is 2645.8 and 50 * 2540 / 96 is 1322.9; both are rounded to the nearest unit,
  // where cutting off would give 2645 and 1322.
  EXPECT_EQ(picture->yExt, 1323);
  EXPECT_NE(picture->hMF, nullptr);
  GlobalUnlock(medium.handle);
  // Frees the metafile as well as the block that describes it, so it comes after the last use of
  // the picture.
  ReleaseStgMedium(&medium);
  EXPECT_EQ(data->GetData(&dibFormat, &medium), E_OUTOFMEMORY);
  const FORMATETC bitmap{CLIPFORMAT(CF_BITMAP), nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
  EXPECT_EQ(data->GetData(&bitmap, &medium), DV_E_FORMATETC);

  // "Embed Source" into a storage: the class and the other user type.
  MemoryStorage storage;
  FORMATETC source{embedSource, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  medium = STGMEDIUM{};
  // GetDataHere fills a storage the caller supplies. The medium's type is left at zero, and the
  // check after the call shows that the object sets it.
  medium.pstg = storage.Get();
  EXPECT_EQ(data->GetDataHere(&source, &medium), DV_E_FORMATETC);
  source.tymed = TYMED_ISTORAGE;
  ASSERT_EQ(data->GetDataHere(&source, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_ISTORAGE);
  CLSID clsid;
  ASSERT_EQ(ReadClassStg(storage.Get(), &clsid), S_OK);
  EXPECT_EQ(clsid, kServerClsid);
  LPOLESTR type = nullptr;
  CLIPFORMAT written = 0;
  ASSERT_EQ(ReadFmtUserTypeStg(storage.Get(), &written, &type), S_OK);
  // The one user type the program's objects have, as the storage protocol
  // writes it too.
  EXPECT_EQ(WideToProgramText(type), "Velna Lumicrafter Image");
  EXPECT_EQ(written, native);
  CoTaskMemFree(type);

  IEnumFORMATETC* formats = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_FAIL);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC listed[3];
  ULONG fetched = 0;
  // Only the DIB and the metafile picture are listed, though QueryGetData also accepts the two
  // storage formats.
  EXPECT_EQ(formats->Next(3, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(listed[0].cfFormat, CF_DIB);
  EXPECT_EQ(listed[0].tymed, TYMED_HGLOBAL);
  EXPECT_EQ(listed[1].cfFormat, CF_METAFILEPICT);
  EXPECT_EQ(listed[1].tymed, TYMED_MFPICT);
  formats->Release();
  data->Release();
}

// Counts references without ever deleting itself, so it can live on the stack and be read after
// the count has returned to zero.
class Owner final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  ULONG references = 0;
};

TEST(FormatEnumeratorTest, NextSkipResetAndCloneWalkTheTable) {
  const FORMATETC table[2] = {{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                              {CLIPFORMAT(CF_METAFILEPICT), nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT}};
  Owner owner;
  auto* enumerator = new CEnumFormatEtc(&owner, 2, table);
  enumerator->AddRef();
  EXPECT_EQ(owner.references, 1u) << "each reference holds the owner";
  FORMATETC out[3];
  ULONG fetched = 9;
  // Three asked of two: both copied, S_FALSE.
  EXPECT_EQ(enumerator->Next(3, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(out[1].cfFormat, CF_METAFILEPICT);
  EXPECT_EQ(enumerator->Next(1, out, &fetched), S_FALSE) << "at the end";
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(enumerator->Reset(), S_OK);
  // The refusal moves nothing: the single entry read next brings the position to 1. A missing
  // count is accepted when one entry is asked for.
  EXPECT_EQ(enumerator->Next(2, out, nullptr), E_POINTER) << "no count given for more than one";
  EXPECT_EQ(enumerator->Next(1, out, nullptr), S_OK);
  // From position 1 a skip of 2 would reach 3, beyond the two entries. From the start, the same
  // skip lands exactly on the end and succeeds.
  EXPECT_EQ(enumerator->Skip(2), S_FALSE);
  EXPECT_EQ(enumerator->Position(), 1u) << "a skip too far leaves the position";
  EXPECT_EQ(enumerator->Reset(), S_OK);
  EXPECT_EQ(enumerator->Skip(2), S_OK);
  EXPECT_EQ(enumerator->Position(), 2u);

  IEnumFORMATETC* clone = nullptr;
  enumerator->Reset();
  enumerator->Skip(1);
  ASSERT_EQ(enumerator->Clone(&clone), S_OK);
  // The clone takes its own reference on the owner, and the count is back at zero only once both
  // enumerators are released.
  EXPECT_EQ(owner.references, 2u);
  EXPECT_EQ(clone->Next(1, out, &fetched), S_OK);
  EXPECT_EQ(out[0].cfFormat, CF_METAFILEPICT) << "the clone starts where the original stood";
  clone->Release();
  enumerator->Release();
  EXPECT_EQ(owner.references, 0u);

  auto* empty = new CEnumFormatEtc(nullptr, 0, nullptr);
  empty->AddRef();
  EXPECT_EQ(empty->Next(1, out, &fetched), S_FALSE);
  // With an empty table even a skip of nothing answers S_FALSE; neither an owner nor a table is
  // needed.
  EXPECT_EQ(empty->Skip(0), S_FALSE);
  empty->Release();
}

}  // namespace
