#pragma once
// An outside library the platform layer opens only when it is first needed
// (FreeType with the first font, CUPS with the first printer), and its entry
// points. The library stays loaded for the rest of the run.
#include <dlfcn.h>

#include <cstdio>

class LoadedLibrary {
 public:
  // `what` names the library in the messages; `without` says what the run
  // lacks when it is missing.
  LoadedLibrary(const char* file, const char* what, const char* without)
      : what_(what), without_(without), handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) std::fprintf(stderr, "Lumicrafter: %s cannot be loaded (%s); %s.\n", what_, dlerror(), without_);
  }

  template <class Call>
  LoadedLibrary& Resolve(const char* name, Call& call) {
    call = handle_ == nullptr ? nullptr : reinterpret_cast<Call>(dlsym(handle_, name));
    complete_ = complete_ && call != nullptr;
    return *this;
  }

  // Whether the library and every entry point asked for were found.
  bool Complete() const {
    if (handle_ != nullptr && !complete_)
      std::fprintf(stderr, "Lumicrafter: the %s library lacks an entry point; %s.\n", what_, without_);
    return handle_ != nullptr && complete_;
  }

 private:
  const char* what_;
  const char* without_;
  void* handle_;
  bool complete_ = true;
};
