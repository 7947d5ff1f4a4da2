// Pictures and texts of the machine's screen: the shot files of scenarios
// and the final screen that a run leaves on standard output.
#pragma once

#include <string>

#include "pcservices/renderer.h"

bool WritePng(const std::string& path, const Picture& picture);

// Writes NAME.png, NAME.txt and NAME.cells into the folder.
bool WriteShot(const std::string& folder, const std::string& name, std::string& error);

// The header line and rows of NAME.txt.
std::string ShotText();

// Rows 1 up to the cursor's row of the text screen, trailing blanks trimmed;
// in 24-bit colour (SGR) when colour is true.
std::string FinalScreenText(bool colour);
