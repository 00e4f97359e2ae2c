// The clipboard through data objects: promises rendered on request, the
// flush that keeps the data after the object goes, what another program's
// data looks like through OleGetClipboard; and drop targets taking files
// dragged from the desktop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/FormatList.h"
#include "platform/ole/OleClipboard.h"
#include "platform/ole/OleDragDrop.h"
#include "platform/shell32/DragDrop.h"
#include "platform/user/Clipboard.h"
#include "platform/user/DesktopDrop.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

// Checks the clipboard and drag-and-drop layers by handing them stack-allocated COM objects that
// record how they are used. One data object counts its references and numbers the blocks it
// renders, so a test can tell a promise from rendered data and a cached block from a second
// rendering. A drop target logs its calls in order and the paths it receives, while the desktop's
// side is played by calling the receiver's functions with screen points. Posted drops run when the
// test pumps messages, so expectations before and after the pump differ.
HGLOBAL BlockWith(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

std::string TextOf(HANDLE block) {
  if (block == nullptr) return "<null>";
  std::string text(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  return text;
}

// Offers CF_DIB in a global block (a new one each time, given away) and a
// private format in a stream.
class Offering final : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Counting never deletes: the object lives on the test's stack, and the count is there to be
  // compared. It starts at 1 for the test itself, so 2 means the clipboard holds one reference.
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  // The number in the text tells which rendering a block came from. The cleared medium leaves
  // pUnkForRelease null, which under COM's rules hands the block to the caller to free.
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_DIB) return DV_E_FORMATETC;
    ++renders;
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_HGLOBAL;
    medium->handle = BlockWith("rendered " + std::to_string(renders));
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(const FORMATETC*) override { return S_FALSE; }
  HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(const FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // The direction is ignored and both formats are listed, although GetData renders CF_DIB alone.
  // QueryGetData answers S_FALSE even for CF_DIB, so this list is where the object names what it
  // offers.
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
    *formats = CreateFormatList({FORMATETC{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                                 FORMATETC{CLIPFORMAT(streamFormat), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}});
    return S_OK;
  }
  HRESULT DAdvise(const FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  ULONG references = 1;
  int renders = 0;
  UINT streamFormat = RegisterClipboardFormat("Streamed Picture");
};

// The text is copied out before the clipboard closes, because the handle belongs to the clipboard
// and not to the reader. "<closed>" means it could not be opened, "<null>" that it gave no data.
std::string ReadDib() {
  if (!OpenClipboard(nullptr)) return "<closed>";
  const std::string text = TextOf(GetClipboardData(CF_DIB));
  CloseClipboard();
  return text;
}

class OleClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetClipboard();
  }
  // Undone in the reverse order of SetUp, the clipboard before the windows that may own it.
  void TearDown() override {
    ResetClipboard();
    ResetWindowSystem();
  }
};

