#pragma once
// What the toolbox asks of the window system and the application frame: the drawing
// ports' desktop, repainting and palette notices, the script and font
// questions, the mouse button the message loop tracks, the owner of the
// system colour dialog and the machine's memory. Installed with the frame.
void InstallToolboxServices();
