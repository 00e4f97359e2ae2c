#pragma once
// The program's own resource libraries, as the build made them, loaded and
// made the resource layer's for the life of the object: tests of texts that
// come from string lists, and of the failure alerts' texts, see the
// program's texts.
#include <string>

#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/Failure.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

class BuiltResources {
 public:
  BuiltResources() {
    const std::string bin = LUMI_BIN_DIR;
    kq1_ = LoadLibrary(HostPathToProgram(bin + "/KQ1.DLL").c_str());
    kq2_ = LoadLibrary(HostPathToProgram(bin + "/KQ2.DLL").c_str());
    program_ = LoadLibrary(HostPathToProgram(bin + "/Lumicrafter.res").c_str());
    if (!Loaded()) return;
    InitResourceLayer(kq1_, kq2_, program_);
    GiveFailureAlertsTheirTexts();
  }
  ~BuiltResources() {
    FailureServices().loadErrsTable = saved_.loadErrsTable;
    FailureServices().listItem = saved_.listItem;
    if (Loaded()) ShutDownResourceLayer();
    ForgetStringListBases();
    for (HMODULE m : {kq1_, kq2_, program_})
      if (m != nullptr) FreeLibrary(m);
  }
  BuiltResources(const BuiltResources&) = delete;
  BuiltResources& operator=(const BuiltResources&) = delete;

  bool Loaded() const { return kq1_ != nullptr && kq2_ != nullptr && program_ != nullptr; }
  HMODULE First() const { return kq1_; }

 private:
  FailureAlertServices saved_ = FailureServices();
  HMODULE kq1_ = nullptr, kq2_ = nullptr, program_ = nullptr;
};
