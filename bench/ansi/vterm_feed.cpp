// vterm_feed: libvterm shows an art file as a terminal would, the file read
// and written to the terminal 4 KB at a time, into an 80x25 screen that
// keeps its cells; the program that bench/compare.sh times against the
// viewer's fast display.
//
//   vterm_feed FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench/ansi/vterm_screen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vterm_feed FILE\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) {
    std::fprintf(stderr, "vterm_feed: cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  VTerm* terminal = NewArtTerminal();
  char chunk[kTerminalWriteBytes];
  for (;;) {
    const ssize_t got = read(file, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "vterm_feed: cannot read %s: %s\n", argv[1], std::strerror(errno));
      return 1;
    }
    vterm_input_write(terminal, chunk, static_cast<size_t>(got));
  }
  vterm_free(terminal);
  close(file);
  return 0;
}
