#pragma once
// The system check of the start-up: Windows 3.10 or later and a display of
// at least 8 bits per pixel; tells the user and answers false otherwise.
bool CheckSystemRequirements();