TEST_F(OleClipboardTest, PromisesAreRenderedOnRequestAndFlushedBeforeTheObjectGoes) {
  Offering offering;
  ASSERT_EQ(OleSetClipboard(&offering), S_OK);
  EXPECT_EQ(OleIsCurrentClipboard(&offering), S_OK);
  EXPECT_EQ(offering.references, 2u);
  // Global-memory formats are promised; the stream format is the object's
  // alone.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(offering.streamFormat));
  // Asking whether a format is available must not cost a rendering; the first read below does.
  EXPECT_EQ(offering.renders, 0);
  EXPECT_EQ(ReadDib(), "rendered 1");
  EXPECT_EQ(ReadDib(), "rendered 1");  // rendered once
  IDataObject* current = nullptr;
  ASSERT_EQ(OleGetClipboard(&current), S_OK);
  EXPECT_EQ(current, &offering);
  // OleGetClipboard added a reference for the caller. Without this release the count after the
  // flush would be 2 instead of 1.
  current->Release();

  // Flushed: the object goes and the clipboard keeps what it rendered.
  ASSERT_EQ(OleFlushClipboard(), S_OK);
  EXPECT_EQ(offering.references, 1u);
  EXPECT_EQ(OleIsCurrentClipboard(&offering), S_FALSE);
  // Still the first block: a flush that asked the object again for a format already rendered would
  // show "rendered 2" here.
  EXPECT_EQ(ReadDib(), "rendered 1");

  // What is on the clipboard now is read through a reader, each request a
  // copy of the caller's own.
  ASSERT_EQ(OleGetClipboard(&current), S_OK);
  ASSERT_NE(current, &offering);
  FORMATETC dib{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(current->QueryGetData(&dib), S_OK);
  STGMEDIUM medium;
  ASSERT_EQ(current->GetData(&dib, &medium), S_OK);
  EXPECT_EQ(TextOf(medium.handle), "rendered 1");
  // With no releasing object named, ReleaseStgMedium frees the block itself, which is right only
  // because the reader handed out a copy.
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  ReleaseStgMedium(&medium);
  FORMATETC bitmap{CLIPFORMAT(CF_BITMAP), nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
  EXPECT_EQ(current->GetData(&bitmap, &medium), DV_E_FORMATETC);
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(current->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC listed[3];
  ULONG fetched = 0;
  // Three are asked for and one is there, so the result is S_FALSE with a count of 1. The count is
  // asserted before listed[0] is looked at.
  EXPECT_EQ(formats->Next(3, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(listed[0].cfFormat, CF_DIB);
  formats->Release();
  current->Release();
}

TEST_F(OleClipboardTest, AnotherOwnerOrEmptyingLetsTheObjectGo) {
  Offering offering;
  ASSERT_EQ(OleSetClipboard(&offering), S_OK);
  // EmptyClipboard makes the window that opened the clipboard its owner, so a real window is
  // needed to take it from the data object.
  HWND other = CreateWindowEx(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(OpenClipboard(other));
  ASSERT_TRUE(EmptyClipboard());
  CloseClipboard();
  EXPECT_EQ(offering.references, 1u);
  EXPECT_EQ(OleIsCurrentClipboard(&offering), S_FALSE);
  // Emptying drops the promise without rendering it, unlike a flush.
  EXPECT_EQ(offering.renders, 0);

  // The second way out: setting a null object releases the current one and leaves no format
  // behind.
  ASSERT_EQ(OleSetClipboard(&offering), S_OK);
  ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
  EXPECT_EQ(offering.references, 1u);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

// Records what a drop target is told.
class Target final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("enter");
    FORMATETC files{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    *effect = data->QueryGetData(&files) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    calls.push_back("over");
    *effect = refuses ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  // The path list is read from the block in the medium. Index 0xFFFFFFFF asks DragQueryFile for
  // the number of files instead of a name, and DragFinish then frees the block, so
  // ReleaseStgMedium must not be called as well.
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("drop");
    FORMATETC files{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    if (data->GetData(&files, &medium) == S_OK) {
      auto drop = static_cast<HDROP>(medium.handle);
      const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        char path[300] = {};
        DragQueryFile(drop, i, path, sizeof path);
        paths.push_back(path);
      }
      DragFinish(drop);
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  ULONG references = 1;
  // DragEnter does not look at this flag and still offers a copy, so the refusal first shows in
  // DragOver.
  bool refuses = false;  // takes nothing once the drag moves over it
  std::vector<std::string> calls;
  std::vector<std::string> paths;
};

// Carries out the drops reported (the object model posts them to itself).
void Pump() {
  // The filter lets through one message number for any window of the thread. WM_DROPFILES
  // therefore stays queued, and the desktop test can pick it up itself after pumping.
  MSG message;
  while (PeekMessage(&message, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE)) DispatchMessage(&message);
}

TEST_F(OleClipboardTest, FilesFromTheDesktopReachTheTargetUnderThePointer) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "DropWindow";
  RegisterClass(&wc);
  // The window covers 0 to 99 both ways and the child 10 to 29, so (15, 15) hits the child, (50,
  // 50) the window alone and (500, 500) neither.
  HWND window = CreateWindowEx(0, "DropWindow", "", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child =
      CreateWindowEx(0, "DropWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, window, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(child, nullptr);
  Target target;
  ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
  EXPECT_EQ(RegisterDragDrop(window, &target), DRAGDROP_E_ALREADYREGISTERED);
  // One for the test and one for the registration; the refused second registration must not keep a
  // reference.
  EXPECT_EQ(target.references, 2u);
  const DesktopDropReceiver& receiver = GetDesktopDropReceiver();
  ASSERT_TRUE(receiver.over && receiver.drop);

  // Over a child: its ancestor's target answers.
  EXPECT_EQ(receiver.over({15, 15}, 0), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(receiver.over({50, 50}, 0), DWORD(DROPEFFECT_COPY));
  // The drop happens when the program takes its messages.
  EXPECT_NE(receiver.drop({50, 50}, 0, {"Z:\\home\\a b.jpg"}), DWORD(DROPEFFECT_NONE));
  // The first move entered the target and the second moved over it. The drop has only been posted
  // so far and adds no call.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over"}));
  Pump();
  // Carrying out the drop asks DragOver once more at the final point, and Drop follows because the
  // answer was a copy.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "over", "drop"}));
  EXPECT_EQ(target.paths, (std::vector<std::string>{"Z:\\home\\a b.jpg"}));

  // Leaving the window tells the target.
  target.calls.clear();
  receiver.over({50, 50}, 0);
  receiver.over({500, 500}, 0);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "leave"}));

  // A target that takes nothing where the files are let go is left, never
  // dropped on.
  target.calls.clear();
  target.paths.clear();
  target.refuses = true;
  receiver.over({50, 50}, 0);
  receiver.drop({50, 50}, 0, {"Z:\\home\\c.jpg"});
  Pump();
  // The enter was accepted; the question asked again at the drop got DROPEFFECT_NONE, which turned
  // the drop into a leave.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "leave"}));
  EXPECT_TRUE(target.paths.empty());
  target.refuses = false;

  // Without a target, a window that accepts files gets WM_DROPFILES.
  ASSERT_EQ(RevokeDragDrop(window), S_OK);
  EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(target.references, 1u);
  EXPECT_EQ(receiver.over({50, 50}, 0), DWORD(DROPEFFECT_NONE));
  DragAcceptFiles(window, TRUE);
  EXPECT_EQ(receiver.over({50, 50}, 0), DWORD(DROPEFFECT_COPY));
  receiver.drop({50, 50}, 0, {"Z:\\x.jpg", "Z:\\y.jpg"});
  Pump();
  // The record travels in the queued message and stays open until its receiver calls DragFinish.
  EXPECT_EQ(OpenDropRecords(), 1);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, window, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  auto drop = reinterpret_cast<HDROP>(message.wParam);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
  DragFinish(drop);
  EXPECT_EQ(OpenDropRecords(), 0);
  (void)child;
}

TEST(DropFilesTest, DamagedBlocksHoldNoFiles) {
  HDROP good = MakeDropFiles({"C:\\a.kqd", "C:\\b.kqd"}, POINT{3, 4});
  EXPECT_EQ(DragQueryFile(good, 0xFFFFFFFFu, nullptr, 0), 2u);
  POINT at{};
  ASSERT_TRUE(DragQueryPoint(good, &at));
  EXPECT_EQ(at.x, 3);
  EXPECT_EQ(at.y, 4);
  // The last name without its zero, an offset past the end, wide names.
  HGLOBAL unended = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(good) - 2);
  std::memcpy(GlobalLock(unended), GlobalLock(good), GlobalSize(unended));
  GlobalUnlock(unended);
  GlobalUnlock(good);
  EXPECT_EQ(DragQueryFile(unended, 0xFFFFFFFFu, nullptr, 0), 0u);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(good));
  // The header starts with the offset of the names, so its low byte makes that 255, beyond this
  // small block.
  bytes[0] = 0xFF;
  GlobalUnlock(good);
  EXPECT_EQ(DragQueryFile(good, 0xFFFFFFFFu, nullptr, 0), 0u);
  bytes = static_cast<uint8_t*>(GlobalLock(good));
  // The offset is put back to the 20 bytes of the header, so that the wide-name flag at byte 16 is
  // the one thing wrong.
  bytes[0] = 20;
  bytes[16] = 1;
  GlobalUnlock(good);
  EXPECT_EQ(DragQueryFile(good, 0xFFFFFFFFu, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFile(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
  DragFinish(good);
  DragFinish(unended);
}

}  // namespace
