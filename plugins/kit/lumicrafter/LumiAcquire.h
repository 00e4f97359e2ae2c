/*
 * Lumicrafter module kit: acquire modules (kind '8BAM', files ".8BA"):
 * scanners, cameras and other sources of new photos.
 *
 * The host calls LUMI_ACQUIRE_PREPARE (interface version 3 and later),
 * LUMI_ACQUIRE_START (describe the image: mode, size, depth, planes,
 * resolutions, colour tables), LUMI_ACQUIRE_CONTINUE as long as the module
 * hands a piece (`data` and its rectangle and planes; a null `data` ends
 * the image), then LUMI_ACQUIRE_FINISH, and LUMI_ACQUIRE_FINALIZE when the
 * module asked for it (wantsFinalize).
 */
#ifndef LUMICRAFTER_LUMIACQUIRE_H
#define LUMICRAFTER_LUMIACQUIRE_H

#include "lumicrafter/LumiModule.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LUMI_ACQUIRE_ABOUT = 0,
  LUMI_ACQUIRE_START = 1,
  LUMI_ACQUIRE_CONTINUE = 2,
  LUMI_ACQUIRE_FINISH = 3,
  LUMI_ACQUIRE_PREPARE = 4,
  LUMI_ACQUIRE_FINALIZE = 5
};

/* The free scratch space the host has, in bytes. */
typedef int32_t (*LumiSpaceProc)(void);

typedef struct LumiAcquireRecord {
  int32_t reserved0;                                      /* 0 */
  LumiAbortProc abortProcedure;                           /* 8 */
  LumiProgressProc progressProcedure;                     /* 16 */
  int32_t maximumData;                                    /* 24 */
  int16_t imageMode;                                      /* 28 */
  int16_t height;                                         /* 30 */
  int16_t width;                                          /* 32 */
  int16_t depth;                                          /* 34 */
  int16_t planes;                                         /* 36 */
  int16_t pad38;                                          /* 38 */
  int32_t horizontalResolution;                           /* 40 */
  int32_t verticalResolution;                             /* 44 */
  uint8_t redTable[256];                                  /* 48 */
  uint8_t greenTable[256];                                /* 304 */
  uint8_t blueTable[256];                                 /* 560 */
  void *data;                                             /* 816 */
  int16_t top;                                            /* 824 */
  int16_t left;                                           /* 826 */
  int16_t bottom;                                         /* 828 */
  int16_t right;                                          /* 830 */
  int16_t firstPlane;                                     /* 832 */
  int16_t lastPlane;                                      /* 834 */
  int16_t columnBytes;                                    /* 836 */
  int16_t pad838;                                         /* 838 */
  int32_t rowBytes;                                       /* 840 */
  int32_t planeBytes;                                     /* 844 */
  uint8_t fileName[256];                                  /* 848 */
  int16_t fileReference;                                  /* 1104 */
  uint8_t dirty;                                          /* 1106 */
  uint8_t pad1107;                                        /* 1107 */
  int32_t hostSignature;                                  /* 1108 */
  LumiHostProc hostProcedure;                             /* 1112 */
  int16_t hostModes;                                      /* 1120 */
  int16_t reserved1122;                                   /* 1122 */
  uint8_t planeMap[32];                                   /* 1124 */
  uint8_t canTranspose;                                   /* 1156 */
  uint8_t transpose;                                      /* 1157 */
  int16_t pad1158;                                        /* 1158 */
  LumiHandle duotoneInformation;                          /* 1160 */
  int32_t freeScratchBytes;                               /* 1168 */
  LumiSpaceProc spaceProcedure;                           /* 1176 */
  uint8_t reserved1184[40];                               /* 1184 */
  void *platformData;                                     /* 1224 */
  const LumiBufferSuite *bufferSuite;                     /* 1232 */
  const LumiPseudoResourceSuite *pseudoResourceSuite;     /* 1240 */
  LumiProcessEventProc processEvent;                      /* 1248 */
  uint8_t canReadBack;                                    /* 1256 */
  uint8_t wantsReadBack;                                  /* 1257 */
  uint8_t cleared;                                        /* 1258 */
  uint8_t canFinalize;                                    /* 1259 */
  LumiDisplayPixelsProc displayPixels;                    /* 1264 */
  const LumiHandleSuite *handleSuite;                     /* 1272 */
  uint8_t wantsFinalize;                                  /* 1280 */
  uint8_t pad1281[3];                                     /* 1281 */
  LumiColourServicesProc colourServices;                  /* 1288 */
  LumiAdvanceStateProc advanceState;                      /* 1296 */
  const LumiImageServicesSuite *imageServices;            /* 1304 */
  int16_t tileHeight;                                     /* 1312 */
  int16_t tileWidth;                                      /* 1314 */
  int16_t tileTop;                                        /* 1316 */
  int16_t tileLeft;                                       /* 1318 */
  const LumiPropertySuite *propertySuite;                 /* 1320 */
  uint8_t reserved1328[200];                              /* 1328 */
} LumiAcquireRecord;

/* The older single-call scanners (kinds 'G8im', grey, and 'BWim', one bit)
 * get the address of a pointer to this block, fill it in and answer once;
 * `data` is a block of KernelGlobalAlloc, which the host frees. */
typedef struct LumiScannerBlock {
  void *data;                                             /* 0 */
  int16_t rowBytes;                                       /* 8 */
  int16_t top;                                            /* 10 */
  int16_t left;                                           /* 12 */
  int16_t bottom;                                         /* 14 */
  int16_t right;                                          /* 16 */
  uint8_t reserved18[10];                                 /* 18 */
  int32_t horizontalResolution;                           /* 28 */
  int32_t verticalResolution;                             /* 32 */
  int16_t reserved36;                                     /* 36 */
  int16_t pixelSize;                                      /* 38 */
} LumiScannerBlock;

/* The program's global allocator, for the scanner block's data. */
void *KernelGlobalAlloc(uint32_t flags, uint32_t bytes);
void *KernelGlobalFree(void *block);
#define LUMI_GLOBAL_ZEROINIT 0x0040

#ifdef __cplusplus
}
#endif

#endif /* LUMICRAFTER_LUMIACQUIRE_H */
