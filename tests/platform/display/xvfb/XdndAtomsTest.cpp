// What the window shares as a drag's source and as a drop target: the
// protocol's atoms, reading another window's atom list and the client
// message layout, against a virtual X server.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The X headers after the test library's: they define None and Bool.
#include <X11/Xatom.h>

#include "platform/display/XdndAtoms.h"
#include "tests/platform/display/xvfb/XvfbServer.h"

namespace {

// Each test gets a fresh server with one connection, which plays both the sender and the receiver.
class XdndShared : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests need no check of their own.
  void SetUp() override {
    server_ = std::make_unique<XvfbServer>();
    if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
    d_ = XOpenDisplay(server_->Name().c_str());
    if (d_ == nullptr) GTEST_SKIP() << "the virtual X server takes no connection";
  }
  // Also runs after a skip, when there may be no connection to close.
  void TearDown() override {
    if (d_ != nullptr) XCloseDisplay(d_);
  }
  // The windows are never mapped; they serve as holders of properties and as ends of a message.
  Window NewWindow() { return XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0); }

  std::unique_ptr<XvfbServer> server_;
  Display* d_ = nullptr;
};

TEST_F(XdndShared, EachAtomIsTheOneItsNameInternsOnTheServer) {
  // Interned where no other client has made them yet.
  const XdndAtoms atoms(d_);
  const std::pair<const char*, Atom> kNamed[] = {
      {"XdndAware", atoms.aware},     {"XdndSelection", atoms.selection}, {"XdndTypeList", atoms.typeList},
      {"XdndEnter", atoms.enter},     {"XdndPosition", atoms.position},   {"XdndStatus", atoms.status},
      {"XdndLeave", atoms.leave},     {"XdndDrop", atoms.drop},           {"XdndFinished", atoms.finished},
      {"XdndActionCopy", atoms.copy}, {"XdndActionMove", atoms.move},     {"text/uri-list", atoms.uriList},
  };
  for (const auto& [name, atom] : kNamed) {
    EXPECT_NE(atom, Atom(None)) << name;
    // With True the server looks the name up without creating it, so a name that XdndAtoms had not
    // interned would give None here.
    EXPECT_EQ(atom, XInternAtom(d_, name, True)) << name;
  }
}

TEST_F(XdndShared, AWindowsAtomListIsReadOnlyWhenItHoldsAtoms) {
  const Atom property = XInternAtom(d_, "XdndTypeList", False);
  // Xlib takes 32-bit property items as an array of long, even where a long has 64 bits.
  const std::vector<long> four{101, 102, 103, 104};
  const unsigned char bytes[] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    Atom type;
    int format;
    const void* data;
    int count;
    // The largest number of items to ask for; with 1, a list of four gives back its first atom.
    long most;
    std::vector<Atom> expected;
  };
  const Case kCases[] = {
      {"no such property", None, 0, nullptr, 0, 1024, {}},
      {"a list of atoms", XA_ATOM, 32, four.data(), 4, 1024, {101, 102, 103, 104}},
      {"only the first asked for (a version)", XA_ATOM, 32, four.data(), 4, 1, {101}},
      {"an empty list", XA_ATOM, 32, four.data(), 0, 1024, {}},
      {"atoms in 8-bit items", XA_ATOM, 8, bytes, 4, 1024, {}},
      {"integers, not atoms", XA_INTEGER, 32, four.data(), 4, 1024, {}},
  };
  for (const Case& c : kCases) {
    // A new window for each case, so no property is left over from the one before.
    const Window window = NewWindow();
    // The type None stands for a property that is not set at all.
    if (c.type != None)
      XChangeProperty(d_, window, property, c.type, c.format, PropModeReplace,
                      static_cast<const unsigned char*>(c.data), c.count);
    EXPECT_EQ(XdndAtomList(d_, window, property, c.most), c.expected) << c.what;
    XDestroyWindow(d_, window);
  }
}

TEST_F(XdndShared, AMessageNamesItsSenderFirstAndCarriesItsFourValuesWhole) {
  const XdndAtoms atoms(d_);
  const Window from = NewWindow(), to = NewWindow();
  // A position of the far corner and a server time with its top bit set.
  const long position = long(0x0FFF) << 16 | 0x0BFF, time = 0xFFFFFFFFL;
  SendXdndMessage(d_, from, to, atoms.position, 0, position, time, long(atoms.copy));
  // The check below does not wait, so the round trip makes sure the event is already in the queue.
  XSync(d_, False);
  XEvent e{};
  ASSERT_TRUE(XCheckTypedWindowEvent(d_, to, ClientMessage, &e));
  EXPECT_EQ(e.xclient.message_type, atoms.position);
  EXPECT_EQ(e.xclient.format, 32);
  EXPECT_EQ(Window(e.xclient.data.l[0]), from);
  EXPECT_EQ(e.xclient.data.l[1], 0);
  // The position packs x above y: 0x0FFF0BFF is x 4095 and y 3071.
  EXPECT_EQ(e.xclient.data.l[2], position);
  // Where a long has 64 bits, a value with its top bit set can come back sign-extended, 0xFFFFFFFF
  // as -1; the mask compares the 32 bits that travelled.
  EXPECT_EQ(e.xclient.data.l[3] & 0xFFFFFFFFL, time);
  EXPECT_EQ(Atom(e.xclient.data.l[4]), atoms.copy);
}

}  // namespace
