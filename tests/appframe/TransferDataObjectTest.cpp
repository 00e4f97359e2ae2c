// The data object that carries the program's clip to other programs: its
// format tables, what it answers for formats it does or does not offer,
// lending and giving its renderings, the placeholder picture and the
// object descriptor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Clipboard.h"
#include "appframe/ServerClassId.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/TransferDataObject.h"

namespace {

// Drives a CDataObject through its COM interface, with a renderer supplied by the test in place of
// the program's own. Make passes that renderer as a callback; when the object needs a format it
// calls back, and the callback delivers a handle through SetData, so what GetData returns can be
// traced to one recorded request. The fixture keeps one reference in data_, which TearDown
// releases, so a test that releases it early has to null it or replace it through Make. The object
// descriptor test needs no fixture and reads the block byte by byte.
HGLOBAL Block(size_t size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size); }

// A packed DIB of one white 24-bit pixel.
HGLOBAL OnePixelDib() {
  // 44 bytes are the 40-byte header plus one row: three colour bytes padded to a multiple of four.
  // The block comes zeroed, so writing the low byte of each little-endian field is enough.
  HGLOBAL block = Block(44);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  bytes[0] = 40;  // header size
  bytes[4] = 1;   // width
  bytes[8] = 1;   // height
  bytes[12] = 1;  // planes
  bytes[14] = 24;
  bytes[40] = bytes[41] = bytes[42] = 255;
  GlobalUnlock(block);
  return block;
}

FORMATETC Entry(UINT format, DWORD medium) {
  return FORMATETC{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, medium};
}

// A transfer object whose renderings the test makes: each request for a
// format is counted and answered with a new handle through SetData.
class TransferDataObjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (data_ != nullptr) data_->Release();
    AppFrameState().win32s = false;
  }
  // The first AddRef holds the object while FInit runs. QueryInterface then takes the reference
  // that data_ keeps, and the Release gives up the first one, leaving data_ as the only holder
  // here.
  IDataObject* Make(DWORD flags) {
    auto* object = new CDataObject(
        nullptr,
        [this](UINT format, IDataObject* data, IStream*) {
          // Recording before rendering lets the tests tell a rendering made anew from one the
          // object already held.
          requests_.push_back(format);
          STGMEDIUM medium;
          FORMATETC entry = Entry(format, TYMED_HGLOBAL);
          // A bitmap is a GDI object and not a memory block, so both the entry and the medium must
          // say TYMED_GDI.
          if (format == CF_BITMAP) {
            entry.tymed = medium.tymed = TYMED_GDI;
            medium.handle = CreateBitmap(2, 2, 1, 32, nullptr);
          } else {
            medium.tymed = TYMED_HGLOBAL;
            medium.handle = format == CF_DIB ? OnePixelDib() : Block(64);
          }
          // TRUE passes ownership of the handle to the data object, so the callback must not free
          // it.
          data->SetData(&entry, &medium, TRUE);
        },
        flags, nullptr);
    object->AddRef();
    EXPECT_TRUE(object->FInit());
    object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data_));
    object->Release();
    return data_;
  }
  // A failed enumeration comes back as an empty list, which matches no expected table, so it still
  // fails the comparison.
  std::vector<UINT> Listed() {
    std::vector<UINT> formats;
    IEnumFORMATETC* list = nullptr;
    if (data_->EnumFormatEtc(DATADIR_GET, &list) != S_OK) return formats;
    FORMATETC entry;
    while (list->Next(1, &entry, nullptr) == S_OK) formats.push_back(entry.cfFormat);
    list->Release();
    return formats;
  }
  IDataObject* data_ = nullptr;
  // Grows over every object a test makes; a test that counts requests for a second object clears
  // it first.
  std::vector<UINT> requests_;
};

TEST_F(TransferDataObjectTest, TheFlagsChooseTheTableInItsOrder) {
  const UINT native = NativeTransferFormat();
  const UINT embed = RegisterClipboardFormat("Embed Source");
  const UINT descriptor = RegisterClipboardFormat("Object Descriptor");
  const std::vector<UINT> four{CF_DIB, CF_METAFILEPICT, CF_BITMAP, CF_PALETTE};
  std::vector<UINT> seven = four;
  seven.insert(seven.end(), {native, embed, descriptor});
  struct Case {
    DWORD flags;
    bool win32s;
    std::vector<UINT> formats;
  };
  // Under win32s the last three formats of the image table drop out. The placeholder flag wins
  // over the image flag, and handing over leaves the choice of formats as it is.
  const Case cases[] = {
      {kTransferImage, false, seven},
      {kTransferImage, true, four},
      {0, false, four},
      {kTransferVectorClip, false, {VectorClipTransferFormat()}},
      {kTransferPlaceholder | kTransferImage, false, {CF_METAFILEPICT}},
      {kTransferHandOver | kTransferImage, false, seven},
      {kTransferHandOver, false, four},
  };
  for (const Case& c : cases) {
    // Set before Make, so the flag holds both while the object is built and while it lists its
    // formats.
    AppFrameState().win32s = c.win32s;
    Make(c.flags);
    EXPECT_EQ(Listed(), c.formats) << "flags " << c.flags;
    // Releasing and nulling here keeps TearDown from releasing the last case's object a second
    // time.
    data_->Release();
    data_ = nullptr;
  }
}

