// The in-process clipboard: opening and owning it, formats and their order,
// registered names, freeing what it holds, and delayed rendering.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
};
std::vector<Seen> gSeen;
std::function<void(HWND, UINT, WPARAM)> gOnMessage;

LRESULT ClipboardOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS || message == WM_DESTROYCLIPBOARD) {
    gSeen.push_back({window, message, wParam});
    if (gOnMessage) gOnMessage(window, message, wParam);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

HGLOBAL BlockWith(const char* text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::strlen(text) + 1);
  std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
  GlobalUnlock(block);
  return block;
}

std::string TextOf(HANDLE block) {
  if (block == nullptr) return "<null>";
  std::string text(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  return text;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetClipboard();
    gSeen.clear();
    gOnMessage = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = ClipboardOwnerProc;
    wc.lpszClassName = "ClipboardOwner";
    RegisterClass(&wc);
    a = CreateWindowEx(0, "ClipboardOwner", "a", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                       nullptr, nullptr);
    b = CreateWindowEx(0, "ClipboardOwner", "b", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                       nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override {
    gOnMessage = nullptr;
    ResetClipboard();
    ResetWindowSystem();
  }
  HWND a = nullptr;
  HWND b = nullptr;
};

TEST_F(ClipboardTest, OpeningOwningAndTheOrderOfFormats) {
  // Nothing works on a closed clipboard but the queries that need no opening.
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_EQ(SetClipboardData(CF_TEXT, BlockWith("x")), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);

  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_FALSE(OpenClipboard(b));  // a has it open
  // Not the owner yet: data goes in only after emptying.
  HGLOBAL early = BlockWith("early");
  EXPECT_EQ(SetClipboardData(CF_TEXT, early), nullptr);
  GlobalFree(early);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), a);
  HGLOBAL dib = BlockWith("dib");
  HGLOBAL text = BlockWith("text");
  EXPECT_EQ(SetClipboardData(CF_DIB, dib), dib);
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  HGLOBAL newer = BlockWith("newer");
  EXPECT_EQ(SetClipboardData(CF_DIB, newer), newer);  // replaces the old block
  HBITMAP first = CreateBitmap(2, 2, 1, 32, nullptr);
  HBITMAP second = CreateBitmap(2, 2, 1, 32, nullptr);
  SetClipboardData(CF_BITMAP, first);
  SetClipboardData(CF_BITMAP, second);
  EXPECT_EQ(GetObjectType(first), 0u);  // a replaced bitmap is deleted
  EXPECT_EQ(GetObjectType(second), DWORD(OBJ_BITMAP));
  EXPECT_EQ(EnumClipboardFormats(0), CF_DIB);
  EXPECT_EQ(EnumClipboardFormats(CF_DIB), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), CF_BITMAP);
  EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(EnumClipboardFormats(0), 0u);  // closed again
  EXPECT_EQ(CountClipboardFormats(), 3);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_PALETTE));

  // Another window reads it, then empties it: the old owner hears of it and
  // every handle is freed.
  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(TextOf(GetClipboardData(CF_DIB)), "newer");
  EXPECT_EQ(GetClipboardData(CF_PALETTE), nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), nullptr);  // b does not own it
  EXPECT_EQ(GetObjectType(second), DWORD(OBJ_BITMAP));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].window, a);
  EXPECT_EQ(gSeen[0].message, WM_DESTROYCLIPBOARD);
  EXPECT_EQ(GetObjectType(second), 0u);  // everything held was freed
  EXPECT_EQ(GetClipboardOwner(), b);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(ClipboardTest, RegisteredNamesGetOneIdWhateverTheirCase) {
  const UINT native = RegisterClipboardFormat("TESSAGRAFFMT");
  const UINT vector = RegisterClipboardFormat("VELNA QZ3");
  EXPECT_GE(native, 0xC000u);
  EXPECT_GE(vector, 0xC000u);
  EXPECT_NE(native, vector);
  EXPECT_EQ(RegisterClipboardFormat("tessagraffmt"), native);
  EXPECT_EQ(RegisterClipboardFormat("Velna qz3"), vector);
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);
  EXPECT_EQ(RegisterClipboardFormat(std::string(256, 'x').c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ClipboardTest, PromisedFormatIsRenderedByItsOwnerWhenRead) {
  const UINT format = RegisterClipboardFormat("VELNA QZ3");
  gOnMessage = [&](HWND window, UINT message, WPARAM wParam) {
    if (message == WM_RENDERFORMAT) {
      // The owner answers without opening the clipboard, and may not be
      // asked again for the same format while it renders it.
      EXPECT_EQ(GetClipboardData(UINT(wParam)), nullptr);
      SetClipboardData(UINT(wParam), BlockWith("rendered"));
    }
    (void)window;
  };
  ASSERT_TRUE(OpenClipboard(a));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(format, nullptr), nullptr);
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(format));

  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(TextOf(GetClipboardData(format)), "rendered");
  EXPECT_EQ(TextOf(GetClipboardData(format)), "rendered");  // asked once only
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, WM_RENDERFORMAT);
  EXPECT_EQ(gSeen[0].wParam, format);
  ASSERT_TRUE(CloseClipboard());

  // An owner that renders nothing leaves the format empty.
  gOnMessage = nullptr;
  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, OwnerRendersEverythingBeforeItIsDestroyed) {
  gOnMessage = [&](HWND window, UINT message, WPARAM) {
    if (message != WM_RENDERALLFORMATS) return;
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(GetClipboardOwner(), window);
    SetClipboardData(CF_TEXT, BlockWith("kept"));  // CF_DIB stays unrendered
    CloseClipboard();
  };
  ASSERT_TRUE(OpenClipboard(a));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, nullptr);
  SetClipboardData(CF_DIB, nullptr);
  ASSERT_TRUE(CloseClipboard());
  DestroyWindow(a);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, WM_RENDERALLFORMATS);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));  // a promise nobody can keep
  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "kept");
  ASSERT_TRUE(CloseClipboard());

  // A window that owns only rendered data is destroyed without a message.
  gSeen.clear();
  ASSERT_TRUE(OpenClipboard(b));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, BlockWith("plain"));
  ASSERT_TRUE(CloseClipboard());
  DestroyWindow(b);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_EQ(CountClipboardFormats(), 1);
}

}  // namespace

