#pragma once
// The guided interface joins the program: its classes, the guide shell
// started in the preference units' fixed order, the clue cards' preference
// unit and what the engine asks of the guided interface.
void InstallGuidedInterface();
