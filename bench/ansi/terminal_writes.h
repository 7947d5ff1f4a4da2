// How a terminal receives a program's output, and so how both
// interpreters are fed in bench/ansi: in writes of this many bytes, the
// last one shorter.
#pragma once

#include <cstddef>

inline constexpr size_t kTerminalWriteBytes = 4096;