// The desktop's clipboard beside this one, as the display bridges it.
TEST_F(ClipboardTest, DesktopClipboardIsClaimedReadAndTakenOver) {
  int claims = 0;
  std::vector<UINT> offered;
  std::vector<UINT> reads;
  DesktopClipboard desktop;
  desktop.claim = [&] { ++claims; };
  desktop.formats = [&] { return offered; };
  desktop.read = [&](UINT format) -> HANDLE {
    reads.push_back(format);
    return BlockWith("from the desktop");
  };
  SetDesktopClipboard(desktop);

  // Nothing of this program's: the desktop's formats show, read once an
  // opening and freed when the clipboard is closed.
  offered = {CF_DIB};
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(CountClipboardFormats(), 1);
  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(EnumClipboardFormats(0), CF_DIB);
  HANDLE read = GetClipboardData(CF_DIB);
  EXPECT_EQ(TextOf(read), "from the desktop");
  EXPECT_EQ(GetClipboardData(CF_DIB), read);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(reads, (std::vector<UINT>{CF_DIB}));
  EXPECT_EQ(GlobalSize(read), 0u);

  // The program takes the clipboard: the desktop hears of it, and the
  // program's promised format is rendered for whoever asks there.
  gOnMessage = [&](HWND, UINT message, WPARAM wParam) {
    if (message == WM_RENDERFORMAT) SetClipboardData(UINT(wParam), BlockWith("ours"));
  };
  ASSERT_TRUE(OpenClipboard(a));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_DIB, nullptr);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(claims, 1);
  EXPECT_EQ(ClipboardFormatsForDesktop(), (std::vector<UINT>{CF_DIB}));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadClipboardForDesktop(CF_DIB, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), "ours");
  EXPECT_FALSE(ReadClipboardForDesktop(CF_TEXT, bytes));
  EXPECT_FALSE(ReadClipboardForDesktop(CF_BITMAP, bytes));

  // Another program takes it: the owner is told and the desktop's show again.
  gSeen.clear();
  ClipboardTakenByDesktop();
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, WM_DESTROYCLIPBOARD);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_TRUE(ClipboardFormatsForDesktop().empty());
  offered = {};
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  SetDesktopClipboard({});
}
