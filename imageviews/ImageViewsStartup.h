#pragma once
// Starts the image views: the classes templates name, the 'imgv' and 'wind'
// preference units, and the answers the image document, the application and
// the status bar ask of the views. Called once at program start.
void InstallImageViews();
