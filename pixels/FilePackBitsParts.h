#pragma once
// The PackBits cells of the 'file' suite, installed by InstallFileRoutines.
void InstallFilePackBitsRoutines();
