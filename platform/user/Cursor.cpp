/*
 * Keeps mouse cursors as handles and records which one is current, without drawing anything.
 * LoadCursor makes one entry per module and number in a single shared state and hands out a
 * pointer to it; entries are never removed, so handles stay good while that state lives. SetCursor
 * and ShowCursor only change what is recorded. GetCursorPicture goes from a module cursor's handle
 * back to its resource bytes and decodes them.
 */
#include "platform/user/Cursor.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/kernel/Resource.h"

struct HICON__ {
  HINSTANCE module = nullptr;
  uintptr_t id = 0;
  std::string name;
};

namespace {

struct CursorState {
  // The unique_ptr keeps each cursor at a fixed address while the map grows, which the handles
  // rely on.
  std::map<std::pair<HINSTANCE, uintptr_t>, std::unique_ptr<HICON__>> cursors;
  HCURSOR current = nullptr;
  int displayCount = 0;
  int changes = 0;
};

CursorState& State() {
  static CursorState state;
  return state;
}

const char* SystemCursorName(uintptr_t id) {
  switch (id) {
    case 32512: return "arrow";
    case 32513: return "ibeam";
    case 32514: return "wait";
    case 32515: return "cross";
    case 32516: return "uparrow";
    case 32640: return "size";
    case 32641: return "icon";
    case 32642: return "sizenwse";
    case 32643: return "sizenesw";
    case 32644: return "sizewe";
    case 32645: return "sizens";
    case 32646: return "sizeall";
    case 32648: return "no";
    case 32650: return "appstarting";
    default: return nullptr;
  }
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  // The number travels in the pointer itself, so the name is never read as text.
  if (name == nullptr) return nullptr;
  // Cursors by name are looked up by their number only.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  CursorState& state = State();
  const auto key = std::make_pair(instance, id);
  auto it = state.cursors.find(key);
  if (it != state.cursors.end()) return it->second.get();
  auto cursor = std::make_unique<HICON__>();
  cursor->module = instance;
  cursor->id = id;
  if (instance == nullptr) {
    const char* system = SystemCursorName(id);
    // An unknown cursor returns before anything is stored, so a failed load leaves no entry.
    if (system == nullptr) return nullptr;
    cursor->name = system;
  } else {
    // Either a group or a single image under this number will do.
    if (FindResource(HMODULE(instance), name, RT_GROUP_CURSOR) == nullptr &&
        FindResource(HMODULE(instance), name, RT_CURSOR) == nullptr)
      return nullptr;
    cursor->name = "resource " + std::to_string(id);
  }
  // Taken before the move below empties the unique_ptr.
  HCURSOR handle = cursor.get();
  state.cursors.emplace(key, std::move(cursor));
  return handle;
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& state = State();
  const HCURSOR previous = state.current;
  state.current = cursor;
  // Counts setting the same cursor again too.
  ++state.changes;
  return previous;
}

HCURSOR GetCursor() { return State().current; }

// The count starts at 0, so a single hide gives -1 and the matching show brings back 0.
int ShowCursor(BOOL show) { return show ? ++State().displayCount : --State().displayCount; }
int GetCursorDisplayCount() { return State().displayCount; }

std::string CursorShapeName(HCURSOR cursor) { return cursor != nullptr ? cursor->name : std::string(); }

int CursorChangeCount() { return State().changes; }

namespace {

// The bytes of a resource of the module, or none.
std::vector<uint8_t> ResourceBytes(HINSTANCE module, uintptr_t id, LPCSTR type) {
  const LPCSTR name = MAKEINTRESOURCE(uint16_t(id));
  HRSRC found = FindResource(HMODULE(module), name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(HMODULE(module), found);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  const DWORD size = SizeofResource(HMODULE(module), found);
  if (bytes == nullptr) return {};
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Reads a little-endian number: the bytes 34 12 (hex) give 0x1234. The caller must make sure that
// all count bytes are there.
uint32_t Little(const std::vector<uint8_t>& b, size_t at, int count) {
  uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
  return v;
}

}  // namespace

bool GetCursorPicture(HCURSOR cursor, CursorPicture& picture) {
  if (cursor == nullptr || cursor->module == nullptr) return false;
  // The group names its image; without a group the image has the cursor's number.
  uintptr_t imageId = cursor->id;
  const std::vector<uint8_t> group = ResourceBytes(cursor->module, cursor->id, RT_GROUP_CURSOR);
  // A group is a 6 byte header with the image count at 4, then 14 byte entries with the image
  // number at 12. Only the first entry is used.
  if (group.size() >= 6 + 14 && Little(group, 4, 2) >= 1) imageId = Little(group, 6 + 12, 2);
  const std::vector<uint8_t> image = ResourceBytes(cursor->module, imageId, RT_CURSOR);
  // The hot spot, then a 1-bit DIB of twice the height: the colour image,
  // then the mask, each from the bottom row up.
  if (image.size() < 4 + 40) return false;
  // The hot spot takes two 16-bit values, so the DIB header starts at byte 4.
  const size_t header = 4;
  const uint32_t headerSize = Little(image, header, 4);
  const auto width = int32_t(Little(image, header + 4, 4));
  const auto doubled = int32_t(Little(image, header + 8, 4));
  const uint32_t bits = Little(image, header + 14, 2);
  if (headerSize < 40 || bits != 1 || width <= 0 || width > 256 || doubled <= 0 || doubled > 512 || doubled % 2)
    return false;
  const int height = doubled / 2;
  uint32_t colours = Little(image, header + 32, 4);
  // A colour count of 0 means the full palette, which is 2 entries at 1 bit.
  if (colours == 0) colours = 2;
  // DIB rows are padded to 32 bits: a width of 32 takes 4 bytes, 33 takes 8.
  const size_t rowBytes = size_t((width + 31) / 32) * 4;
  const size_t xorAt = header + headerSize + 4 * colours;
  const size_t andAt = xorAt + rowBytes * size_t(height);
  if (andAt + rowBytes * size_t(height) > image.size()) return false;
  picture.width = width;
  picture.height = height;
  picture.hotX = int(Little(image, 0, 2));
  picture.hotY = int(Little(image, 2, 2));
  picture.pixels.assign(size_t(width) * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    // Turns the picture over: y 0 reads the last stored row.
    const size_t row = size_t(height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x 10 is bit 0x20 of byte 1.
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      const bool white = (image[xorAt + row + size_t(x / 8)] & bit) != 0;
      const bool screen = (image[andAt + row + size_t(x / 8)] & bit) != 0;
      picture.pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t((screen ? 2 : 0) | (white ? 1 : 0));
    }
  }
  return true;
}
