/*
 * Lumicrafter module kit: what every module shares with its host.
 *
 * A module is an ELF shared object in the program's plug-in folder. It
 * exports one entry point (named by the "wx86" property of its property
 * list) that the host calls with a selector and the parameter record of the
 * module's kind. Every record below is laid out as the host lays it out:
 * natural alignment on a 64-bit system, pointer, procedure and handle fields
 * 8 bytes wide, numbers little-endian. The offsets in the comments are the
 * byte offsets on this system.
 *
 * Plain C (C99 or later); compiles with gcc and clang, and from C++.
 */
#ifndef LUMICRAFTER_LUMIMODULE_H
#define LUMICRAFTER_LUMIMODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Four-character codes, entry point, results ---------------------- */

/* A four-character code as a 32-bit value: the first character is the high
 * byte ('8RUZ' is 0x3852555A). */
#define LUMI_FOURCC(a, b, c, d)                                                          \
  ((uint32_t)(uint8_t)(a) << 24 | (uint32_t)(uint8_t)(b) << 16 | (uint32_t)(uint8_t)(c) << 8 | \
   (uint32_t)(uint8_t)(d))

/* The host's signature, in the records' hostSignature field and as the
 * vendor of every property a module's property list gives it. */
#define LUMI_HOST_SIGNATURE LUMI_FOURCC('8', 'R', 'U', 'Z')

/* Exported with default visibility, whatever the build's default. */
#if defined(__GNUC__) || defined(__clang__)
#define LUMI_EXPORT __attribute__((visibility("default")))
#else
#define LUMI_EXPORT
#endif

/* The entry point: the selector, the kind's parameter record, a word that
 * the module may set on any call and gets back on the next (it lives as
 * long as the program runs, across loads of the module), and the result
 * (0, or one of the codes below; -128 ends the command silently). */
typedef void (*LumiEntryProc)(int16_t selector, void *parameters, intptr_t *data, int16_t *result);
#define LUMI_ENTRY(name) LUMI_EXPORT void name(int16_t selector, void *parameters, intptr_t *data, int16_t *result)

/* Results a module answers and callbacks answer it. */
enum {
  LUMI_NO_ERROR = 0,
  LUMI_USER_CANCELLED = -128,        /* silent */
  LUMI_OUT_OF_MEMORY = -108,
  LUMI_END_OF_FILE = -39,            /* a file shorter than its contents say */
  LUMI_DISK_FULL = -34,
  LUMI_ACQUIRE_HOST_ERROR = -30000,  /* each kind's host error: what the host's */
  LUMI_FILTER_HOST_ERROR = -30100,   /* callbacks answer when they cannot do */
  LUMI_EXPORT_HOST_ERROR = -30200,   /* what was asked (advance state outside */
  LUMI_FORMAT_HOST_ERROR = -30500,   /* a run, a bad plane range ...) */
  LUMI_FILTER_BAD_MODE = -30101,     /* a filter that cannot work in the image's mode */
  LUMI_WRONG_DEPTH_PORT = -30300,    /* a channel port not 8 bits deep */
  LUMI_REQUEST_NOT_SUPPORTED = -30900,
  LUMI_PROPERTY_NOT_DEFINED = -30901,
  LUMI_NO_COLOUR_FOUND = -30903
};

/* Image modes, as the records' imageMode fields and the "mode" property's
 * bits number them. */
enum {
  LUMI_MODE_BITMAP = 0,
  LUMI_MODE_GREY = 1,
  LUMI_MODE_INDEXED = 2,
  LUMI_MODE_RGB = 3,
  LUMI_MODE_CMYK = 4,
  LUMI_MODE_HSL = 5,
  LUMI_MODE_HSB = 6,
  LUMI_MODE_MULTICHANNEL = 7,
  LUMI_MODE_DUOTONE = 8,
  LUMI_MODE_LAB = 9,
  LUMI_MODE_GREY16 = 10, /* as the property suite's "mode" answers them */
  LUMI_MODE_RGB16 = 11
};

/* ---- Memory: handles and buffers ------------------------------------- */

/* A handle is the address of the host's handle record, whose first word is
 * the address of the data (valid while the handle is locked). A buffer is a
 * block of the host's memory. */
typedef struct LumiHandleRecord *LumiHandle;
typedef struct LumiBufferRecord *LumiBuffer;

typedef LumiHandle (*LumiNewHandleProc)(int32_t size);
typedef void (*LumiDisposeHandleProc)(LumiHandle handle);
typedef int32_t (*LumiGetHandleSizeProc)(LumiHandle handle);
typedef int16_t (*LumiSetHandleSizeProc)(LumiHandle handle, int32_t size);
typedef void *(*LumiLockHandleProc)(LumiHandle handle, uint8_t moveHigh);
typedef void (*LumiUnlockHandleProc)(LumiHandle handle);
typedef void (*LumiRecoverSpaceProc)(int32_t size);

