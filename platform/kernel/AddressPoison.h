#pragma once
// Memory the program holds but must not reach (freed cells and blocks kept
// for reuse): with the address sanitizer, any access to it is reported;
// without it these do nothing.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define LUMI_ADDRESS_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMI_ADDRESS_POISON 1
#endif
#endif

#ifdef LUMI_ADDRESS_POISON
#include <sanitizer/asan_interface.h>
inline constexpr bool kAddressSanitizer = true;
inline void HideBytes(void* address, size_t bytes) { ASAN_POISON_MEMORY_REGION(address, bytes); }
inline void ShowBytes(void* address, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(address, bytes); }
#else
inline constexpr bool kAddressSanitizer = false;
inline void HideBytes(void*, size_t) {}
inline void ShowBytes(void*, size_t) {}
#endif