TEST_F(TransferDataObjectTest, OnlyWhatTheTableOffersIsToBeHad) {
  IDataObject* data = Make(kTransferVectorClip);
  FORMATETC dib = Entry(CF_DIB, TYMED_HGLOBAL);
  // The two calls refuse differently: QueryGetData answers S_FALSE for a format missing from the
  // table, while GetData returns an error.
  EXPECT_EQ(data->QueryGetData(&dib), S_FALSE);
  STGMEDIUM medium;
  EXPECT_EQ(data->GetData(&dib, &medium), DV_E_FORMATETC);
  EXPECT_TRUE(requests_.empty());
  data->Release();

  data = Make(kTransferImage);
  EXPECT_EQ(data->QueryGetData(&dib), S_OK);
  FORMATETC wrongMedium = Entry(CF_DIB, TYMED_GDI);
  // A known format in the wrong medium gets the mild S_FALSE; a wrong aspect, below, is an error
  // even from QueryGetData.
  EXPECT_EQ(data->QueryGetData(&wrongMedium), S_FALSE);
  FORMATETC icon = dib;
  icon.dwAspect = DVASPECT_ICON;
  EXPECT_EQ(data->QueryGetData(&icon), DV_E_FORMATETC);
  FORMATETC descriptor = Entry(RegisterClipboardFormat("Object Descriptor"), TYMED_HGLOBAL);
  EXPECT_EQ(data->QueryGetData(&descriptor), S_FALSE);  // though GetData gives it
  FORMATETC text = Entry(CF_TEXT, TYMED_HGLOBAL);
  EXPECT_EQ(data->QueryGetData(&text), S_FALSE);
  EXPECT_EQ(data->GetData(nullptr, &medium), E_INVALIDARG);
  EXPECT_EQ(data->GetData(&dib, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);
  data_ = data;
}

TEST_F(TransferDataObjectTest, RenderingsAreLentOrGivenAsTheFlagsSay) {
  IDataObject* data = Make(kTransferImage);
  FORMATETC dib = Entry(CF_DIB, TYMED_HGLOBAL);
  STGMEDIUM first, second;
  ASSERT_EQ(data->GetData(&dib, &first), S_OK);
  ASSERT_EQ(data->GetData(&dib, &second), S_OK);
  // Lent: the same block twice, this object holding it.
  EXPECT_EQ(first.handle, second.handle);
  // With pUnkForRelease set, ReleaseStgMedium drops a reference on the data object and leaves the
  // block alone, so both media can be released though they share one handle.
  EXPECT_EQ(first.pUnkForRelease, data);
  EXPECT_EQ(requests_, (std::vector<UINT>{CF_DIB}));
  ReleaseStgMedium(&first);
  ReleaseStgMedium(&second);
  // A bitmap is rendered for each request and given away.
  FORMATETC bitmap = Entry(CF_BITMAP, TYMED_GDI);
  ASSERT_EQ(data->GetData(&bitmap, &first), S_OK);
  ASSERT_EQ(data->GetData(&bitmap, &second), S_OK);
  EXPECT_NE(first.handle, second.handle);
  // A null pUnkForRelease makes the consumer the owner: ReleaseStgMedium deletes each bitmap
  // itself.
  EXPECT_EQ(first.pUnkForRelease, nullptr);
  ReleaseStgMedium(&first);
  ReleaseStgMedium(&second);
  // A rendering that replaces one held frees it.
  HGLOBAL held = nullptr;
  ASSERT_EQ(data->GetData(&dib, &first), S_OK);
  // The handle stays valid after the medium is released, because the object still holds the block.
  // It is kept to see the block go when it is replaced.
  held = first.handle;
  ReleaseStgMedium(&first);
  // The metafile picture is made from the DIB held.
  FORMATETC picture = Entry(CF_METAFILEPICT, TYMED_MFPICT);
  ASSERT_EQ(data->GetData(&picture, &first), S_OK);
  EXPECT_EQ(first.tymed, TYMED_MFPICT);
  ReleaseStgMedium(&first);
  STGMEDIUM replacement;
  replacement.tymed = TYMED_HGLOBAL;
  replacement.handle = Block(8);
  ASSERT_EQ(data->SetData(&dib, &replacement, TRUE), S_OK);
  // GlobalSize gives 0 for a handle that is no longer valid, which shows that SetData freed the
  // old block.
  EXPECT_EQ(GlobalSize(held), 0u);
  FORMATETC text = Entry(CF_TEXT, TYMED_HGLOBAL);
  EXPECT_EQ(data->SetData(&text, &replacement, TRUE), DV_E_FORMATETC);
  data->Release();

  // Handing over: the DIB goes to the consumer, the next request renders.
  requests_.clear();
  data = Make(kTransferHandOver);
  ASSERT_EQ(data->GetData(&dib, &first), S_OK);
  EXPECT_EQ(first.pUnkForRelease, nullptr);
  ASSERT_EQ(data->GetData(&dib, &second), S_OK);
  EXPECT_NE(first.handle, second.handle);
  EXPECT_EQ(requests_, (std::vector<UINT>{CF_DIB, CF_DIB}));
  // Each block now belongs to the test, and the two differ, so both are freed by hand.
  GlobalFree(first.handle);
  GlobalFree(second.handle);
}

TEST_F(TransferDataObjectTest, APlaceholderObjectGivesItsPictureAndNothingElse) {
  IDataObject* data = Make(kTransferPlaceholder);
  FORMATETC picture = Entry(CF_METAFILEPICT, TYMED_MFPICT);
  STGMEDIUM medium;
  ASSERT_EQ(data->GetData(&picture, &medium), S_OK);
  const auto* pict = static_cast<const METAFILEPICT*>(GlobalLock(medium.handle));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_GT(pict->xExt, 0);
  EXPECT_GT(pict->yExt, 0);
  // With no buffer the call returns the size needed, so a result above 0 shows that hMF is a real
  // metafile.
  EXPECT_GT(GetMetaFileBitsEx(pict->hMF, 0, nullptr), 0u);
  GlobalUnlock(medium.handle);
  ReleaseStgMedium(&medium);
  FORMATETC dib = Entry(CF_DIB, TYMED_HGLOBAL);
  EXPECT_EQ(data->GetData(&dib, &medium), DV_E_FORMATETC);
  // Even the picture was made without calling the renderer.
  EXPECT_TRUE(requests_.empty());
}

TEST(ObjectDescriptorTest, FieldsAndBothNamesInUtf16) {
  HGLOBAL block = MakeObjectDescriptor(kServerClsid, 1, 1, "Velna Lumicrafter Image", "Фото 1");
  ASSERT_NE(block, nullptr);
  const size_t size = GlobalSize(block);
  const auto* b = static_cast<const uint8_t*>(GlobalLock(block));
  // Assembles the value from single bytes, lowest first, so the check depends on neither alignment
  // nor the host's byte order.
  auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  // Lengths count UTF-16 units plus a terminator, two bytes each: 48 bytes for the type name and
  // 14 for the source. The Cyrillic letters count once each, though they take two bytes in UTF-8.
  // The whole block is 52 + 48 + 14 = 114 bytes.
  const size_t type = 2 * (23 + 1), source = 2 * (6 + 1);
  EXPECT_EQ(size, 52 + type + source);
  EXPECT_EQ(u32(0), size);
  EXPECT_EQ(u32(4), kServerClsid.Data1);
  EXPECT_EQ(std::memcmp(b + 12, kServerClsid.Data4, 8), 0);
  EXPECT_EQ(u32(20), 1u);
  // Extent and drag point are joined with OR, so a single nonzero field among the four fails the
  // check.
  EXPECT_EQ(u32(24) | u32(28) | u32(32) | u32(36), 0u);
  EXPECT_EQ(u32(40), 1u);
  EXPECT_EQ(u32(44), 52u);
  EXPECT_EQ(u32(48), 52 + type);
  EXPECT_EQ(b[52], 'V');
  // The last two bytes of the type name are its terminator, directly before the source name at
  // offset 100.
  EXPECT_EQ(b[52 + type - 2] | b[52 + type - 1], 0);
  EXPECT_EQ(b[52 + type] | b[52 + type + 1] << 8, 0x0424);  // Ф
  GlobalUnlock(block);
  GlobalFree(block);
  // Without a source its offset is 0.
  block = MakeObjectDescriptor(kServerClsid, 1, 1, "Velna Lumicrafter Image", "");
  b = static_cast<const uint8_t*>(GlobalLock(block));
  EXPECT_EQ(u32(48), 0u);
  // An empty source adds nothing, not even a terminator: 52 + 48 = 100 bytes.
  EXPECT_EQ(GlobalSize(block), 52 + type);
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace
