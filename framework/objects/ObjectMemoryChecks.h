#pragma once
// Whether this build hands object memory to the memory checkers: builds with
// AddressSanitizer and fuzz builds take every object from malloc and give it
// back to free, so that a use after free or a second free of an object is
// reported where it happens. The product build keeps the small-block pool
// and the memory manager's blocks.
#if defined(__SANITIZE_ADDRESS__) || defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
#define LUMI_OBJECTS_THROUGH_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMI_OBJECTS_THROUGH_MALLOC 1
#endif
#endif

#ifdef LUMI_OBJECTS_THROUGH_MALLOC
inline constexpr bool kObjectsThroughMalloc = true;
#else
inline constexpr bool kObjectsThroughMalloc = false;
#endif
