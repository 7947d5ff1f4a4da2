// libvterm as a terminal that shows art: an 80x25 screen that keeps its
// cells, fed as a terminal receives a program's output.
#pragma once

#include <cstddef>
#include <string_view>

extern "C" {
#include <vterm.h>
}

#include "bench/ansi/terminal_writes.h"

// An 80x25 terminal taking 8-bit bytes, as art files hold them, into a
// screen whose cells it keeps. Free it with vterm_free.
VTerm* NewArtTerminal();

// The bytes in writes of kTerminalWriteBytes, the last one shorter.
void WriteInChunks(VTerm* terminal, std::string_view bytes);
