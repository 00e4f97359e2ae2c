#pragma once
// Hands the blend-mode lists and rules to the menu code of the lower layers
// (the blend-mode menus of the tools and the floating selection).
// Called once at start-up.
void InstallBlendModeMenuHooks();