/* The handle suite (version 1, 7 procedures). */
typedef struct LumiHandleSuite {
  int16_t version;                        /* 0 */
  int16_t count;                          /* 2 */
  LumiNewHandleProc newHandle;            /* 8 */
  LumiDisposeHandleProc disposeHandle;    /* 16 */
  LumiGetHandleSizeProc getSize;          /* 24 */
  LumiSetHandleSizeProc setSize;          /* 32 */
  LumiLockHandleProc lock;                /* 40 */
  LumiUnlockHandleProc unlock;            /* 48 */
  LumiRecoverSpaceProc recoverSpace;      /* 56 */
} LumiHandleSuite;

typedef int16_t (*LumiAllocateBufferProc)(int32_t size, LumiBuffer *buffer);
typedef void *(*LumiLockBufferProc)(LumiBuffer buffer, uint8_t moveHigh);
typedef void (*LumiUnlockBufferProc)(LumiBuffer buffer);
typedef void (*LumiFreeBufferProc)(LumiBuffer buffer);
typedef int32_t (*LumiBufferSpaceProc)(void);

/* The buffer suite (version 2, 5 procedures). A module is told it can
 * allocate at most LUMI_LARGEST_BUFFER_SPACE bytes. */
typedef struct LumiBufferSuite {
  int16_t version;                        /* 0 */
  int16_t count;                          /* 2 */
  LumiAllocateBufferProc allocate;        /* 8 */
  LumiLockBufferProc lock;                /* 16 */
  LumiUnlockBufferProc unlock;            /* 24 */
  LumiFreeBufferProc free;                /* 32 */
  LumiBufferSpaceProc space;              /* 40 */
} LumiBufferSuite;
#define LUMI_LARGEST_BUFFER_SPACE 16710656

/* ---- Pseudo-resources: blocks a module keeps with the document ------- */

typedef int16_t (*LumiCountResourcesProc)(uint32_t type);
typedef LumiHandle (*LumiGetResourceProc)(uint32_t type, int16_t index);
typedef void (*LumiDeleteResourceProc)(uint32_t type, int16_t index);
typedef int16_t (*LumiAddResourceProc)(uint32_t type, LumiHandle handle);

/* The pseudo-resource suite (version 3, 4 procedures); indexes from 1. */
typedef struct LumiPseudoResourceSuite {
  int16_t version;                        /* 0 */
  int16_t count;                          /* 2 */
  LumiCountResourcesProc countResources;  /* 8 */
  LumiGetResourceProc getResource;        /* 16 */
  LumiDeleteResourceProc deleteResource;  /* 24 */
  LumiAddResourceProc addResource;        /* 32 */
} LumiPseudoResourceSuite;

/* ---- Properties of the document and the host ------------------------- */

/* (signature, key, index, value out or NULL, handle out or NULL): a
 * property of the current document or the host. With signature '8RUZ':
 * 'bndH' and 'bndV' the big-nudge distances (16.16 pixels, settable),
 * 'intp' the interpolation preference + 1, 'mode' the image mode,
 * 'nmch' a new handle holding the name of channel `index`, 'nuch' the
 * number of channels, 'rulr' the ruler units. LUMI_PROPERTY_NOT_DEFINED for
 * anything else. */
typedef int16_t (*LumiGetPropertyProc)(uint32_t signature, uint32_t key, int32_t index, intptr_t *value,
                                       LumiHandle *handle);
typedef int16_t (*LumiSetPropertyProc)(uint32_t signature, uint32_t key, int32_t index, intptr_t value,
                                       LumiHandle handle);

/* The property suite (version 1, 2 procedures). */
typedef struct LumiPropertySuite {
  int16_t version;                        /* 0 */
  int16_t count;                          /* 2 */
  LumiGetPropertyProc getProperty;        /* 8 */
  LumiSetPropertyProc setProperty;        /* 16 */
} LumiPropertySuite;

/* ---- Image services: resampling with the host's interpolation -------- */

/* A plane of 8-bit samples. */
typedef struct LumiImagePlane {
  void *firstSample;                      /* 0: the sample at (top, left) */
  int16_t top;                            /* 8 */
  int16_t left;                           /* 10 */
  int16_t bottom;                         /* 12 */
  int16_t right;                          /* 14 */
  int32_t rowBytes;                       /* 16 */
  int32_t columnBytes;                    /* 20 */
} LumiImagePlane;

