#include "bench/ansi/vterm_screen.h"

#include <algorithm>

VTerm* NewArtTerminal() {
  VTerm* terminal = vterm_new(25, 80);
  vterm_set_utf8(terminal, 0);
  VTermScreen* screen = vterm_obtain_screen(terminal);
  vterm_screen_reset(screen, 1);
  return terminal;
}

void WriteInChunks(VTerm* terminal, std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); at += kTerminalWriteBytes) {
    const size_t count = std::min(kTerminalWriteBytes, bytes.size() - at);
    vterm_input_write(terminal, bytes.data() + at, count);
  }
}
