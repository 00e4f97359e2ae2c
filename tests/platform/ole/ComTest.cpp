// The object model's base: the class table, CoCreateInstance, the task
// allocator and class id texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole/Com.h"

namespace {

constexpr CLSID kClass{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kOtherIid{0x0BADF00D, 0, 0, {}};

// Answers to IUnknown only. Release does not delete, because the object is a member of Factory and
// must outlive its references.
class Thing final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  ULONG references = 0;
};

// Hands out its one Thing for each request, so a test can compare the returned address with
// factory.thing. It sits on the test's stack, and its count starts at 0 to show exactly what the
// class table holds.
class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    // The refusal comes before the count, so a request with an outer object is not included in
    // made.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // Counted before the interface is looked up, so a request for an unsupported interface still
    // adds one.
    ++made;
    return thing.QueryInterface(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  ULONG references = 0;
  int made = 0;
  Thing thing;
};

class ComTest : public ::testing::Test {
 protected:
  // S_OK is given only for the first initialisation; a test that left an extra one open would make
  // the next SetUp fail with S_FALSE.
  void SetUp() override { ASSERT_EQ(OleInitialize(nullptr), S_OK); }
  void TearDown() override { OleUninitialize(); }
};

TEST_F(ComTest, ARegisteredClassIsMadeInProcessUntilItIsRevoked) {
  Factory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(factory.references, 1u) << "the table holds the class object";

  IUnknown* made = nullptr;
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&made)),
            S_OK);
  // The address shows that the request went through the registered factory and not to some other
  // object.
  EXPECT_EQ(made, &factory.thing);
  made->Release();
  EXPECT_EQ(factory.references, 1u) << "the factory asked for is given back";
  // A second object from the same registration (multiple use), none in a
  // context it was not registered for, and the class's own refusals pass on.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)), S_OK);
  made->Release();
  // The class was registered for CLSCTX_LOCAL_SERVER alone. CLSCTX_ALL includes that bit and
  // matches, while CLSCTX_INPROC_SERVER shares none with it.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&made)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kClass, &factory.thing, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kOtherIid, reinterpret_cast<void**>(&made)),
            E_NOINTERFACE);
  // The failed request must clear the caller's pointer, which still held the earlier object.
  EXPECT_EQ(made, nullptr);
  // Two successes and the unsupported interface reach the count; the wrong context never gets to
  // the factory and the outer object is refused before it.
  EXPECT_EQ(factory.made, 3);

  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.references, 0u);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ComTest, SingleUseServesOneRequestAndTheLastUninitializeRevokesAll) {
  Factory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
  IClassFactory* found = nullptr;
  // Fetching the class object is itself the one use, even though no instance is made from it, so
  // the same request fails next time.
  ASSERT_EQ(CoGetClassObject(kClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&found)),
            S_OK);
  found->Release();
  EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&found)),
            REGDB_E_CLASSNOTREG);

  // A nested initialisation counts; the outermost end takes the table down.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();
  // The inner end only lowers the nesting count. The used-up registration still holds its
  // reference until the outermost end releases it.
  EXPECT_EQ(factory.references, 1u);
  OleUninitialize();
  EXPECT_EQ(factory.references, 0u);
  EXPECT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            CO_E_NOTINITIALIZED);
  ASSERT_EQ(OleInitialize(nullptr), S_OK);  // for TearDown
}

TEST(ComBaseTest, TheTaskAllocatorKnowsItsBlocks) {
  IMalloc* malloc = nullptr;
  // MEMCTX_TASK is the only memory context accepted here; 2 is refused.
  EXPECT_EQ(CoGetMalloc(2, &malloc), E_INVALIDARG);
  ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
  void* block = malloc->Alloc(512);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(malloc->GetSize(block), 512u);
  EXPECT_EQ(malloc->DidAlloc(block), 1);
  int other = 0;
  EXPECT_EQ(malloc->DidAlloc(&other), 0);
  // Reallocation may move the block, so the old pointer must be replaced by the result.
  block = malloc->Realloc(block, 4096);
  EXPECT_EQ(malloc->GetSize(block), 4096u);
  CoTaskMemFree(block);  // the same allocator
  // The freed address is only looked up, not read through.
  EXPECT_EQ(malloc->DidAlloc(block), 0);
  malloc->Release();
}

TEST(ComBaseTest, ClassIdTextsGoBothWays) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39. The
  // count StringFromGUID2 returns includes that terminator.
  OLECHAR text[39];
  EXPECT_EQ(StringFromGUID2(kClass, text, 38), 0) << "no room for the terminator";
  ASSERT_EQ(StringFromGUID2(kClass, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{12345678-9ABC-DEF0-0102-030405060708}");
  CLSID back;
  ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
  EXPECT_EQ(back, kClass);
  EXPECT_EQ(CLSIDFromString(u"{12345678-9abc-def0-0102-030405060708}", &back), S_OK) << "either case";
  EXPECT_EQ(back, kClass);
  // In turn: empty, no braces, a digit that is not hex, a character after the closing brace, and
  // one byte too few.
  for (const char16_t* bad : {u"", u"12345678-9ABC-DEF0-0102-030405060708", u"{12345678-9ABC-DEF0-0102-03040506070G}",
                              u"{12345678-9ABC-DEF0-0102-030405060708}x", u"{12345678-9ABC-DEF0-0102-0304050607}"}) {
    EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    // A refused text must also overwrite the result, so no caller goes on with an old id.
    EXPECT_EQ(back, GUID_NULL);
  }
}

}  // namespace
