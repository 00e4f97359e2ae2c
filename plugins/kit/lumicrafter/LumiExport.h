/*
 * Lumicrafter module kit: export modules (kind '8BEM', files ".8BE").
 *
 * The host calls the entry with LUMI_EXPORT_PREPARE, LUMI_EXPORT_START,
 * then LUMI_EXPORT_CONTINUE for as long as the module asks for a rectangle
 * (top, left, bottom, right and the planes firstPlane to lastPlane; the
 * samples arrive in `data`, interleaved, rowBytes apart), and
 * LUMI_EXPORT_FINISH. A module that kept the document somewhere may clear
 * `dirty`.
 */
#ifndef LUMICRAFTER_LUMIEXPORT_H
#define LUMICRAFTER_LUMIEXPORT_H

#include "lumicrafter/LumiModule.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Defines what an export module and its host exchange: the selector says which step of the run is
   being called, and one record carries the document's description, the current request and the
   host's callbacks. The module writes the rectangle and planes it wants into the record, and the
   host answers through the data pointer and row stride in the same record. Both sides use these
   fields in place, so numbers, field order and widths are a binary contract. */
enum {
  LUMI_EXPORT_ABOUT = 0,
  LUMI_EXPORT_START = 1,
  LUMI_EXPORT_CONTINUE = 2,
  LUMI_EXPORT_FINISH = 3,
  /* Prepare comes first in a run yet has the highest number, so test selectors for equality and
     never order them by value. */
  LUMI_EXPORT_PREPARE = 4
};

/* The offsets rely on natural alignment with 8-byte pointers. Some gaps are explicit pad fields,
   others are left to the compiler: reserved0 ends at 4, but the pointer after it starts at 8.
   Inserting, resizing or packing a field shifts everything behind it for modules already built. */
typedef struct LumiExportRecord {
  int32_t reserved0;                                      /* 0 */
  LumiAbortProc abortProcedure;                           /* 8 */
  LumiProgressProc progressProcedure;                     /* 16 */
  int32_t maximumData;                                    /* 24 */
  int16_t imageMode;                                      /* 28 */
  int16_t imageHeight;                                    /* 30 */
  int16_t imageWidth;                                     /* 32 */
  int16_t depth;                                          /* 34 */
  int16_t planes;                                         /* 36 */
  uint8_t pad38[2];                                       /* 38 */
  int32_t horizontalResolution;                           /* 40 */
  int32_t verticalResolution;                             /* 44 */
  uint8_t redTable[256];                                  /* 48 */
  uint8_t greenTable[256];                                /* 304 */
  uint8_t blueTable[256];                                 /* 560 */
  /* These are 16-bit coordinates, so a request cannot reach past 32767 in either direction. */
  int16_t top;                                            /* 816 */
  int16_t left;                                           /* 818 */
  int16_t bottom;                                         /* 820 */
  int16_t right;                                          /* 822 */
  int16_t firstPlane;                                     /* 824 */
  int16_t lastPlane;                                      /* 826 */
  void *data;                                             /* 832 */
  /* Step from row to row by this value rather than by a width computed from the rectangle and
     planes. */
  int32_t rowBytes;                                       /* 840 */
  uint8_t fileName[256];                                  /* 844 */
  int16_t fileReference;                                  /* 1100 */
  uint8_t dirty;                                          /* 1102 */
  uint8_t pad1103[1];                                     /* 1103 */
  int16_t selectionTop;                                   /* 1104 */
  int16_t selectionLeft;                                  /* 1106 */
  int16_t selectionBottom;                                /* 1108 */
  int16_t selectionRight;                                 /* 1110 */
  int32_t hostSignature;                                  /* 1112 */
  LumiHostProc hostProcedure;                             /* 1120 */
  LumiHandle handle;                                      /* 1128 */
  int16_t targetChannel;                                  /* 1136 */
  /* Ends at 1138 + 42 = 1180; four bytes of implicit padding then bring the next pointer to 1184. */
  uint8_t reserved1138[42];                               /* 1138 */
  void *platformData;                                     /* 1184 */
  const LumiBufferSuite *bufferSuite;                     /* 1192 */
  const LumiPseudoResourceSuite *pseudoResourceSuite;     /* 1200 */
  LumiProcessEventProc processEventProcedure;             /* 1208 */
  LumiDisplayPixelsProc displayPixelsProcedure;           /* 1216 */
  const LumiHandleSuite *handleSuite;                     /* 1224 */
  LumiColourServicesProc colourServicesProcedure;         /* 1232 */
  LumiGetPropertyProc getPropertyProcedure;               /* 1240 */
  /* Set the rectangle and planes before calling this, since it takes the request from the record;
     a non-zero answer means no new piece arrived. */
  LumiAdvanceStateProc advanceStateProcedure;             /* 1248 */
  uint8_t reserved1256[12];                               /* 1256 */
  const LumiImageServicesSuite *imageServicesSuite;       /* 1272 */
  int16_t tileHeight;                                     /* 1280 */
  int16_t tileWidth;                                      /* 1282 */
  int16_t tileOriginVertical;                             /* 1284 */
  int16_t tileOriginHorizontal;                           /* 1286 */
  const LumiPropertySuite *propertySuite;                 /* 1288 */
  /* Ends at 1492, which the 8-byte alignment of the pointers rounds up to a record size of 1496. */
  uint8_t reserved1296[196];                              /* 1296 */
} LumiExportRecord;

#ifdef __cplusplus
}
#endif

#endif /* LUMICRAFTER_LUMIEXPORT_H */
