#pragma once
// Builds small resource libraries on a mapped drive and starts the resource
// layer on them: KQ1 (first), KQ2 (second) and a program module.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/kernel/Module.h"
#include "platform/kernel/ResourceContainer.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/ResourceManager.h"

// One container being built.
class TestLibrary {
 public:
  // A resource of a four-character type with the 2-byte stored header.
  TestLibrary& Add(FourCharCode type, int16_t id, const std::string& data, bool purgeable = false,
                   const std::string& name = "") {
    std::vector<uint8_t> bytes{uint8_t((purgeable ? 1 : 0) | (name.empty() ? 0 : 2)), 0};
    if (!name.empty()) {
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.push_back(0);
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    writer_.Add(ResourceName::Named(ResourceTypeNameOfCode(type)), ResourceName::Id(uint16_t(id)),
                bytes);
    return *this;
  }
  TestLibrary& AddRaw(FourCharCode type, int16_t id, const std::vector<uint8_t>& bytes) {
    writer_.Add(ResourceName::Named(ResourceTypeNameOfCode(type)), ResourceName::Id(uint16_t(id)),
                bytes);
    return *this;
  }
  TestLibrary& String(uint16_t id, const std::string& text) {
    writer_.Add(ResourceName::Id(6), ResourceName::Id(id), std::vector<uint8_t>(text.begin(), text.end()));
    return *this;
  }
  // 'STR#' 501 from (list, base) pairs.
  TestLibrary& Bases(const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
    std::string data;
    auto put = [&](uint16_t v) {
      data += char(v & 0xFF);
      data += char(v >> 8);
    };
    put(uint16_t(pairs.size()));
    for (auto [list, base] : pairs) put(list), put(base);
    return Add(FourCC("STR#"), 501, data);
  }
  std::string Bytes() const {
    auto b = writer_.Build();
    return std::string(b.begin(), b.end());
  }

 private:
  ResourceContainerWriter writer_;
};

class ResourceLayerTest : public ::testing::Test {
 protected:
  // Writes the libraries and starts the layer on them.
  void Start() {
    drive_.WriteHostFile("KQ1.DLL", first.Bytes());
    drive_.WriteHostFile("KQ2.DLL", second.Bytes());
    drive_.WriteHostFile("Program.res", program.Bytes());
    kq1 = LoadLibrary(drive_.Path("KQ1.DLL").c_str());
    kq2 = LoadLibrary(drive_.Path("KQ2.DLL").c_str());
    prog = LoadLibrary(drive_.Path("Program.res").c_str());
    ASSERT_TRUE(kq1 && kq2 && prog);
    EXPECT_EQ(InitResourceLayer(kq1, kq2, prog), 1);
  }
  void TearDown() override {
    ShutDownResourceLayer();
    for (HMODULE m : {kq1, kq2, prog})
      if (m) FreeLibrary(m);
  }
  // Writes one more container onto the drive.
  std::string WriteModule(const std::string& name, const TestLibrary& library) {
    drive_.WriteHostFile(name, library.Bytes());
    return drive_.Path(name);
  }
  static std::string DataOf(MemoryHandle handle) {
    return std::string(HandleData<char>(handle), size_t(GetHandleLogicalSize(handle)));
  }

  TempDrive drive_{'R'};
  TestLibrary first, second, program;
  HMODULE kq1 = nullptr, kq2 = nullptr, prog = nullptr;
};
