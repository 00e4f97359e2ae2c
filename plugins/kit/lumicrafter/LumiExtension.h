/*
 * Lumicrafter module kit: extension modules (kind '8BXM', files ".8BX").
 *
 * Started once when the program starts (LUMI_EXTENSION_START, with the
 * suites record as the parameters) and stopped when it ends
 * (LUMI_EXTENSION_STOP, no parameters). The suites are the cells of the
 * engine's routine table: a module may call them, or replace a cell with a
 * routine of its own of the same prototype.
 */
#ifndef LUMICRAFTER_LUMIEXTENSION_H
#define LUMICRAFTER_LUMIEXTENSION_H

#include "lumicrafter/LumiModule.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { LUMI_EXTENSION_START = 1, LUMI_EXTENSION_STOP = 2 };

/* One suite of cells: its identifier ('core', 'prss', 'vide', 'memo',
 * 'disp', in this order), version (1), number of cells and first cell. */
typedef struct LumiEngineSuite {
  uint32_t identifier;                    /* 0 */
  int16_t version;                        /* 4 */
  int16_t cells;                          /* 6 */
  void **firstCell;                       /* 8 */
} LumiEngineSuite;

typedef struct LumiExtensionSuites {
  int32_t zero;                           /* 0 */
  int32_t count;                          /* 4: 5 */
  LumiEngineSuite suites[5];              /* 8, 24, 40, 56, 72 */
} LumiExtensionSuites;

/* Cell 7 of 'core': the host's property query (signature, key, answer out)
 * -> non-zero when answered. An extension that needs memory aligned to more
 * than 4 bytes answers ('8RUZ', 'mema') itself (a power of two, at most
 * 256). */
typedef uint8_t (*LumiEngineQueryProc)(uint32_t signature, uint32_t key, intptr_t *answer);
#define LUMI_CORE_QUERY_CELL 7

#ifdef __cplusplus
}
#endif

#endif /* LUMICRAFTER_LUMIEXTENSION_H */
