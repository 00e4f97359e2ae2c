// The virtual keys the display gives X keys, and that the characters it names
// by a key are the ones the program makes of that key.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/display/X11Keys.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

TEST(X11Keys, KeysThatTypeNoCharacterByKeysym) {
  struct Case {
    uint32_t keysym;
    int vk;
    bool extended;
  };
  // The extended flag separates keys that share a virtual key, and which twin carries it varies:
  // the keypad's Enter has it, but for Left and Delete the keypad key is the one without. Right
  // Control is extended, right Shift is not.
  const Case cases[] = {
      {XK_Return, VK_RETURN, false},  {XK_KP_Enter, VK_RETURN, true}, {XK_Left, VK_LEFT, true},
      {XK_KP_Left, VK_LEFT, false},   {XK_Delete, VK_DELETE, true},   {XK_KP_Delete, VK_DELETE, false},
      {XK_F1, VK_F1, false},          {XK_F12, VK_F12, false},        {XK_KP_0, VK_NUMPAD0, false},
      {XK_KP_9, VK_NUMPAD9, false},   {XK_Control_R, VK_CONTROL, true}, {XK_Alt_L, VK_MENU, false},
      {XK_Shift_R, VK_SHIFT, false},  {XK_ISO_Left_Tab, VK_TAB, false}, {XK_KP_Divide, VK_DIVIDE, true},
      // Keys that type characters, and AltGr, are not known by keysym.
      {XK_a, 0, false},               {XK_1, 0, false},               {XK_ISO_Level3_Shift, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keysym);
    const X11Key key = KeyOfKeysym(c.keysym);
    EXPECT_EQ(key.virtualKey, c.vk);
    EXPECT_EQ(key.extended, c.extended);
  }
}

TEST(X11Keys, CharactersOfKeysyms) {
  struct Case {
    uint32_t keysym;
    const char* utf8;
  };
  // Keysyms from 0x1000000 up carry a Unicode code point in their low 24 bits: 0x1000101 is
  // U+0101, two bytes in UTF-8, and 0x101F600 is U+1F600, four bytes. Keys that type nothing give
  // an empty string.
  const Case cases[] = {{XK_a, "a"},          {XK_asciitilde, "~"},     {XK_eacute, "\xC3\xA9"},
                        {XK_ydiaeresis, "\xC3\xBF"}, {XK_EuroSign, "\xE2\x82\xAC"}, {0x1000101, "\xC4\x81"},
                        {0x101F600, "\xF0\x9F\x98\x80"}, {XK_Left, ""}, {XK_Shift_L, ""}, {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(Utf8OfKeysym(c.keysym), c.utf8) << c.keysym;
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// The characters the program makes of the keys after translation.
class X11KeysTyping : public testing::Test {
 protected:
  // Windows, queued messages and key states are global, so they are cleared on both sides of each
  // test; a Shift left down would change the next test's characters.
  void SetUp() override {
    ResetWindowSystem();
    ClearMessageQueue();
    ResetInputState();
    WNDCLASS cls{};
    cls.lpfnWndProc = PlainProc;
    cls.lpszClassName = "KeysTyping";
    RegisterClass(&cls);
    window_ = CreateWindow("KeysTyping", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                           nullptr, nullptr, nullptr);
    SetFocus(window_);
  }
  void TearDown() override {
    ResetWindowSystem();
    ClearMessageQueue();
    ResetInputState();
  }
  // Presses the key (with Shift as asked) and answers the characters made of it.
  std::string Type(int vk, bool shift) {
    // All the input is injected before the first message is read, so Shift is already up again by
    // then. The shifted characters come out only if translation goes by the key state belonging to
    // the message being read.
    if (shift) InjectKey(VK_SHIFT, true);
    InjectKey(vk, true);
    InjectKey(vk, false);
    if (shift) InjectKey(VK_SHIFT, false);
    std::string typed;
    MSG m;
    // TranslateMessage queues WM_CHAR, which lies within this same range, so a later pass of the
    // loop picks it up.
    while (PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      TranslateMessage(&m);
      if (m.message == WM_CHAR) typed += char(m.wParam);
    }
    return typed;
  }
  HWND window_ = nullptr;
};

// A round trip over 0x20 to 0x7E: KeyOfCharacter picks the key and the Shift state, and typing
// them must give back exactly that one character.
TEST_F(X11KeysTyping, EveryPrintableCharacterTypesItselfThroughItsKey) {
  for (int c = 0x20; c < 0x7F; ++c) {
    SCOPED_TRACE(c);
    const X11Key key = KeyOfCharacter((unsigned char)c);
    ASSERT_NE(key.virtualKey, 0);
    EXPECT_EQ(Type(key.virtualKey, key.shift), std::string(1, char(c)));
  }
}

TEST_F(X11KeysTyping, CharactersWithoutAUsKeyGoThroughTheUnnamedKeyWhichTypesNothing) {
  for (unsigned char c : {0xE9, 0x80, 0xDF, 0xA3}) EXPECT_EQ(KeyOfCharacter(c).virtualKey, 0) << int(c);
  EXPECT_EQ(Type(kUnnamedCharacterKey, false), "");
  EXPECT_EQ(Type(kUnnamedCharacterKey, true), "");
}

}  // namespace
