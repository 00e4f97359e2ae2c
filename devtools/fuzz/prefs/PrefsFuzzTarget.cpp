// Feeds arbitrary bytes to the preferences loader as the preferences file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "platform/kernel/Path.h"
#include "toolbox/Failure.h"

namespace {

class FuzzUnit : public TPrefsUnit {
 public:
  FuzzUnit(const char (&key)[5], int16_t version) : TPrefsUnit(FourCC(key), version) {}
  void ReadBlock(TStreamReader* reader) override {
    if (reader == nullptr) return;
    int32_t count = reader->ReadShortClamped(0, 64);
    for (int32_t i = 0; i < count; ++i) reader->ReadLong();
    uint8_t text[257];
    reader->ReadPString(text, 31);
  }
};

FuzzUnit gPref("pref", 12), gTool("tool", 44), gOther("abcd", 1);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  static std::string host;
  if (!started) {
    InitFailureHandling();
    host = "/tmp/lumi-fuzz-prefs-" + std::to_string(::getpid());
    SetPreferencesFilePath(HostPathToProgram(host));
    started = true;
  }
  if (FILE* f = std::fopen(host.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (TPrefsUnit* u : {static_cast<TPrefsUnit*>(&gPref), static_cast<TPrefsUnit*>(&gTool),
                        static_cast<TPrefsUnit*>(&gOther)})
    ResetPrefsUnitRunState(u);
  IgnoreFailure([] { LoadPreferences(); });
  std::remove(host.c_str());
  return 0;
}
