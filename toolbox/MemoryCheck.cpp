/*
 * Measures memory at start-up and decides whether the program may go on. CheckStartupMemory has
 * GetMemorySizes combine INI settings with the measured or fixed figures, writes the result back
 * to the INI file, and then tests it against the floors. A small paging file leads to a question
 * whose text is built from a resource. GetMemorySizes also sets the file buffer size, so
 * GetFileBufferSize answers the page size until it has run.
 */
#include "toolbox/MemoryCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel/MemoryStatus.h"
#include "platform/kernel/Resource.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/IniFile.h"
#include "toolbox/Memory.h"
#include "toolbox/MemorySettings.h"
#include "toolbox/MemoryState.h"
#include "toolbox/ResourceManager.h"

namespace {

constexpr int32_t kPageSize = 4096;
int32_t gFileBufferSize = kPageSize;

// APPLICATIONMEMORY in bytes (within what a 32-bit figure holds), or 0.
int64_t ApplicationMemorySetting() {
  const std::string application = GetIniString("APPLICATIONMEMORY", "", 32);
  if (application.empty()) return 0;
  const long long kilobytes = std::strtoll(application.c_str(), nullptr, 10);
  if (kilobytes <= 0) return 0;
  // The cap comes before the multiplication: at most 2097151 kilobytes, or 2147482624 bytes.
  return std::min<long long>(kilobytes, 0x7FFFFFFFLL / 1024) * 1024;
}

constexpr UINT kQuestionTitleString = 0;

// The question's text: resource 'WSTR' 1000 of the program, a format with
// one number directive; empty when there is none.
std::string PagingFileQuestion() {
  MemoryHandle handle = GetResourceByTypeAndId(FourCC("WSTR"), 1000);
  if (handle == nullptr) return {};
  const char* data = HandleData<const char>(handle);
  const int32_t size = GetHandleLogicalSize(handle);
  std::string format;
  // Stops at a null byte or the block's end, so the text need not be terminated; it is copied
  // before the handle goes.
  for (int32_t i = 0; i < size && data[i] != 0; ++i) format += data[i];
  DisposeResourceHandle(handle);
  // Only one number directive is allowed: the text comes from a resource.
  std::string text;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      text += format[i];
      continue;
    }
    size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      text += '%';
      i = j;
      continue;
    }
    while (j < format.size() && std::string("-+ #0123456789l").find(format[j]) != std::string::npos) ++j;
    // The first d, u or i directive becomes 16384 whatever its flags or width, so %ld gives plain
    // 16384. Other directives, and a second number, vanish with their letter.
    if (j < format.size() && std::string("dui").find(format[j]) != std::string::npos && !used) {
      text += "16384";
      used = true;
    }
    i = j;
  }
  return text;
}

}  // namespace

MemoryCheckServices& GetMemoryCheckServices() {
  static MemoryCheckServices services;
  return services;
}

MemorySizes MeasureSystemMemory() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  return {int64_t(status.dwTotalPhys), int64_t(status.dwTotalPageFile)};
}

MemorySizes GetMemorySizes() {
  MemoryCheckServices& services = GetMemoryCheckServices();
  const int buffer = GetIniInt("FILEBUFFERSIZE", kPageSize);
  // 65536 has zero low bits and falls back to 4096, while 70000 is kept whole.
  gFileBufferSize = (buffer & 0xFFFF) == 0 ? kPageSize : buffer;
  MemorySizes sizes;
  const int64_t application = ApplicationMemorySetting();
  if (OnWin32s()) {
    // The thunk library that would ask the 16-bit memory manager is not
    // there, so the figures are those of a machine without it.
    if (application > 0) return {application, kWin32sMemoryFigure};
    return {kWin32sMemoryFigure, kWin32sMemoryFigure};
  }
  sizes = services.measure ? services.measure() : MeasureSystemMemory();
  if (application > 0) sizes.physical = application;
  return sizes;
}

int32_t GetFileBufferSize() { return gFileBufferSize; }

bool CheckStartupMemory() {
  GetPagingDriveOnce();
  const MemorySizes sizes = GetMemorySizes();
  const int warning = GetIniInt("MEMORYWARNING", 1);
  char number[32];
  std::snprintf(number, sizeof number, "%ld", long(sizes.physical));
  PutIniString("PhysicalRam", number);
  std::snprintf(number, sizeof number, "%ld", long(sizes.pageFile));
  PutIniString("PageFileSize", number);
  // The fixed Win32s figures sum to exactly 20971520 and pass; 8 MB with a 10 MB paging file
  // fails.
  if (sizes.physical < kMemoryFloor || sizes.physical + sizes.pageFile < kMemoryAndPagingFloor) {
    if (GetMemoryCheckServices().showAlert) GetMemoryCheckServices().showAlert(kLowMemoryAlert);
    return false;
  }
  if (warning == 1 && sizes.pageFile < kSmallPagingFile) {
    const std::string question = PagingFileQuestion();
    // Without a text the program goes on and MEMORYWARNING stays as it was.
    if (question.empty()) return true;
    // The title is string 0 of the program.
    char title[256] = {};
    LoadString(ProgramResourceModule(), kQuestionTitleString, title, sizeof title);
    // An answer other than yes, or a box that fails to open, ends the check before 0 is stored, so
    // the question can return at the next start.
    if (MessageBox(nullptr, question.c_str(), title, 0x1064) != IDYES) return false;
    PutIniInt("MEMORYWARNING", 0);
  }
  return true;
}
