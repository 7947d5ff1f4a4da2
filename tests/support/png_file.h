// PNG files read back for tests: the pictures that shots and tools write.
#pragma once

#include <string>

#include "pcservices/renderer.h"

// The picture in the file (0x00RRGGBB pixels); an empty picture when it
// cannot be read as an 8-bit RGB PNG.
Picture ReadPngFile(const std::string& path);