typedef struct LumiServiceArea {
  int16_t top;                            /* 0 */
  int16_t left;                           /* 2 */
  int16_t bottom;                         /* 4 */
  int16_t right;                          /* 6 */
} LumiServiceArea;

/* 1-D: one 16.16 position per pixel of the area, row after row; the pixel
 * at (v, h) takes source row v at that horizontal position. 2-D: two
 * positions per pixel, vertical then horizontal. Positions outside the
 * source leave their pixel alone. */
typedef int16_t (*LumiInterpolateProc)(const LumiImagePlane *source, const LumiImagePlane *destination,
                                       const LumiServiceArea *area, const int32_t *positions, int16_t method);

/* The image-services suite (version 1, 2 procedures). */
typedef struct LumiImageServicesSuite {
  int16_t version;                        /* 0 */
  int16_t count;                          /* 2 */
  LumiInterpolateProc interpolate1D;      /* 8 */
  LumiInterpolateProc interpolate2D;      /* 16 */
} LumiImageServicesSuite;

/* ---- Single procedures ------------------------------------------------ */

/* Non-zero when the person asked to cancel (Esc, or the progress display's
 * cancel button); answer LUMI_USER_CANCELLED then. */
typedef uint8_t (*LumiAbortProc)(void);
/* The progress display: done out of total. */
typedef void (*LumiProgressProc)(int32_t done, int32_t total);
/* The next piece of data of the run, as the record now asks for it (a
 * filter's input and output rectangles and planes, an export's or a
 * format's rectangle): 0, or the kind's host error. */
typedef int16_t (*LumiAdvanceStateProc)(void);

/* An event the host handles while a module runs a dialog of its own. */
typedef struct LumiEventRecord {
  int16_t kind;                           /* 0: LUMI_EVENT_... */
  void *window;                           /* 8 */
  int32_t message;                        /* 16 */
  void *firstParameter;                   /* 24 */
  void *secondParameter;                  /* 32 */
} LumiEventRecord;
enum { LUMI_EVENT_NULL = 0, LUMI_EVENT_UPDATE = 6, LUMI_EVENT_ACTIVATE = 8, LUMI_EVENT_MESSAGE = 15 };
typedef void (*LumiProcessEventProc)(LumiEventRecord *event);

/* A pixel map a module hands the host to show (a preview of its own). */
typedef struct LumiMaskDescription {
  struct LumiMaskDescription *next;       /* 0 */
  void *firstSample;                      /* 8 */
  int32_t columnBytes;                    /* 16 */
  int32_t rowBytes;                       /* 20 */
  int32_t kind;                           /* 24 */
} LumiMaskDescription;

typedef struct LumiPixelMap {
  int32_t version;                        /* 0: 0, or 1 with the fields from matte on */
  int32_t top;                            /* 4 */
  int32_t left;                           /* 8 */
  int32_t bottom;                         /* 12 */
  int32_t right;                          /* 16 */
  int16_t imageMode;                      /* 20 */
  int32_t columnBytes;                    /* 24 */
  int32_t rowBytes;                       /* 28 */
  int32_t planeBytes;                     /* 32 */
  void *firstSample;                      /* 40 */
  void *matte;                            /* 48 */
  LumiMaskDescription *masks;             /* 56 */
  int32_t gridColumn;                     /* 64 */
  int32_t gridRow;                        /* 68 */
} LumiPixelMap;

/* (pixel map, source rectangle (top, left, bottom, right), destination row
 * and column, the window's device context): 0 when drawn. */
typedef int16_t (*LumiDisplayPixelsProc)(const LumiPixelMap *map, const int32_t *sourceRect, int32_t row,
                                         int32_t column, void *deviceContext);

/* Colour services: choose a colour with the colour picker (0), convert one
 * (1), sample the colour under a screen point (2), or get the foreground
 * (selectorData 0) or background (1) colour (3). */
typedef struct LumiColourServicesRecord {
  int32_t size;                           /* 0: sizeof (LumiColourServicesRecord) */
  int16_t selector;                       /* 4 */
  int16_t sourceSpace;                    /* 6: LUMI_SPACE_... */
  int16_t resultSpace;                    /* 8: -1 the colour's own, written back */
  uint8_t zeroOut;                        /* 10 */
  int32_t reserved12;                     /* 12 */
  int32_t reserved16;                     /* 16 */
  int16_t component1;                     /* 20: 8-bit values in 16 bits */
  int16_t component2;                     /* 22 */
  int16_t component3;                     /* 24 */
  int16_t component4;                     /* 26 */
  int32_t reserved28;                     /* 28 */
  void *selectorData;                     /* 32: the prompt (a counted string), the
                                             screen point, or which colour */
} LumiColourServicesRecord;
enum {
  LUMI_SPACE_RGB = 0, LUMI_SPACE_HSB = 1, LUMI_SPACE_CMYK = 2, LUMI_SPACE_LAB = 3,
  LUMI_SPACE_GREY = 4, LUMI_SPACE_HSL = 5, LUMI_SPACE_XYZ = 6
};
typedef int16_t (*LumiColourServicesProc)(LumiColourServicesRecord *record);

