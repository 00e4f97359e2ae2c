/* Lumicrafter module kit: every header of the kit. */
#ifndef LUMICRAFTER_LUMICRAFTER_H
#define LUMICRAFTER_LUMICRAFTER_H

#include "lumicrafter/LumiModule.h"
#include "lumicrafter/LumiFilter.h"
#include "lumicrafter/LumiExport.h"
#include "lumicrafter/LumiAcquire.h"
#include "lumicrafter/LumiFormat.h"
#include "lumicrafter/LumiExtension.h"
#include "lumicrafter/LumiSettingsDialog.h"

#endif /* LUMICRAFTER_LUMICRAFTER_H */
