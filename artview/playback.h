// Shows one art file through the ANSI interpreter, fast or with 1 ms before
// every byte, until its end or a key; then waits for a key.
#pragma once

#include <string_view>

// A file that cannot be opened returns at once, silently. A read or close
// failure stops the program with the run-time report.
void Playback(std::string_view fileName);