/* The host procedure: (selector, parameter record). Selector 0 asks whether
 * a selector is answered (value in, non-zero out when it is); 20 asks the
 * host's property query with a LumiQueryRecord in `value`. */
typedef struct LumiHostParameters {
  intptr_t value;                         /* 0: in and out */
  intptr_t word1;                         /* 8 */
} LumiHostParameters;
typedef struct LumiQueryRecord {
  uint32_t signature;                     /* 0 */
  uint32_t key;                           /* 4 */
  intptr_t value;                         /* 8 */
  int32_t result;                         /* 16: non-zero when answered */
} LumiQueryRecord;
typedef void (*LumiHostProc)(int16_t selector, LumiHostParameters *parameters);

/* ---- Property lists ---------------------------------------------------- */

/* The keys of a module's property list (vendor '8RUZ', id 0). */
#define LUMI_PROPERTY_KIND LUMI_FOURCC('k', 'i', 'n', 'd')        /* kind code, 4 bytes */
#define LUMI_PROPERTY_NAME LUMI_FOURCC('n', 'a', 'm', 'e')        /* counted string */
#define LUMI_PROPERTY_CATEGORY LUMI_FOURCC('c', 'a', 't', 'g')    /* counted string */
#define LUMI_PROPERTY_VERSION LUMI_FOURCC('v', 'e', 'r', 's')     /* major << 16 | minor */
#define LUMI_PROPERTY_PRIORITY LUMI_FOURCC('p', 'r', 't', 'y')    /* lower first */
#define LUMI_PROPERTY_MODES LUMI_FOURCC('m', 'o', 'd', 'e')       /* bit n (0x80 >> n % 8 of byte n / 8): mode n */
#define LUMI_PROPERTY_HOST LUMI_FOURCC('h', 'o', 's', 't')        /* '8RUZ' or four blanks */
#define LUMI_PROPERTY_ENTRY LUMI_FOURCC('w', 'x', '8', '6')       /* the entry point's name, zero-terminated */
#define LUMI_PROPERTY_FILTER_CASES LUMI_FOURCC('f', 'i', 'c', 'i')
#define LUMI_PROPERTY_EXPORT_FLAGS LUMI_FOURCC('e', 'x', 'p', 'f')
#define LUMI_PROPERTY_FORMAT_FLAGS LUMI_FOURCC('f', 'm', 't', 'f')
#define LUMI_PROPERTY_READ_TYPES LUMI_FOURCC('R', 'd', 'T', 'y')
#define LUMI_PROPERTY_READ_EXTENSIONS LUMI_FOURCC('R', 'd', 'E', 'x')
#define LUMI_PROPERTY_FILE_TYPES LUMI_FOURCC('f', 'f', 't', 'T')
#define LUMI_PROPERTY_FILE_EXTENSIONS LUMI_FOURCC('f', 'f', 't', 'E')
#define LUMI_PROPERTY_WRITE_TYPE LUMI_FOURCC('f', 'm', 'T', 'C')
#define LUMI_PROPERTY_MOST_CHANNELS LUMI_FOURCC('m', 'x', 'c', 'h')
#define LUMI_PROPERTY_LARGEST_IMAGE LUMI_FOURCC('m', 'x', 's', 'z')

/* The kinds (the "kind" property) with the interface versions the host
 * accepts, and the file name extension each kind's files carry. */
#define LUMI_KIND_FILTER LUMI_FOURCC('8', 'B', 'F', 'M')    /* 1 to 4, .8BF */
#define LUMI_KIND_ACQUIRE LUMI_FOURCC('8', 'B', 'A', 'M')   /* 1 to 4, .8BA */
#define LUMI_KIND_EXPORT LUMI_FOURCC('8', 'B', 'E', 'M')    /* 1 to 4, .8BE */
#define LUMI_KIND_FORMAT LUMI_FOURCC('8', 'B', 'I', 'F')    /* 1, .8BI */
#define LUMI_KIND_EXTENSION LUMI_FOURCC('8', 'B', 'X', 'M') /* 1, .8BX */

#ifdef __cplusplus
}
#endif

#endif /* LUMICRAFTER_LUMIMODULE_H */
